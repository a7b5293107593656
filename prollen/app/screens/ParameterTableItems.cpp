/*
 * Static tables that describe three parameter screens. Each Item is a positional aggregate, and
 * the helpers number(), table(), value() and hex() fill in the usual combinations so each table
 * row only names what differs. For every item, the tables give a caption, a group index, a DI,
 * byte and part counts, how the value is shown and sent, its keys, and whether 全部选定 affects it.
 * CalendarDef, OtherOneDef and OtherTwoDef bundle each screen's items, groups and lists with
 * counts taken from the array types. ListChoices builds the radio choices for a list.
 */
#include "ParameterTableItems.h"

#include <QStringList>

namespace prollen::parameters {

namespace {

// A single value in one request and one part, shown and sent as a plain number of `width` digits
// with no decimals, no part captions and no list.
constexpr Item number(const char16_t* caption, int group, std::uint16_t di, int bytes, int width,
                      const char* key, Care care = Care::None, bool tickAll = true) {
    return {caption,      group, di,  1,       1,  bytes,   Shown::Format, numberFormat(width),
            Sent::Number, 0,     key, nullptr, -1, tickAll, false,         care};
}

// Ten entries of three bytes, one request each, shown with six digits.
constexpr Item table(const char16_t* caption, int group, std::uint16_t di, const char* keys,
                     int list = -1) {
    // The list index ties the table to an entry of the screen's List array; -1 means no list.
    return {caption,      group, di,   10,      1,    3,    Shown::Format, numberFormat(6),
            Sent::Number, 0,     keys, nullptr, list, true, false,         Care::None};
}

constexpr Item value(const char16_t* caption, int group, std::uint16_t di, int parts, int bytes,
                     FieldFormat format, const char* keys, const char16_t* partCaptions = nullptr,
                     bool tickAll = true) {
    // The sent decimals are taken from format.decimals, so the value is shown and sent with the
    // same number of decimals.
    return {caption,   group,         di,     1,           parts,
            bytes,     Shown::Format, format, Sent::Value, format.decimals,
            keys,      partCaptions,  -1,     tickAll,     false,
            Care::None};
}

constexpr Item hex(const char16_t* caption, int group, std::uint16_t di, int bytes, Shown shown,
                   Sent sent, const char* key, bool readOut = false, bool tickAll = true) {
    // The caller chooses how the bytes are shown and sent; readOut is passed through only by this
    // helper.
    return {caption, group, di,  1,       1,  bytes,   shown,   numberFormat(0),
            sent,    0,     key, nullptr, -1, tickAll, readOut, Care::None};
}

// Screen 1: the calendar.
enum CalendarGroup { kDaily, kZones, kHolidays, kDisplay, kCounts };
// Entries are indexed by CalendarGroup, so this array must keep the enum's order.
constexpr Group kCalendarGroups[] = {
    {u"日时段表", 5, false},     {u"年时区表", 5, false}, {u"公假日表", 5, false},
    {u"循环显示项目", 5, false}, {u"数目", 3, false},
};
// The list index used by table() refers to a position here: 0 is 表号, 1 is 循环组. The first list's
// choices are plain numbered captions; the second list's choices come in groups of ten.
constexpr List kCalendarLists[] = {
    {u"表号", kDaily, 8, 0x10, false},
    {u"循环组", kDisplay, 10, 0x10, true},
};
constexpr Item kCalendar[] = {
    table(u"日时段表", kDaily, 0xC331, "m_rsd#", 0),
    table(u"年时区表", kZones, 0xC321, "m_nsq#"),
    table(u"公假日表", kHolidays, 0xC411, "m_gjr#"),
    table(u"循环显示项目", kDisplay, 0xC610, "m_xhxs#", 1),
    number(u"周修日时段表", kCounts, 0xC41E, 1, 0, "m_zxr"),
    number(u"日时段", kCounts, 0xC312, 1, 0, "m_rsd"),
    number(u"年时区数", kCounts, 0xC310, 1, 0, "m_nsqs"),
    number(u"日时段表数", kCounts, 0xC311, 1, 0, "m_rsdbs"),
    number(u"费率数", kCounts, 0xC313, 1, 0, "m_fls"),
    number(u"公假日数", kCounts, 0xC314, 1, 0, "m_gjrs"),
};

// Screen 2: "其他参数(一)".
enum OtherOneGroup { kClock, kRestDays, kModes, kConstants, kDemand, kNumbers, kPowerLimits };
// Entries are indexed by OtherOneGroup, so this array must keep the enum's order.
constexpr Group kOtherOneGroups[] = {
    {u"时钟及状态字", 1, false},
    {u"周修状态字", 8, false},
    {u"计量方式", 1, false},
    {u"电表常数", 2, true},
    {u"需量及显示", 1, false},
    {u"表号及其他", 1, false},
    {u"六费率功率限额（kW）", 2, false},
};
// An item's group comes from its index, not from its position in this array. For example, 电池运行时间
// sits among kModes items but belongs to kNumbers.
constexpr Item kOtherOne[] = {
    number(u"日期及周次", kClock, 0xC010, 4, 8, "m_rqzc", Care::Clock),
    number(u"时间", kClock, 0xC011, 3, 6, "m_sj", Care::Clock),
    number(u"电表运行状态字1", kClock, 0xC020, 1, 2, "m_dbyxztz"),
    number(u"电表运行状态字2", kClock, 0xC026, 1, 2, "m_dbyxztz2"),
    number(u"电表运行状态字3", kClock, 0xC027, 1, 2, "m_dbyxztz3"),
    number(u"电表运行状态字4", kClock, 0xC028, 1, 2, "m_dbyxztz4"),
    number(u"电网状态字", kClock, 0xC021, 1, 2, "m_dwztz"),
    hex(u"周修状态字", kRestDays, 0xC022, 1, Shown::Bits, Sent::Bits, "m_zxztz"),
    hex(u"计量方式1(写入)", kModes, 0xC023, 7, Shown::HexBytes, Sent::Hex, "m_ygjnfs", true),
    hex(u"计量方式2(写入)", kModes, 0xC024, 7, Shown::HexBytes, Sent::Hex, "m_wgjlfs", true),
    hex(u"计量方式3(写入)", kModes, 0xC713, 7, Shown::HexBytes, Sent::Hex, nullptr, true),
    hex(u"通讯版本号", kModes, 0xC712, 4, Shown::HexBytes, Sent::None, nullptr),
    number(u"电池运行时间", kNumbers, 0xC21C, 4, 8, "m_dcyxsj", Care::None, false),
    number(u"有功", kConstants, 0xC030, 3, 6, "m_yg", Care::Constant),
    number(u"无功", kConstants, 0xC031, 3, 6, "m_wg", Care::Constant),
    number(u"最大需量周期", kDemand, 0xC111, 1, 2, "m_zdxlzq"),
    number(u"滑差时间", kDemand, 0xC112, 1, 2, "m_hcsj"),
    number(u"循显时间", kDemand, 0xC113, 1, 2, "m_xxsj"),
    number(u"循环显示项目数", kDemand, 0xC114, 1, 2, "m_txsj"),
    number(u"显示电能小数位", kDemand, 0xC115, 1, 2, "m_xsdnxsws"),
    number(u"显示功率小数位", kDemand, 0xC116, 1, 2, "m_xsglxsws"),
    hex(u"表号", kNumbers, 0xC032, 6, Shown::BcdDigits, Sent::Hex, "m_bh"),
    hex(u"用户号", kNumbers, 0xC033, 6, Shown::BcdDigits, Sent::Hex, "m_yhh"),
    hex(u"设备号", kNumbers, 0xC034, 6, Shown::BcdDigits, Sent::Hex, "m_sbh"),
    number(u"自动操表日期", kNumbers, 0xC117, 2, 4, "m_zdcbrq"),
    number(u"负荷代表日", kNumbers, 0xC118, 1, 2, "m_fhdbr"),
    number(u"输出脉冲宽度", kNumbers, 0xC211, 2, 4, "m_scmckd"),
    value(u"六费率功率限额（kW）", kPowerLimits, 0xC218, 6, 12, valueFormat(2, 4, 2), "m_flglxe#",
          u"费率1|费率2|费率3|费率4|费率5|费率6"),
};

// Screen 3: "其他参数(二)".
enum OtherTwoGroup { kVoltage, kCustomer, kPrices, kReadings, kLoad, kIntervals };
// Entries are indexed by OtherTwoGroup, so this array must keep the enum's order.
constexpr Group kOtherTwoGroups[] = {
    {u"电压合格、考核范围", 1, false},
    {u"用户及密码", 1, false},
    {u"六 时段费率（元/kWh）", 2, false},
    {u"起始读数", 1, false},
    {u"负荷曲线", 1, false},
    {u"负荷曲线间隔时间", 2, true},
};
// Shared by 剩余电量限额 and the six prices, so they use the same format.
constexpr FieldFormat kPrice = valueFormat(4, 8, 4);
constexpr FieldFormat kReading = valueFormat(2, 8, 2);
constexpr Item kOtherTwo[] = {
    value(u"电压合格、考核范围", kVoltage, 0xC213, 4, 12, valueFormat(2, 6, 2),
          "m_hgsx m_hgxx m_khfwsx m_khfwxx", u"合格上限|合格下限|考核范围上限|考核范围下限"),
    number(u"用户级别", kCustomer, 0xC214, 1, 2, "m_yhjb"),
    number(u"跳闸延时", kCustomer, 0xC215, 1, 2, "m_tzys"),
    number(u"合闸延时", kCustomer, 0xC216, 1, 2, "m_hzys"),
    number(u"保留字节", kCustomer, 0xC217, 1, 2, "m_blzj"),
    value(u"剩余电量限额（元）", kCustomer, 0xC219, 1, 4, kPrice, "m_sydlxe"),
    number(u"密码权限及密码", kCustomer, 0xC212, 4, 8, "m_mmqxjmm", Care::Password),
    value(u"六 时段费率（元/kWh）", kPrices, 0xC21A, 6, 24, kPrice, "m_lsdfl#",
          u"费率1|费率2|费率3|费率4|费率5|费率6"),
    value(u"有功电能起始读数", kReadings, 0xC119, 1, 4, kReading, "m_ygdnqsds"),
    value(u"无功电能起始读数", kReadings, 0xC11A, 1, 4, kReading, "m_wgdnqsds"),
    value(u"反向有功起始读数", kReadings, 0xC710, 1, 4, kReading, nullptr),
    value(u"容性无功起始读数", kReadings, 0xC711, 1, 4, kReading, nullptr),
    number(u"三相不平衡上限", kLoad, 0xC21B, 3, 6, "m_sxbphsx"),
    number(u"负荷记录起始时间", kLoad, 0xC510, 4, 8, "m_fhjlqssj"),
    hex(u"负荷曲线记录模式", kLoad, 0xC025, 1, Shown::HexBytes, Sent::Hex, "m_fhqxjlms", false,
        false),
    number(u"1类", kIntervals, 0xC511, 2, 4, "m_fhsjjljg1", Care::None, false),
    number(u"2类", kIntervals, 0xC512, 2, 4, "m_fhsjjljg2", Care::None, false),
    number(u"3类", kIntervals, 0xC513, 2, 4, "m_fhsjjljg3", Care::None, false),
    number(u"4类", kIntervals, 0xC514, 2, 4, "m_fhsjjljg4", Care::None, false),
    number(u"5类", kIntervals, 0xC515, 2, 4, "m_fhsjjljg5", Care::None, false),
    number(u"6类", kIntervals, 0xC516, 2, 4, "m_fhsjjljg6", Care::None, false),
};

// Takes the element count from the array type, so adding a row to a table updates its ScreenDef
// count.
template <typename T, int N>
constexpr int count(const T (&)[N]) {
    return N;
}

}  // namespace

const ScreenDef& CalendarDef() {
    // Built on the first call and returned as the same reference on every later call.
    static const ScreenDef def{kCalendar,       count(kCalendar),
                               kCalendarGroups, count(kCalendarGroups),
                               kCalendarLists,  count(kCalendarLists)};
    return def;
}

const ScreenDef& OtherOneDef() {
    // This screen has no lists, so ListChoices returns an empty list for any list index.
    static const ScreenDef def{
        kOtherOne, count(kOtherOne), kOtherOneGroups, count(kOtherOneGroups), nullptr, 0};
    return def;
}

const ScreenDef& OtherTwoDef() {
    static const ScreenDef def{
        kOtherTwo, count(kOtherTwo), kOtherTwoGroups, count(kOtherTwoGroups), nullptr, 0};
    return def;
}

QStringList ListChoices(const ScreenDef& def, int list) {
    QStringList out;
    // An out-of-range list index gives no choices.
    if (list < 0 || list >= def.listCount) return out;
    static const char16_t* const kOrdinals[] = {u"一", u"二", u"三", u"四", u"五",
                                                u"六", u"七", u"八", u"九", u"十"};
    for (int c = 0; c < def.lists[list].count; ++c) {
        if (!def.lists[list].groupsOfTen) {
            // Choices for a list without groups of ten are numbered from 1; for example, a count
            // of 8 gives 日时段表1 to 日时段表8.
            out << QStringLiteral("日时段表%1").arg(c + 1);
        } else {
            // "第一组( 1 --10)", "第二组(11--20)" ... "第十组(91--100)"
            const QString range = c == 0
                                      ? QStringLiteral(" 1 --10")
                                      : QStringLiteral("%1--%2").arg(c * 10 + 1).arg(c * 10 + 10);
            // There is one ordinal per group, so a list with groups of ten may have at most ten
            // groups.
            out << QStringLiteral("第%1组(%2)").arg(QString::fromUtf16(kOrdinals[c]), range);
        }
    }
    return out;
}

}  // namespace prollen::parameters
