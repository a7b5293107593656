#pragma once

#include <QString>
#include <cstdint>

#include "AnHuiZhongHeXingXi.h"
#include "common/platform/Bytes.h"
#include "quarvel/link/MeterCodec.h"

// The item table of the comprehensive-information screen, as data.
namespace quarvel::zhonghe {

// Value fields. Fields beside an item box carry the box's caption plus "值".
enum Field : std::int8_t {
    kNoField = -1,
    kProgramCount,
    kDate,
    kTime,
    kReactiveConstant,
    kActiveConstant,
    kRunStatus,
    kBatteryAlarmTime,
    kBatteryWorkTime,
    kGridStatus,
    kVoltageUpper,
    kVoltageLower,
    kCurrentFailure,
    kReversePowerLimit,
    kLoadInterval,
    kSlipTime,
    kCheckerCode,
    kCheckDate,
    kCoverCount,
    kCoverTime,
    kPulseWidth,
    kCycleTime,
    kReverseTime,
    kForwardPowerLimit,
    kAssetCode,
    kAutoReadDate,
    kDemandPeriod,
    kLastCover,
    kPreviousCover,
    kProgramDates,
    kLastProgramTime,
    kCt,
    kPt,
    kModeWord1,
    kModeWord2,
    kLowPowerItems,
    kManageStatus,
    kFieldTotal
};
static_assert(kFieldTotal == CAnHuiZhongHeXingXi::kFieldCount);

struct FieldDef {
    const char* caption;
    int maxLength;  // 0: no limit
};

extern const FieldDef kFieldDefs[kFieldTotal];

// How a read reply fills one field: "B2B1B0" joins the texts of data bytes 2, 1
// and 0; any other character is copied as it stands ("  ", ",").
using ReadPart = LayoutField;

// How a write takes one field: padded with "0" to `digits` characters, then one
// byte per two-character pair at the listed positions (-1 ends the list).
struct WritePart {
    Field field = kNoField;
    std::int8_t digits = 0;
    bool padRight = false;
    std::int8_t pairs[8] = {-1};
};

enum class Special : std::uint8_t { None, RunStatus, GridStatus, RestDays };

struct ItemDef {
    const char* caption;
    std::uint16_t di;
    const char* readName;  // nullptr: not read
    ReadPart read[2];
    int clearedParts;       // fields cleared before the read
    const char* writeName;  // nullptr: not writable
    WritePart write[2];
    Special special;
    bool settable;  // framed in "此框内为可设项目"
};

extern const ItemDef kItems[CAnHuiZhongHeXingXi::kItemCount];

// Item numbers the buttons treat specially.
constexpr int kEnergyClear = 8;
constexpr int kOtherClear = 21;
constexpr int kDemandClear = 23;
constexpr int kCtItem = 34;
constexpr int kPtItem = 35;

// The item that reads an identifier; null when none does.
const ItemDef* FindReadItem(std::uint16_t di);

// The fields an item's read reply fills, with their byte patterns.
Layout ReadLayout(const ItemDef& item);

}  // namespace quarvel::zhonghe
