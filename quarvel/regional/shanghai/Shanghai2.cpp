/*
 * Runs the extended Shanghai screen. The user ticks item boxes, and one 读数据 or 写数据 press walks
 * every ticked item in kItems order. Each item runs through RunCommandCycle, using the frame
 * counts captured at opening and handleReply as its callback. When a reply is accepted, applyReply
 * decodes it through the kDecodes rows, a few special cases and the kOutcomes texts. Writes pass a
 * WriteGuard and carry 原密码 first, and m_itemInFlight tells applyReply which write a shared reply
 * code answers. The bound field strings, tick boxes and period arrays are what the controls edit
 * and the replies fill.
 */
#include "Shanghai2.h"

#include "ShanghaiCommon.h"
#include "common/platform/Clock.h"
#include "common/platform/UserHost.h"
#include "common/screen/Controls.h"
#include "common/screen/PassProgress.h"
#include "quarvel/link/CommandCycle.h"
#include "quarvel/link/Communication.h"
#include "quarvel/link/MeterCodec.h"
#include "quarvel/link/WriteGuard.h"

namespace quarvel {

using platform::Bytes;
using screen::Button;
using screen::Control;
using screen::FieldClass;
using namespace shanghai;

namespace {

// One item box: its read (code 0: none) and its write (code 0: none).
struct Item {
    const char* caption;
    // A zero code means the passes skip this item in that direction, and the matching name is
    // null.
    std::uint8_t read;
    const char* readName;
    std::uint8_t write;
    std::uint8_t length;  // L of the write, password included
    const char* writeName;
};

// Indexed by item number, which the named item constants and the bare indices in controls and
// writeData rely on. Items 2 and 9 both write 0xD9; item 9 carries no data past the password.
constexpr Item kItems[CShanghai2::kItemCount] = {
    {"通信地址", 0x94, "通信地址", 0xD4, 9, "地址"},
    {"修改密码", 0, nullptr, 0xD5, 6, "密码"},
    {"当前平谷电量(*0.01)", 0x99, "电量", 0xD9, 11, "电量"},
    {"时钟（时分秒）", 0x93, "时钟", 0xD3, 6, "时钟"},
    {"常数", 0xA4, "常数", 0xE4, 7, "常数"},
    {"日时段", 0x9B, "时段", 0xDB, 19, "时段"},
    {"设置计度器倒走", 0, nullptr, 0xD6, 3, "计度器倒走"},
    {"秒脉冲输出", 0, nullptr, 0xDE, 3, "秒脉冲输出"},
    {"时钟（带年月日）", 0x97, "时钟（带年月日）", 0xD7, 9, "时钟（带年月日）"},
    {"清当前平谷电量", 0, nullptr, 0xD9, 3, "清当前累计平谷电量"},
    {"当前峰平谷电量（0.01）", 0x98, "当前累计峰平谷电量", 0, 0, nullptr},
    {"清除当前峰平谷电量", 0, nullptr, 0xD8, 3, "清当前累计峰平谷电量"},
    {"自动转存日", 0xA5, "自动转存日", 0, 0, nullptr},
    {"上月数据", 0xA6, "上月数据", 0, 0, nullptr},  // 0xA9 for 平谷电量
    {"当前最大需量及时间", 0xA7, "最大需量", 0, 0, nullptr},
    {"手动清零最大需量记录", 0xAA, "手动清最大需量记录", 0, 0, nullptr},
    {"最近一次编程时间", 0xAB, "最近一次编程时间", 0, 0, nullptr},
    {"需量周期", 0xAC, "需量周期", 0, 0, nullptr},
    {"显示方式", 0xAD, "显示方式", 0xED, 4, "显示方式"},
    {"最大需量清零冻结方式", 0xA8, "最大需量清零冻结方式", 0xE8, 4, "最大需量清零冻结方式"},
    {"清除当前最大需量", 0, nullptr, 0xE7, 3, "清除当前最大需量"},
};

// Positions in kItems; they must stay in step with its order.
constexpr int kAddressItem = 0;
constexpr int kPasswordItem = 1;
constexpr int kEnergyItem = 2;
constexpr int kClockItem = 3;
constexpr int kPeriodItem = 5;
constexpr int kDateClockItem = 8;
constexpr int kLastMonthItem = 13;
constexpr int kDisplayItem = 18;
constexpr int kFreezeItem = 19;
// Read code for 上月数据 when the list shows its 平谷电量 entry (m_lastMonth 0).
constexpr std::uint8_t kLastMonthFlatValley = 0xA9;
constexpr std::uint8_t kClockWrite = 0xD3;
constexpr int kPasswordLength = 6;

// A reply that fills one field with frame bytes first+count-1 .. first.
struct Decode {
    std::uint8_t code;
    int needs;  // frame bytes the reply must hold
    CShanghai2::Field field;
    int first;
    int count;
};

// For each code, needs equals the end of its furthest field, e.g. 28 + 4 = 32 for 0x26. A reply
// therefore passes the length test for all of that code's rows or for none.
constexpr Decode kDecodes[] = {
    {0x19, 18, CShanghai2::kFlat, 10, 4},
    {0x19, 18, CShanghai2::kValley, 14, 4},
    {0x13, 13, CShanghai2::kClock, 10, 3},
    {0x24, 14, CShanghai2::kMeterConstant, 10, 2},
    {0x24, 14, CShanghai2::kMotorConstant, 12, 2},
    {0x17, 16, CShanghai2::kDateClock, 10, 6},
    {0x18, 22, CShanghai2::kPeak3, 10, 4},
    {0x18, 22, CShanghai2::kFlat3, 14, 4},
    {0x18, 22, CShanghai2::kValley3, 18, 4},
    {0x25, 12, CShanghai2::kAutoDay, 10, 2},
    {0x26, 32, CShanghai2::kLastPeak, 10, 4},
    {0x26, 32, CShanghai2::kLastFlat, 14, 4},
    {0x26, 32, CShanghai2::kLastValley, 18, 4},
    {0x26, 32, CShanghai2::kLastDemand, 22, 2},
    {0x26, 32, CShanghai2::kLastDemandTime, 24, 4},
    {0x26, 32, CShanghai2::kLastClearTime, 28, 4},
    {0x29, 18, CShanghai2::kLastFlat, 10, 4},
    {0x29, 18, CShanghai2::kLastValley, 14, 4},
    {0x2A, 20, CShanghai2::kManualDemand, 10, 2},
    {0x2A, 20, CShanghai2::kManualDemandTime, 12, 4},
    {0x2A, 20, CShanghai2::kManualClearTime, 16, 4},
    {0x2B, 15, CShanghai2::kLastProgram, 10, 5},
    {0x2C, 11, CShanghai2::kDemandPeriod, 10, 1},
};

// Replies to writes: the outcome text.
struct Outcome {
    std::uint8_t code;
    const char* text;
};
// Looked up by reply code after applyReply's own cases; the first match gives the status text.
constexpr Outcome kOutcomes[] = {
    {0x53, "写时钟成功！"},           {0x54, "写地址成功！"},
    {0x55, "修改密码成功！"},         {0x56, "设置计度器倒走成功！"},
    {0x57, "设置时钟成功"},           {0x58, "清当前累计峰平谷电量成功"},
    {0x59, "清当前累计平谷电量成功"}, {0x5B, "设置时段成功!"},
    {0x5E, "设置秒脉冲输出成功"},     {0x64, "写常数成功！"},
    {0x67, "清除当前最大需量成功"},   {0x68, "写最大需量清零冻结方式成功"},
    {0x6D, "写显示方式成功"},
};

// One text box: the field it edits, its length limit, its character class and whether the user may
// type in it.
struct TextField {
    const char* caption;
    CShanghai2::Field field;
    int maxLength;
    FieldClass fieldClass;
    bool readOnly;
};

// Pads with zeros to at least two digits, e.g. 7 gives "07".
QString TwoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

void Message(const QString& text) {
    if (g_comm) g_comm->host().message(text);
}

void Append(Bytes& to, const Bytes& bytes) {
    to.insert(to.end(), bytes.begin(), bytes.end());
}

}  // namespace

// The address field starts as "1"; 原密码 is filled in opening.
CShanghai2::CShanghai2() {
    field(kAddress) = QStringLiteral("1");
}

QString CShanghai2::title() const {
    return QStringLiteral("上海通信协议");
}

QString CShanghai2::escapeButton() const {
    return QStringLiteral("退　出");
}

// The frame counts and mlys are taken from the cycle settings at each opening and used by every
// frame this screen sends. The 上月数据 list goes back to its 总 entry each time.
void CShanghai2::opening() {
    const CycleSettings settings = CycleSettings::read();
    m_countFe = settings.countFe;
    m_count16 = settings.count16;
    m_mlys = settings.mlys;
    m_lastMonth = 1;
    // The built-in password fills 原密码 once; later openings keep what it shows.
    if (!m_passwordSet) {
        field(kOldPassword) = DefaultPassword();
        m_passwordSet = true;
    }
}

std::vector<Control> CShanghai2::controls() {
    std::vector<Control> c;
    // One control for each bound value and a few more: building the table moves none.
    c.reserve(m_items.size() + m_fields.size() + m_periods.size() + m_periodTicked.size() + 16);
    auto box = [this, &c](int item, const QString& group, int row, int column) {
        c.push_back(screen::check(screen::tableText(kItems[item].caption),
                                  &m_items[static_cast<std::size_t>(item)], group, row, column));
    };
    // Returns a pointer into c so a caller can clear captionShown at once; the reserve above keeps
    // it valid while used.
    auto text = [this, &c](const TextField& f, const QString& group, int row, int column) {
        Control t = screen::text(screen::tableText(f.caption), &field(f.field), f.maxLength, group,
                                 row, column);
        t.fieldClass = f.fieldClass;
        t.readOnly = f.readOnly;
        c.push_back(t);
        return &c.back();
    };
    using FC = FieldClass;

    const QString address = QStringLiteral("地址选择");
    Control mode = screen::radio(address, {QStringLiteral("广播地址"), QStringLiteral("指定地址")},
                                 &m_addressMode, address, 0, 0);
    mode.captionShown = false;
    c.push_back(mode);
    box(kAddressItem, address, 1, 0);
    text({"通信地址值", kAddress, kAddressLength, FC::Upper, false}, address, 1, 1)->captionShown =
        false;

    const QString password = QStringLiteral("密码");
    box(kPasswordItem, password, 0, 0);
    for (auto [caption, f, row] :
         {std::tuple{"原密码", kOldPassword, 1}, std::tuple{"新密码", kNewPassword, 2}}) {
        Control pw = screen::secret(screen::tableText(caption), &field(f), kPasswordLength,
                                    password, row, 0);
        pw.fieldClass = FC::Digits;
        pw.exactLength = kPasswordLength;
        c.push_back(pw);
    }

    const QString energy = screen::tableText(kItems[kEnergyItem].caption);
    box(kEnergyItem, energy, 0, 0);
    text({"平", kFlat, 8, FC::Digits, false}, energy, 1, 0);
    text({"谷", kValley, 8, FC::Digits, false}, energy, 2, 0);
    // Item 9 is 清当前平谷电量, placed under the energy group.
    box(9, energy, 3, 0);

    const QString clock = QStringLiteral("时钟");
    box(kClockItem, clock, 0, 0);
    text({"时钟（时分秒）值", kClock, 6, FC::Digits, false}, clock, 0, 1)->captionShown = false;
    box(kDateClockItem, clock, 1, 0);
    text({"时钟（带年月日）值", kDateClock, 12, FC::Digits, false}, clock, 1, 1)->captionShown =
        false;
    // Read-only. applyReply writes the PC time here when a clock reply decodes, so the two clocks
    // sit side by side.
    text({"计算机时钟", kPcClock, 20, FC::Any, true}, clock, 2, 0);

    const QString constants = QStringLiteral("常数");
    // Item 4 is 常数.
    box(4, constants, 0, 0);
    text({"电表常数", kMeterConstant, 4, FC::HexDigits, false}, constants, 1, 0);
    text({"电表常数（十进制）", kMeterConstantDecimal, 6, FC::Any, true}, constants, 1, 1)
        ->captionShown = false;
    text({"电机常数", kMotorConstant, 4, FC::HexDigits, false}, constants, 2, 0);
    text({"电机常数（十进制）", kMotorConstantDecimal, 6, FC::Any, true}, constants, 2, 1)
        ->captionShown = false;

    const QString periods = QStringLiteral("日时段表");
    box(kPeriodItem, periods, 0, 0);
    // Two periods per row, starting at row 1. Period k+1 goes to row 1 + k/2, with its tick box in
    // column 0 or 2 and its value next to it; e.g. k = 3 lands in row 2, columns 2 and 3.
    for (int k = 0; k < kPeriods; ++k) {
        const auto at = static_cast<std::size_t>(k);
        const QString caption = QStringLiteral("时段%1").arg(k + 1);
        c.push_back(screen::check(caption, &m_periodTicked[at], periods, 1 + k / 2, (k % 2) * 2));
        Control t = screen::text(caption + QStringLiteral("值"), &m_periods[at], k == 6 ? 7 : 6,
                                 periods, 1 + k / 2, (k % 2) * 2 + 1);
        t.captionShown = false;
        t.fieldClass = FC::Digits;
        c.push_back(t);
    }

    const QString current = screen::tableText(kItems[10].caption);
    // Items 10 and 11 read and clear the current 峰平谷 energies, whose values are read-only.
    box(10, current, 0, 0);
    text({"峰", kPeak3, 8, FC::Any, true}, current, 1, 0);
    text({"平", kFlat3, 8, FC::Any, true}, current, 2, 0);
    text({"谷", kValley3, 8, FC::Any, true}, current, 3, 0);
    box(11, current, 4, 0);

    const QString last = QStringLiteral("上月数据");
    box(kLastMonthItem, last, 0, 0);
    // Entry 0 makes readPass use 0xA9 for 上月数据, and entry 1 uses the item's own 0xA6.
    Control list =
        screen::radio(QStringLiteral("上月数据类型"),
                      {QStringLiteral("上月数据（平谷电量）"), QStringLiteral("上月数据（总）")},
                      &m_lastMonth, last, 0, 1);
    list.kind = screen::ControlKind::List;
    list.captionShown = false;
    c.push_back(list);
    text({"峰", kLastPeak, 8, FC::Any, true}, last, 1, 0);
    text({"平", kLastFlat, 8, FC::Any, true}, last, 2, 0);
    text({"谷", kLastValley, 8, FC::Any, true}, last, 3, 0);
    text({"最大需量", kLastDemand, 4, FC::Any, true}, last, 4, 0);
    text({"需量出现的时间", kLastDemandTime, 8, FC::Any, true}, last, 5, 0);
    text({"需量手动清零时间", kLastClearTime, 8, FC::Any, true}, last, 6, 0);

    const QString demand = QStringLiteral("最大需量");
    // Items 14, 20 and 17 cover the current maximum demand, clearing it and the demand period. The
    // two freeze ticks below become bits 0 and 1 of the 0xE8 write.
    box(14, demand, 0, 0);
    text({"当前最大需量及时间值", kCurrentDemand, 14, FC::Any, true}, demand, 0, 1)->captionShown =
        false;
    box(20, demand, 1, 0);
    box(17, demand, 2, 0);
    text({"需量周期值", kDemandPeriod, 2, FC::Any, true}, demand, 2, 1)->captionShown = false;
    box(kFreezeItem, demand, 3, 0);
    c.push_back(screen::check(QStringLiteral("最大需量自动清零冻结"), &m_freeze[0], demand, 4, 0));
    c.push_back(screen::check(QStringLiteral("最大需量手动清零冻结"), &m_freeze[1], demand, 4, 1));

    const QString manual = QStringLiteral("手动清零最大需量记录");
    box(15, manual, 0, 0);
    text({"手动清零的最大需量", kManualDemand, 4, FC::Any, true}, manual, 1, 0);
    text({"最大需量出现时间", kManualDemandTime, 8, FC::Any, true}, manual, 2, 0);
    text({"需量手动清零时间", kManualClearTime, 8, FC::Any, true}, manual, 3, 0);

    const QString other = QStringLiteral("其它");
    // Items 6, 7, 12 and 16 are 设置计度器倒走, 秒脉冲输出, 自动转存日 and 最近一次编程时间.
    box(6, other, 0, 0);
    box(7, other, 0, 1);
    box(12, other, 1, 0);
    text({"自动转存日值", kAutoDay, 4, FC::Any, true}, other, 1, 1)->captionShown = false;
    box(16, other, 2, 0);
    text({"最近一次编程时间值", kLastProgram, 10, FC::Any, true}, other, 2, 1)->captionShown =
        false;
    box(kDisplayItem, other, 3, 0);
    const char* const kDisplay[] = {"显示峰电量", "显示平电量", "显示谷电量", "显示最大需量"};
    // Four display ticks, two per row on rows 4 and 5; tick k becomes bit k of the 0xED write.
    for (int k = 0; k < 4; ++k)
        c.push_back(screen::check(screen::tableText(kDisplay[k]),
                                  &m_display[static_cast<std::size_t>(k)], other, 4 + k / 2,
                                  k % 2));
    return c;
}

std::vector<Button> CShanghai2::buttons() {
    auto button = [](const char* caption, std::function<void()> handler, bool meter = true) {
        const QString text = QString::fromUtf8(caption);
        return meter ? screen::meterButton(text, std::move(handler))
                     : screen::valueButton(text, std::move(handler));
    };
    Button help = button(
        "帮  助", [this] { showHelp(); }, false);
    help.takesValues = false;
    return {button("读数据", [this] { readPass(); }),
            button("写数据", [this] { writePass(); }),
            button("校对时钟", [this] { setClockFromPc(); }),
            button(
                "全　选", [this] { selectAll(true); }, false),
            button(
                "全　清", [this] { selectAll(false); }, false),
            help,
            screen::closeButton(QStringLiteral("退　出"))};
}

// Ticks or clears every item box but none of the period, display or freeze ticks, then redraws.
void CShanghai2::selectAll(bool on) {
    m_items.fill(on);
    showFields();
}

void CShanghai2::showHelp() {
    Message(QStringLiteral(
        "电量没有显示小数点，设置时也不能输入小数点，如999998，表示9999.98；时段表应该如下设置："
        "001003　表示00点10分费率为03（03表示平，04表示谷)，要设置几个时段就钩上几个时段;"
        "单击“校对时钟”则将计算机时钟设置到电表"));
}

// Mode 1 passes the 通信地址 text to SecondScreenAddress as it stands; any other mode broadcasts.
Bytes CShanghai2::chosenAddress() const {
    return m_addressMode == 1 ? SecondScreenAddress(field(kAddress)) : BroadcastAddress();
}

// The progress total counts ticked items that have a read code, e.g. ticking items 0 and 1 gives
// 1, since 修改密码 has no read. The loop stops between items once StopRequested is true. Each read
// resets m_itemInFlight so a 0x59 reply is not taken as the energy write.
void CShanghai2::readPass() {
    if (!g_comm) return;
    const CycleSettings settings = CycleSettings::read();
    const Bytes chosen = chosenAddress();
    int total = 0;
    for (int i = 0; i < kItemCount; ++i)
        if (m_items[static_cast<std::size_t>(i)] && kItems[i].read != 0) ++total;
    screen::PassProgress progress(total);
    int done = 0;
    for (int i = 0; i < kItemCount && !StopRequested(); ++i) {
        const Item& item = kItems[i];
        if (!m_items[static_cast<std::size_t>(i)] || item.read == 0) continue;
        progress.item(done++);
        // The meter's address is asked of every meter; the rest go to the chosen one.
        const Bytes address = i == kAddressItem ? BroadcastAddress() : chosen;
        const std::uint8_t code =
            i == kLastMonthItem && m_lastMonth == 0 ? kLastMonthFlatValley : item.read;
        m_itemInFlight = -1;
        RunCommandCycle(
            FrameWith(address, code, {}, m_countFe, m_count16),
            QStringLiteral("正在抄读") + QString::fromUtf8(item.readName),
            [this] { handleReply(); }, settings.successCount, settings.failureCount, m_mlys);
    }
    showFields();
}

// Returns false with no message when no ticked item has a write code. Otherwise only the first
// problem is shown, checked in this order: 原密码 length, then 新密码 if 修改密码 is ticked, a clock of at
// least 6 characters, period 1 ticked, and a 12-digit date clock.
bool CShanghai2::checkWrites() {
    bool any = false;
    for (int i = 0; i < kItemCount; ++i)
        any = any || (m_items[static_cast<std::size_t>(i)] && kItems[i].write != 0);
    if (!any) return false;
    QString problem;
    if (field(kOldPassword).size() != kPasswordLength)
        problem = QStringLiteral("密码必须为6位数字！");
    else if (m_items[kPasswordItem] && field(kNewPassword).size() != kPasswordLength)
        problem = QStringLiteral("新密码必须为6位数字！");
    else if (m_items[kClockItem] && field(kClock).size() <= 5)
        problem = QStringLiteral("时钟输入不正确！请重新输入");
    else if (m_items[kPeriodItem] && !m_periodTicked[0])
        problem = QStringLiteral("请选择要设置的时段，并正确输入数据！");
    else if (m_items[kDateClockItem] && field(kDateClock).size() != 12)
        problem = QStringLiteral("请正确输入，按年月日时分秒，如0310134600");
    if (problem.isEmpty()) return true;
    Message(problem);
    return false;
}

// Every body starts with 原密码. Items with no case here (倒走, 秒脉冲输出 and the clears) send the password
// alone.
Bytes CShanghai2::writeData(int item) const {
    Bytes data = PasswordBytes(field(kOldPassword));
    switch (item) {
        case kAddressItem:
            Append(data, NineCharacterAddress(field(kAddress), true));
            break;
        case kPasswordItem:
            Append(data, PasswordBytes(field(kNewPassword)));
            break;
        case kEnergyItem:
            Append(data, PairBytes(PadLeft(field(kFlat), 8), {6, 4, 2, 0}));
            Append(data, PairBytes(PadLeft(field(kValley), 8), {6, 4, 2, 0}));
            break;
        case kClockItem:
            Append(data, PairBytes(field(kClock), {4, 2, 0}));
            break;
        case 4:
            Append(data, PairBytes(PadLeft(field(kMeterConstant), 4), {2, 0}));
            Append(data, PairBytes(PadLeft(field(kMotorConstant), 4), {2, 0}));
            break;
        case kPeriodItem:
            // A table that PeriodTable refuses adds nothing, so the frame then carries the
            // password only.
            Append(data, PeriodTable(m_periods, m_periodTicked).value_or(Bytes{}));
            break;
        case kDateClockItem:
            Append(data, PairBytes(field(kDateClock), {10, 8, 6, 4, 2, 0}));
            break;
        case kDisplayItem:
            // Tick k sets bit k; e.g. 峰 and 谷 ticked give 1 | 4 = 0x05.
            data.push_back(static_cast<std::uint8_t>(m_display[0] | m_display[1] << 1 |
                                                     m_display[2] << 2 | m_display[3] << 3));
            break;
        case kFreezeItem:
            data.push_back(static_cast<std::uint8_t>(m_freeze[0] | m_freeze[1] << 1));
            break;
        default:
            break;
    }
    return data;
}

// One guard serves the whole pass, and the first address it refuses ends the pass; items already
// sent stay sent. Progress counts an item only after it passes the guard. m_itemInFlight names the
// item whose reply is awaited and returns to -1 at the end.
void CShanghai2::writePass() {
    if (!g_comm || !checkWrites()) return;
    const CycleSettings settings = CycleSettings::read();
    const Bytes chosen = chosenAddress();
    WriteGuard guard(Framing::Shanghai);
    int total = 0;
    for (int i = 0; i < kItemCount; ++i)
        if (m_items[static_cast<std::size_t>(i)] && kItems[i].write != 0) ++total;
    screen::PassProgress progress(total);
    int done = 0;
    for (int i = 0; i < kItemCount && !StopRequested(); ++i) {
        const Item& item = kItems[i];
        if (!m_items[static_cast<std::size_t>(i)] || item.write == 0) continue;
        // The new address goes to every meter; only this item, not the rest of the pass.
        const Bytes address = i == kAddressItem ? BroadcastAddress() : chosen;
        if (!guard.allow(address)) break;
        progress.item(done++);
        m_itemInFlight = i;
        RunCommandCycle(
            FrameWith(address, item.write, writeData(i), m_countFe, m_count16),
            QStringLiteral("正在设置") + QString::fromUtf8(item.writeName),
            [this] { handleReply(); }, settings.successCount, settings.failureCount, m_mlys);
    }
    m_itemInFlight = -1;
    showFields();
}

// Sends once, outside the command cycle: the password, then BCD seconds, minutes and hours under
// 0xD3. m_itemInFlight names the clock item only for this one reply.
void CShanghai2::setClockFromPc() {
    if (!g_comm) return;
    if (field(kOldPassword).size() != kPasswordLength) {
        Message(QStringLiteral("密码必须为6位数字！"));
        return;
    }
    const Bytes address =
        m_addressMode == 1 ? SecondScreenAddress(field(kAddress), true) : BroadcastAddress();
    WriteGuard guard(Framing::Shanghai);
    if (!guard.allow(address)) return;
    const BeijingTime now = ToBeijingTime(g_comm->clock().nowUtc());
    Bytes data = PasswordBytes(field(kOldPassword));
    Append(data, {NumberToBcd(now.second), NumberToBcd(now.minute), NumberToBcd(now.hour)});
    m_itemInFlight = kClockItem;
    if (g_comm->SendFrame(FrameWith(address, kClockWrite, data, m_countFe, m_count16)))
        handleReply();
    m_itemInFlight = -1;
    showFields();
}

// NoFrame, Short and BadChecksum beep when g_alarmBeep is set, while Empty and Accepted do not. An
// accepted frame sets g_replyOk and shows the checksum text followed by the outcome, which is
// empty for read replies. Fields are redrawn after every reply.
void CShanghai2::handleReply() {
    const Reply reply = CheckReply(g_comm->ReceiveFrame());
    switch (reply.verdict) {
        case Verdict::Empty:  // the link has shown the time-out
            break;
        case Verdict::NoFrame:
            if (g_alarmBeep) AlarmBeep(2);
            break;
        case Verdict::Short:
            if (g_alarmBeep) AlarmBeep(2);
            ShowStatusText(QStringLiteral("    接收不正确！"));
            break;
        case Verdict::BadChecksum:
            // Not a reply: nothing decoded, counted as a failure.
            if (g_alarmBeep) AlarmBeep(2);
            ShowStatusText(kBadChecksumText);
            break;
        case Verdict::Accepted: {
            g_replyOk = 1;
            const QString outcome = applyReply(reply.frame);
            ShowStatusText(QStringLiteral("校验和正确    ") + outcome);
            break;
        }
    }
    showFields();
}

// Frames under 10 bytes are ignored. A row fills its field only when the frame is long enough and
// ReplyHex decodes. decoded is set by any row whose length test passed, even if decoding failed.
QString CShanghai2::applyReply(const Bytes& frame) {
    if (frame.size() < 10) return {};
    const std::uint8_t code = frame[8];
    const auto size = static_cast<int>(frame.size());
    bool decoded = false;
    for (const Decode& d : kDecodes) {
        if (d.code != code || size < d.needs) continue;
        if (const auto text = ReplyHex(frame, d.first, d.count)) field(d.field) = *text;
        decoded = true;
    }
    // Fills 计算机时钟 with the PC's Beijing time as hhmmss, e.g. 9:05:03 gives 090503, with year,
    // month and day in front when withDate is set.
    const auto pcClock = [this](bool withDate) {
        if (!g_comm) return;
        const BeijingTime t = ToBeijingTime(g_comm->clock().nowUtc());
        QString text = TwoDigits(t.hour) + TwoDigits(t.minute) + TwoDigits(t.second);
        if (withDate) text = TwoDigits(t.year) + TwoDigits(t.month) + TwoDigits(t.day) + text;
        field(kPcClock) = text;
    };
    // Only after a clock reply matched a row: 0x13 gets the time only, 0x17 the date and time.
    if (decoded && code == 0x13) pcClock(false);
    if (decoded && code == 0x17) pcClock(true);
    if (decoded && code == 0x24) {
        field(kMeterConstantDecimal) = ReplyWordDecimal(frame, 10).value_or(QString());
        field(kMotorConstantDecimal) = ReplyWordDecimal(frame, 12).value_or(QString());
    }
    switch (code) {
        // An 8-character address gets a leading 0, e.g. 12345678 becomes 012345678. The address
        // reply gives no outcome text.
        case 0x14:
            if (size >= 7) {
                QString text = shanghai::AddressText(frame);
                if (text.size() == 8) text.prepend(QLatin1Char('0'));
                field(kAddress) = text;
            }
            return {};
        // Shown as demand--time, from bytes 10–11 and 12–15.
        case 0x27:
            if (size >= 16)
                field(kCurrentDemand) =
                    *ReplyHex(frame, 10, 2) + QStringLiteral("--") + *ReplyHex(frame, 12, 4);
            return {};
        case 0x1B: {
            if (size < 11) return {};
            // For byte 9 = 6, n = 3: bytes 10–11 fill period 3, 12–13 period 2 and 14–15 period 1.
            // A period outside 1..kPeriods is skipped, and a frame that ends early stops the loop.
            const int n = frame[9] / 2;
            // The first pair is period n, the last period 1.
            for (int k = 0; k < n; ++k) {
                const int period = n - k;
                const auto at = static_cast<std::size_t>(10 + 2 * k);
                if (at + 1 >= frame.size()) break;
                if (period < 1 || period > kPeriods) continue;
                m_periods[static_cast<std::size_t>(period - 1)] =
                    DecodePeriod(static_cast<std::uint8_t>(frame[at] - 0x33),
                                 static_cast<std::uint8_t>(frame[at + 1] - 0x33));
            }
            return {};
        }
        // One byte, less 0x33, sets the tick boxes bit by bit, bit k to box k; e.g. 0x05 ticks
        // boxes 0 and 2.
        case 0x2D:
        case 0x28:
            if (size >= 11) {
                const auto bits = static_cast<std::uint8_t>(frame[10] - 0x33);
                if (code == 0x2D)
                    for (std::size_t k = 0; k < m_display.size(); ++k) m_display[k] = bits >> k & 1;
                else
                    for (std::size_t k = 0; k < m_freeze.size(); ++k) m_freeze[k] = bits >> k & 1;
            }
            return {};
        case 0x55:
            // The meter took the new password: it is the one in use from now on.
            field(kOldPassword) = field(kNewPassword);
            break;
        case 0x59:
            // Writing and clearing the energies share 0xD9: say which one was done.
            if (m_itemInFlight == kEnergyItem) return QStringLiteral("写电量成功！");
            break;
        default:
            break;
    }
    // Write replies not handled above take their text from kOutcomes, so a 0x59 outside the energy
    // write reads as the clearing success. Codes with no entry give an empty text.
    for (const Outcome& o : kOutcomes)
        if (o.code == code) return QString::fromUtf8(o.text);
    return {};
}

}  // namespace quarvel
