/*
 * Describes the comprehensive-information screen as constant tables: one FieldDef per value field
 * in Field order, and one ItemDef per item box in item-number order, giving the identifier, how a
 * read reply fills fields and how a write builds bytes from them. Rows 8, 21, 23, 34 and 35 must
 * stay where the kEnergyClear, kOtherClear, kDemandClear, kCtItem and kPtItem numbers point.
 * FindReadItem maps a reply's identifier back to its row, and ReadLayout trims that row's read
 * parts for the decoder.
 */
#include "AnHuiZhongHeXingXiItems.h"

#include <algorithm>

namespace quarvel::zhonghe {

namespace {

// One byte from a two-character field: only the pair at position 0 is taken, so "7" padded to "07"
// gives one byte from "07".
constexpr WritePart W2(Field f) {
    return {f, 2, false, {0, -1}};
}
// Four characters give two bytes, taken from the pair at position 2 first and then position 0. So
// "1234" becomes bytes from "34" then "12". Only this helper lets padRight be set; W2 and W6
// always pass false.
constexpr WritePart W4(Field f, bool padRight = false) {
    return {f, 4, padRight, {2, 0, -1}};
}
// Six characters give three bytes, last pair first: "123456" becomes "56", "34", "12".
constexpr WritePart W6(Field f) {
    return {f, 6, false, {4, 2, 0, -1}};
}

}  // namespace

// Indexed by Field, so the rows must keep the enum's order; the header's static_assert ties
// kFieldTotal to the screen's kFieldCount. A maxLength of 0 leaves the field unlimited; the mode
// words allow 14 characters, matching their 14-digit write parts.
const FieldDef kFieldDefs[kFieldTotal] = {
    {"编程次数值", 0},
    {"当前日期值", 8},
    {"当前时间值", 6},
    {"电表无功常数值", 0},
    {"电表有功常数值", 0},
    {"电表运行状态字值", 0},
    {"电池报警时间值", 0},
    {"电池工作时间值", 0},
    {"电网运行状态字值", 0},
    {"电压合格上限阀值值", 4},
    {"电压合格下限阀值值", 4},
    {"断流判定比例及阀值值", 8},
    {"反向有功功率上限值值", 4},
    {"负荷记录间隔时间值", 4},
    {"滑差时间值", 0},
    {"检定人代码值", 6},
    {"检定日期", 6},
    {"累计开盖、端纽次数值", 0},
    {"累计开盖、端纽时间值", 0},
    {"输出脉冲宽度值", 0},
    {"屏幕循显时间值", 2},
    {"有功反向累计总时间值", 0},
    {"正向有功功率上限值值", 4},
    {"资产条形码号值", 0},
    {"自动抄表日期值", 4},
    {"最大需量周期值", 2},
    {"最近一次开盖、端纽时间值", 0},
    {"最近上一次开盖、端纽时间值", 0},
    {"最近五次编程日期值", 0},
    {"最近一次编程时间值", 0},
    {"CT值", 4},
    {"PT值", 4},
    {"模式字1值", 14},
    {"模式字2值", 14},
    {"低功耗显示项目数值", 2},
    {"电表管理状态值", 2},
};

// Columns: box caption, data identifier, read name, read layout, how many of the
// read fields are cleared before the read, write name, write layout, status word,
// framed in the settable box.
// clang-format off
const ItemDef kItems[CAnHuiZhongHeXingXi::kItemCount] = {
    {"编程次数", 0xB212, "编程次数", {{kProgramCount, "B1B0"}}, 1,
     nullptr, {}, Special::None, false},
    {"当前日期", 0xC010, "当前日期", {{kDate, "B3B2B1B0"}}, 1,
     nullptr, {}, Special::None, false},
    {"日期时间数据块", 0xC01F, "当前日期时间块", {{kDate, "B3B2B1B0"}, {kTime, "B6B5B4"}}, 2,
     "日期、时间", {{kDate, 8, false, {6, 4, 2, 0, -1}}, W6(kTime)}, Special::None, true},
    {"电表无功常数", 0xC031, "电表无功常数", {{kReactiveConstant, "B2B1B0"}}, 1,
     "无功常数", {W6(kReactiveConstant)}, Special::None, true},
    {"电表有功常数", 0xC030, "电表有功常数", {{kActiveConstant, "B2B1B0"}}, 1,
     "有功常数", {W6(kActiveConstant)}, Special::None, true},
    {"电表运行状态字", 0xC020, "电表运行状态", {{kRunStatus, "B0"}}, 1,
     nullptr, {}, Special::RunStatus, false},
    {"电池报警时间", 0xD407, "电池报警时间", {{kBatteryAlarmTime, "B4B3B2B1B0"}}, 1,
     nullptr, {}, Special::None, false},
    {"电池工作时间", 0xB214, "电池工作时间", {{kBatteryWorkTime, "B2B1B0"}}, 1,
     nullptr, {}, Special::None, false},
    {"电量清零", 0xD410, nullptr, {}, 0,
     "电表清零", {}, Special::None, false},
    {"电网运行状态字", 0xC021, "电网运行状态字", {{kGridStatus, "B0"}}, 1,
     nullptr, {}, Special::GridStatus, false},
    {"电压合格上限阀值", 0xD409, "电压合格上限阀值", {{kVoltageUpper, "B1B0"}}, 1,
     "电压合格上限阀值", {W4(kVoltageUpper, true)}, Special::None, true},
    {"电压合格下限阀值", 0xD40A, "电压合格下限阀值", {{kVoltageLower, "B1B0"}}, 1,
     "电压合格下限阀值", {W4(kVoltageLower, true)}, Special::None, true},
    {"断流判定比例及阀值", 0xD408, "断流判定比例及阀值", {{kCurrentFailure, "B0B3B2B1"}}, 1,
     "断流判定比例及阀值", {{kCurrentFailure, 8, false, {0, 6, 4, 2, -1}}}, Special::None, true},
    {"反向有功功率上限值", 0xB635, "反向有功功率上限值", {{kReversePowerLimit, "B1B0"}}, 1,
     "反向有功功率上限值", {W4(kReversePowerLimit)}, Special::None, true},
    {"负荷记录间隔时间", 0xC511, "负荷记录间隔时间", {{kLoadInterval, "B1B0"}}, 1,
     "负荷记录间隔时间", {W4(kLoadInterval)}, Special::None, false},
    {"滑差时间", 0xC112, "滑差时间", {{kSlipTime, "B0"}}, 1,
     "滑差时间", {W2(kSlipTime)}, Special::None, false},
    {"检定人代码", 0xD404, "检定人代码及日期", {{kCheckerCode, "B2B1B0"}, {kCheckDate, "B5B4B3"}}, 1,
     "检定人代码及日期", {W6(kCheckerCode), W6(kCheckDate)}, Special::None, true},
    {"累计开盖、端纽次数", 0xD40D, "累计开盖、端纽次数", {{kCoverCount, "B1B0  B3B2"}}, 1,
     nullptr, {}, Special::None, false},
    {"累计开盖、端纽时间", 0xD40E, "累计开盖、端纽时间", {{kCoverTime, "B2B1B0  B5B4B3"}}, 1,
     nullptr, {}, Special::None, false},
    {"输出脉冲宽度", 0xC211, "输出脉冲宽度", {{kPulseWidth, "B1B0"}}, 1,
     nullptr, {}, Special::None, false},
    {"屏幕循显时间", 0xC113, "屏幕循显时间", {{kCycleTime, "B0"}}, 1,
     "屏幕循显时间", {W2(kCycleTime)}, Special::None, true},
    {"其它清零", 0xD412, nullptr, {}, 0,
     "其它清零", {}, Special::None, false},
    {"当前时间", 0xC011, "当前时间", {{kTime, "B2B1B0"}}, 1,
     nullptr, {}, Special::None, false},
    {"需量清零", 0xD411, nullptr, {}, 0,
     "需量清零", {}, Special::None, false},
    {"有功反向累计总时间", 0xD414, "有功反向累计总时间", {{kReverseTime, "B2B1B0"}}, 1,
     nullptr, {}, Special::None, false},
    {"正向有功功率上限值", 0xB634, "正向有功功率上限值", {{kForwardPowerLimit, "B1B0"}}, 1,
     "正向有功功率上限值", {W4(kForwardPowerLimit)}, Special::None, true},
    {"周休日状态字", 0xC022, "周休日状态字", {}, 0,
     "周休日状态字", {}, Special::RestDays, true},
    {"资产条形码号", 0xC032, "资产条形码号", {{kAssetCode, "B5B4B3B2B1B0"}}, 1,
     nullptr, {}, Special::None, false},
    {"自动抄表日期", 0xC117, "自动抄表日期", {{kAutoReadDate, "B1B0"}}, 1,
     "自动抄表日期", {W4(kAutoReadDate)}, Special::None, true},
    {"最大需量周期", 0xC111, "最大需量周期", {{kDemandPeriod, "B0"}}, 1,
     "最大需量周期", {W2(kDemandPeriod)}, Special::None, false},
    {"最近一次开盖、端纽时间", 0xD40B, "最近一次开盖、端纽时间", {{kLastCover, "B3B2B1B0  B7B6B5B4"}}, 1,
     nullptr, {}, Special::None, false},
    {"最近上一次开盖、端纽时间", 0xD40C, "最近上一次开盖、端纽时间", {{kPreviousCover, "B3B2B1B0  B7B6B5B4"}}, 1,
     nullptr, {}, Special::None, false},
    {"最近五次编程日期", 0xD413, "最近五次编程日期",
     {{kProgramDates, "B3B2B1B0,B7B6B5B4,B11B10B9B8,B15B14B13B12,B19B18B17B16"}}, 1,
     nullptr, {}, Special::None, false},
    {"最近一次编程时间", 0xB210, "最近一次编程时间", {{kLastProgramTime, "B3B2B1B0"}}, 1,
     nullptr, {}, Special::None, false},
    {"CT", 0xC517, "CT", {{kCt, "B1B0"}}, 1,
     "CT", {W4(kCt)}, Special::None, false},
    {"PT", 0xC518, "PT", {{kPt, "B1B0"}}, 1,
     "PT", {W4(kPt)}, Special::None, false},
    {"模式字1", 0xC023, "计量方式字1", {{kModeWord1, "B6B5B4B3B2B1B0"}}, 1,
     "计量方式字1", {{kModeWord1, 14, false, {12, 10, 8, 6, 4, 2, 0, -1}}}, Special::None, true},
    {"模式字2", 0xC024, "计量方式字2", {{kModeWord2, "B6B5B4B3B2B1B0"}}, 1,
     "计量方式字2", {{kModeWord2, 14, false, {12, 10, 8, 6, 4, 2, 0, -1}}}, Special::None, true},
    {"低功耗显示项目数", 0xC114, "低功耗显示项目数", {{kLowPowerItems, "B0"}}, 1,
     "低功耗显示项目数", {W2(kLowPowerItems)}, Special::None, true},
    {"电表管理状态", 0xD403, "管理状态", {{kManageStatus, "B0"}}, 1,
     "管理状态", {W2(kManageStatus)}, Special::None, true},
};
// clang-format on

const ItemDef* FindReadItem(std::uint16_t di) {
    // Linear search in table order, so the first row with this identifier wins. Rows whose
    // readName is null are skipped: the clear items are never matched from a reply.
    const auto found = std::find_if(std::begin(kItems), std::end(kItems), [di](const ItemDef& item) {
        return item.di == di && item.readName;
    });
    // Null when no readable row carries the identifier, so a caller must check before using the
    // row.
    return found == std::end(kItems) ? nullptr : found;
}

// Read parts are a fixed array of two, and a kNoField part ends the list early. An item with no
// read parts, such as the rest-day word whose read list is empty, yields a layout of zero parts.
Layout ReadLayout(const ItemDef& item) {
    // Stops at the first kNoField or after both slots, so a part placed after a kNoField is never
    // used.
    std::size_t count = 0;
    while (count < std::size(item.read) && item.read[count].field != kNoField) ++count;
    // The layout covers only the first count parts. For the date-time block this is two parts:
    // date from bytes 3..0 and time from bytes 6..4.
    return Layout(item.read, count);
}

}  // namespace quarvel::zhonghe
