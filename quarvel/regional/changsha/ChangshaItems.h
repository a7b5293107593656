#pragma once

#include <cstdint>
#include <optional>

// The item table of the Changsha three-phase screen, as data.
namespace quarvel::changsha {

// Value fields of the screen.
enum Field : int {
    kAddress,
    kAllowedOverPower,
    kAreaNumber,
    kBatteryTime,
    kMeterNumber,
    kTotalCharge,
    kCloseDelay,
    kPulseConstant,
    kPhaseStart,  // A, B, C
    kPhaseEnd = kPhaseStart + 3,
    kPhaseCount = kPhaseEnd + 3,
    kPhaseTime = kPhaseCount + 3,
    kDate = kPhaseTime + 3,
    kPowerDownCount,
    kLastPowerDown,
    kProgramCount,
    kLastProgram,
    kEnergyTotal,  // total, 尖, 峰, 平, 谷
    kErrorWord = kEnergyTotal + 5,
    kCreditLimit1,
    kCreditLimit2,
    kClockSetCount,
    kLastClockSet,
    kCoverCount,
    kLastCover,
    kOverPowerCount,
    kNewPassword,
    kPowerLimit,
    kDisplayCode,  // entries 1 to 10
    kDisplayItems = kDisplayCode + 10,
    kDisplayTime,
    kCredit,
    kTime,
    kUserNumber,
    kRunStatus,
    kCreditDecimal,
    kPassword,
    kFieldCount
};

constexpr int kItemCount = 48;
constexpr int kMonthCount = 15;

// Item numbers the screen treats on their own.
constexpr int kAddressItem = 0;
constexpr int kBlockItem = 25;
constexpr int kErrorWordItem = 26;
constexpr int kFirstRateItem = 27;  // 尖, 峰, 平, 谷: 27 to 30
constexpr int kPasswordItem = 38;
constexpr int kDisplayCodeItem = 40;
constexpr int kTotalItem = 45;
constexpr int kRunStatusItem = 47;

struct ItemDef {
    const char* box;        // caption of the tick box
    const char* group;      // group box it sits in; "" for none
    std::uint16_t di;       // identifier of the read and the write (0: by month or own frame)
    const char* readName;   // status name of the read; null: never read
    int field;              // first field the item fills (or writes)
    int bytes;              // data bytes per request
    int requests;           // consecutive identifiers from di (the display code table: 10)
    const char* writeName;  // status name of the write; null: never written
    bool padRight;          // the write pads its text on the right (date, time)
};

extern const ItemDef kItems[kItemCount];

extern const char* const kMonthNames[kMonthCount];

// The energy identifiers of one month list position: block (item 25), total
// (item 45) and the four tariffs (items 27-30); 0 where the position reads nothing.
struct MonthItems {
    std::uint16_t block;
    const char* blockName;
    std::uint16_t total;
    const char* totalName;
    std::uint16_t rates[4];
    const char* rateNames[4];
};
MonthItems MonthIdentifiers(int position);

// Which fields a read reply fills: `count` consecutive fields from `field`, each
// of `bytes` data bytes shown most significant first.
struct ReadTarget {
    int field;
    int count;
    int bytes;
};
// The fields of an identifier's reply, whatever the month list shows; empty for
// identifiers the screen shows nowhere.
std::optional<ReadTarget> FindReadTarget(std::uint16_t di);

}  // namespace quarvel::changsha
