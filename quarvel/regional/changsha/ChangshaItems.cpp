/*
 * Holds the Changsha screen's item table and the energy identifiers of its month list, and maps a
 * reply identifier back to the fields it fills. Each ItemDef row pairs a tick box with the
 * identifier, field range and byte width its read and write use. Rows with identifier 0 in the
 * energy group take theirs from MonthIdentifiers for the chosen month position. FindReadTarget
 * tries the month identifiers before the table rows that are read.
 */
#include "ChangshaItems.h"

namespace quarvel::changsha {

namespace {
// Group of rows outside any group box.
constexpr const char* kNone = "";
const char* const kPhaseStartGroup = "断相起始时间";
const char* const kPhaseEndGroup = "断相结束时间";
const char* const kPhaseCountGroup = "断相次数";
const char* const kPhaseTimeGroup = "断相时间";
const char* const kEnergyGroup = "电量抄读";
}  // namespace

// Columns: box, group, identifier, read name, first field, bytes, requests,
// write name, write padded on the right.
// clang-format off
const ItemDef kItems[kItemCount] = {
    {"设备地址", kNone, 0, "设备地址", kAddress, 6, 1, "写通信地址", false},
    {"允许超功率报警次数", kNone, 0xC316, "允许超功率报警次数", kAllowedOverPower, 1, 1, "允许超功率报警次数", false},
    {"局域号", kNone, 0xC034, "区域码", kAreaNumber, 6, 1, "局域号", false},
    {"电池使用时间", kNone, 0xC21C, "电池工作时间", kBatteryTime, 4, 1, "电池使用时间", false},
    {"表号", kNone, 0xC032, "表号", kMeterNumber, 6, 1, "表号", false},
    {"累计电费", kNone, 0xB216, "本月电费", kTotalCharge, 4, 1, nullptr, false},
    {"合闸延时", kNone, 0xC216, "合闸延时", kCloseDelay, 1, 1, "合闸延时", false},
    {"脉冲常数", kNone, 0xC030, "脉冲常数", kPulseConstant, 3, 1, "脉冲常数", false},
    {"A", kPhaseStartGroup, 0xB331, "A相断相起始时刻", kPhaseStart, 4, 1, nullptr, false},
    {"B", kPhaseStartGroup, 0xB332, "B相断相起始时刻", kPhaseStart + 1, 4, 1, nullptr, false},
    {"C", kPhaseStartGroup, 0xB333, "C相断相起始时刻", kPhaseStart + 2, 4, 1, nullptr, false},
    {"A", kPhaseEndGroup, 0xB341, "A相断相结束时刻", kPhaseEnd, 4, 1, nullptr, false},
    {"B", kPhaseEndGroup, 0xB342, "B相断相结束时刻", kPhaseEnd + 1, 4, 1, nullptr, false},
    {"C", kPhaseEndGroup, 0xB343, "C相断相结束时刻", kPhaseEnd + 2, 4, 1, nullptr, false},
    {"A", kPhaseCountGroup, 0xB311, "A相断相次数", kPhaseCount, 2, 1, nullptr, false},
    {"B", kPhaseCountGroup, 0xB312, "B相断相次数", kPhaseCount + 1, 2, 1, nullptr, false},
    {"C", kPhaseCountGroup, 0xB313, "C相断相次数", kPhaseCount + 2, 2, 1, nullptr, false},
    {"A", kPhaseTimeGroup, 0xB321, "A相断相时间", kPhaseTime, 3, 1, nullptr, false},
    {"B", kPhaseTimeGroup, 0xB322, "B相断相时间", kPhaseTime + 1, 3, 1, nullptr, false},
    {"C", kPhaseTimeGroup, 0xB323, "C相断相时间", kPhaseTime + 2, 3, 1, nullptr, false},
    {"当前日期周次", kNone, 0xC010, "当前日期周次", kDate, 4, 1, "日期", true},
    {"掉电次数", kNone, 0xB260, "掉电次数", kPowerDownCount, 2, 1, nullptr, false},
    {"上次掉电时间", kNone, 0xB261, "上次掉电时刻", kLastPowerDown, 4, 1, nullptr, false},
    {"编程次数", kNone, 0xB212, "编程次数", kProgramCount, 2, 1, nullptr, false},
    {"上次编程时间", kNone, 0xB210, "上次编程时间", kLastProgram, 4, 1, nullptr, false},
    {"块抄", kEnergyGroup, 0, "", kEnergyTotal, 20, 1, nullptr, false},
    {"电表错误字", kNone, 0xC020, "电表错误字", kErrorWord, 1, 1, nullptr, false},
    {"尖电量", kEnergyGroup, 0, "", kEnergyTotal + 1, 4, 1, nullptr, false},
    {"峰电量", kEnergyGroup, 0, "", kEnergyTotal + 2, 4, 1, nullptr, false},
    {"平电量", kEnergyGroup, 0, "", kEnergyTotal + 3, 4, 1, nullptr, false},
    {"谷电量", kEnergyGroup, 0, "", kEnergyTotal + 4, 4, 1, nullptr, false},
    {"剩余电费报警限额1", kNone, 0xC318, "剩余电费报警限额1", kCreditLimit1, 4, 1, "剩余电费报警限额1", false},
    {"剩余电费报警限额2", kNone, 0xC219, "剩余电费报警限额2", kCreditLimit2, 4, 1, "剩余电费报警限额2", false},
    {"校时次数", kNone, 0xB270, "校时次数", kClockSetCount, 2, 1, nullptr, false},
    {"上次校时时间", kNone, 0xB271, "上次校时时间", kLastClockSet, 4, 1, nullptr, false},
    {"开盖次数", kNone, 0xB240, "开盖次数", kCoverCount, 2, 1, nullptr, false},
    {"上次开盖时间", kNone, 0xB241, "上次开盖时间", kLastCover, 4, 1, nullptr, false},
    {"超功率报警次数", kNone, 0xC317, "超功率报警次数", kOverPowerCount, 1, 1, "超功率报警次数", false},
    {"写密码", kNone, 0, nullptr, kNewPassword, 4, 1, "密码", false},
    {"功率限额", kNone, 0xB634, "功率限额", kPowerLimit, 2, 1, "功率限额", false},
    {"循显代码表数据块", kNone, 0xC610, "循显代码表", kDisplayCode, 3, 10, "循显代码表数据块", false},
    {"循显项目数", kNone, 0xC114, "循显项目数", kDisplayItems, 1, 1, "循显项目数", false},
    {"循显时间", kNone, 0xC113, "循显时间", kDisplayTime, 1, 1, "循显时间", false},
    {"剩余电费(量)", kNone, 0xB215, "剩余电费", kCredit, 4, 1, "剩余电费", false},
    {"当前时间", kNone, 0xC011, "当前时间", kTime, 3, 1, "时间", true},
    {"总电量", kEnergyGroup, 0, "", kEnergyTotal, 4, 1, nullptr, false},
    {"用户号", kNone, 0xC033, "用户号", kUserNumber, 6, 1, "用户号", false},
    {"电表运行状态", kNone, 0x1111, nullptr, kRunStatus, 1, 1, "电表运行状态字", false},
};
// clang-format on

const char* const kMonthNames[kMonthCount] = {
    "累计电量",
    "本月用电量(单月值)",
    "上月末累计电量",
    "上1月用电量(单月值)",
    "上2月用电量(单月值)",
    "上3月用电量(单月值)",
    "上4月用电量(单月值)",
    "上5月用电量(单月值)",
    "上6月用电量(单月值)",
    "上7月用电量(单月值)",
    "上8月用电量(单月值)",
    "上9月用电量(单月值)",
    "上10月用电量(单月值)",
    "上11月用电量(单月值)",
    "上12月用电量(单月值)",
};

namespace {

// clang-format off
const MonthItems kFirstMonths[3] = {
    {0x901F, "累计总电量数据块", 0x9010, "累计总电量", {0x9011, 0x9012, 0x9013, 0x9014},
     {"尖累计电量", "峰累计电量", "平累计电量", "谷累计电量"}},
    {0x903F, "本月用电量数据块", 0x9030, "本月平用总电量", {0x9031, 0x9032, 0x9033, 0x9034},
     {"本月尖用电量", "本月峰用电量", "本月平用电量", "本月谷用电量"}},
    {0x941F, "上月末累计电量数据块", 0x9410, "上月平用总电量", {0x9411, 0x9412, 0x9413, 0x9414},
     {"上月尖用电量", "上月峰用电量", "上月平用电量", "上月谷用电量"}},
};
// Indexed by month minus one, as MonthIdentifiers computes it.
const char* const kPastBlockNames[12] = {
    "上1月用电量数据块", "上2月用电量数据块", "上3月用电量数据块",  "上4月用电量数据块",
    "上5月用电量数据块", "上6月用电量数据块", "上7月用电量数据块",  "上8月用电量数据块",
    "上9月用电量数据块", "上10月用电量数据块", "上11月用电量数据块", "上12月用电量数据块",
};
// clang-format on

constexpr std::uint16_t kFirstPastBlock = 0xE31F;

}  // namespace

MonthItems MonthIdentifiers(int position) {
    if (position >= 0 && position < 3) return kFirstMonths[position];
    // All zero with null names: what a position outside 0 to 14 returns, and what past months keep
    // for total and tariffs, so only the block item has an identifier for them.
    MonthItems none{};
    if (position >= 3 && position < kMonthCount) {
        // Position 3 is the first past month: it gives month 1 and block 0xE31F, while position 14
        // gives month 12 and 0xE31F + 0xB0 = 0xE3CF.
        const int month = position - 2;
        none.block = static_cast<std::uint16_t>(kFirstPastBlock + 0x10 * (month - 1));
        none.blockName = kPastBlockNames[month - 1];
    }
    return none;
}

std::optional<ReadTarget> FindReadTarget(std::uint16_t di) {
    for (const MonthItems& month : kFirstMonths) {
        // A block reply fills five fields from kEnergyTotal (total, then the four tariffs), four
        // bytes each, matching the 20 data bytes of item 25.
        if (di == month.block) return ReadTarget{kEnergyTotal, 5, 4};
        if (di == month.total) return ReadTarget{kEnergyTotal, 1, 4};
        for (int r = 0; r < 4; ++r)
            if (di == month.rates[r]) return ReadTarget{kEnergyTotal + 1 + r, 1, 4};
    }
    // E31F, E32F ... E3CF: the twelve past months.
    if ((di & 0xFF0F) == 0xE30F) {
        // The middle nibble is the month: 0xE35F gives 5; nibble 0 and 13 to 15 fall through to
        // the table search.
        const int month = (di >> 4) & 0x0F;
        if (month >= 1 && month <= 12) return ReadTarget{kEnergyTotal, 5, 4};
    }
    // The first row whose range holds the identifier wins.
    for (const ItemDef& item : kItems) {
        // Rows never read (null readName) and rows whose identifier comes from the month list (0)
        // are skipped, so the run-status row is never matched here.
        if (!item.readName || item.di == 0) continue;
        // A row spans `requests` identifiers from di: the display code table covers 0xC610 to
        // 0xC619, so 0xC613 fills kDisplayCode + 3 alone, with 3 bytes.
        if (di >= item.di && di < item.di + item.requests)
            return ReadTarget{item.field + (di - item.di), 1, item.bytes};
    }
    // An identifier matching no month and no read row fills nothing.
    return std::nullopt;
}

}  // namespace quarvel::changsha
