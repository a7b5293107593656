/*
 * Runs the test screen for the Jiangsu single-phase meter. controls() binds check boxes, text
 * fields, indicators and a read/write radio to members of CJiangShu, and the buttons start passes
 * over the checked items. A read pass walks kItems in order, clears each checked item's fields and
 * sends one read request per item through RunCommandCycle. Each reply goes through handleReply,
 * applyReply and decode, which fills fields according to the identifier in the reply. A write pass
 * walks its own fixed list, and m_passOldPassword and m_changingLevel carry the state of that pass
 * into applyReply.
 */
#include "JiangShu.h"

#include <optional>
#include <utility>

#include "SinglePhaseCodec.h"
#include "common/platform/Clock.h"
#include "common/platform/SettingsStore.h"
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
using namespace singlephase;

namespace {

// Settings key of the built-in clear and programming passwords.
const QString kDefaultPasswordKey = QStringLiteral("JiangShuDefaultPassword");
const QString kDefaultPassword = QStringLiteral("482913");

// These are item numbers. They index m_items and match Item::number in kItems, not positions in
// kItems, so they stay below CJiangShu::kItemCount (43).
constexpr int kFactoryItem = 0;
constexpr int kBlockItem = 16;
constexpr int kDateItem = 19;
constexpr int kTimeItem = 20;
constexpr int kSegmentItem = 30;
constexpr int kClearPasswordItem = 31;
constexpr int kChangeFactoryItem = 32;
constexpr int kRunStatusItem = 33;
constexpr int kProgramPasswordItem = 34;
constexpr int kHistoryItem = 36;
constexpr int kDisplayItem = 39;
constexpr int kNewAddressItem = 40;

// These identifiers need handling outside kTextItems. kHistoryDi is a base to which the month
// index 0 .. 11 is added, so month index 2 reads 0xD122.
constexpr std::uint16_t kHistoryDi = 0xD120;
constexpr std::uint16_t kBlockDi = 0x901F;
constexpr std::uint16_t kRunStatusDi = 0xC020;
constexpr std::uint16_t kDisplayDi = 0xC115;
constexpr std::uint16_t kTemperatureDi = 0xC1EE;
constexpr std::uint16_t kSegmentDi = 0xC33F;
constexpr std::uint16_t kDateDi = 0xC010;
constexpr std::uint16_t kTimeDi = 0xC011;

// The address is twelve digits and each password is six characters; PadLeft and left() bring the
// fields to these lengths.
constexpr int kAddressLength = 12;
constexpr int kPasswordLength = 6;

// An item: its box caption, identifier and read status name (null: not read).
struct Item {
    // number indexes m_items. A zero di marks the two password changes, which writePass sends as
    // level blocks without an identifier and which itemName skips. A null readName keeps the item
    // out of a read pass.
    int number;
    const char* caption;
    std::uint16_t di;
    const char* readName;
};

// In the order of a pass.
constexpr Item kItems[] = {
    {0, "抄读表号", 0xC032, "出厂编号（表号）"},
    {1, "总电量", 0x9010, "本月有功总电量"},
    {2, "峰费率", 0x9011, "本月费率1电量"},
    {3, "平费率", 0x9012, "本月费率2电量"},
    {4, "谷费率", 0x9013, "本月费率3电量"},
    {16, "块抄", 0x901F, "块抄本月电量"},
    {19, "日期", 0xC010, "日期"},
    {20, "时间", 0xC011, "时间"},
    {21, "电表常数", 0xC030, "常数"},
    {24, "自动抄表日", 0xC117, "自动抄表日"},
    {26, "最近一次编程时间", 0xB210, "最近一次编程时间"},
    {27, "编程次数", 0xB212, "编程次数"},
    {28, "最近一次清零时间", 0xB21A, "最近一次清零时间"},
    {29, "清零次数", 0xB21B, "清零次数"},
    {30, "日时段", 0xC33F, "日时段"},
    {31, "修改", 0x0000, nullptr},
    {32, "修改表号为", 0xC032, nullptr},
    {33, "运行状态字", 0xC020, "电表运行状态字"},
    {34, "修改", 0x0000, nullptr},
    {35, "反向累计电量", 0x9020, "反向累计电量"},
    {36, "历史电量记录", 0xD120, "历史电量记录"},
    {37, "最后一次反向起始时间", 0xB020, "最后一次反向起始时间"},
    {38, "反向累计时间", 0xB021, "反向累计时间"},
    {39, "显示选择", 0xC115, "显示选择"},
    {40, "改表址", 0xC033, nullptr},
    {41, "出厂状态", 0xB250, "出厂状态"},
    {42, "温度补偿值", 0xC1EE, "温度补偿值"},
};

// A reply that fills one text field through a byte pattern.
struct TextItem {
    // pattern is handed to RenderPattern together with the reply data to make the text of field.
    std::uint16_t di;
    CJiangShu::Field field;
    const char* pattern;
};

// Only these identifiers take the generic path of decode(). 0xC032 serves both 抄读表号 and 修改表号为,
// which share the factory-number field, so clearing either item clears that field.
constexpr TextItem kTextItems[] = {
    {0xC032, CJiangShu::kFactoryNumber, "B5B4B3B2B1B0"},
    {0x9010, CJiangShu::kTotal, "B3B2B1B0"},
    {0x9011, CJiangShu::kPeak, "B3B2B1B0"},
    {0x9012, CJiangShu::kFlat, "B3B2B1B0"},
    {0x9013, CJiangShu::kValley, "B3B2B1B0"},
    {0xC010, CJiangShu::kDate, "B3B2B1B0"},
    {0xC011, CJiangShu::kTime, "B2B1B0"},
    {0xC030, CJiangShu::kConstant, "B2B1B0"},
    {0xC117, CJiangShu::kAutoDay, "B1B0"},
    {0xB210, CJiangShu::kProgramTime, "B3B2B1B0"},
    {0xB212, CJiangShu::kProgramCount, "B1B0"},
    {0xB21A, CJiangShu::kClearTime, "B3B2B1B0"},
    {0xB21B, CJiangShu::kClearCount, "B1B0"},
    {0xC020, CJiangShu::kRunStatus, "B0"},
    {0x9020, CJiangShu::kReverseEnergy, "B3B2B1B0"},
    {0xB020, CJiangShu::kReverseStart, "B3B2B1B0"},
    {0xB021, CJiangShu::kReverseDuration, "B2B1B0"},
    {0xB250, CJiangShu::kFactoryState, "B0"},
};

// This is a linear search that returns the first match. It returns nullopt for the block, history,
// segment, display and temperature identifiers, which decode() handles itself, and for the zero
// identifier of the password items.
std::optional<TextItem> TextItemOf(std::uint16_t di) {
    for (const TextItem& item : kTextItems)
        if (item.di == di) return item;
    return std::nullopt;
}

// These are the four slices of a block or history reply, in the Field order total, peak, flat,
// valley. decode() writes them from the first field of the group onward after checking for 16 data
// bytes.
const char* const kRegisterPattern[4] = {"B3B2B1B0", "B7B6B5B4", "B11B10B9B8", "B15B14B13B12"};

// Bit k of the first or second display byte maps to caption k of row 0 or row 1. GroupByte for
// writes and decode() for reads use the same bit order.
const char* const kDisplayCaptions[2][CJiangShu::kDisplayBoxes] = {
    {"当前日期", "当前时间", "当前总电量", "当前平电量", "当前谷电量", "电表局编号", "电表自检",
     "2位小数"},
    {"上月总电量", "上月峰电量", "上月平电量", "上月谷电量", "上上月总电量", "上上月峰电量",
     "上上月平电量", "上上月谷电量"},
};

// The order matches the Indicator enum. The constructor shows these captions until showRunStatus
// replaces them.
const char* const kIndicatorCaptions[CJiangShu::kIndicatorCount] = {
    "电池", "硬件", "通信", "时钟", "电能方向", "校时期", "时段"};

// Bit 0 is the lowest. For example, Bit(0x50, 4) is true because 0x50 is binary 0101 0000.
bool Bit(std::uint8_t value, int bit) {
    return (value >> bit) & 1;
}

// Packs box k into bit k. With boxes 0 and 3 checked, the result is 0x09.
std::uint8_t GroupByte(const std::array<bool, CJiangShu::kDisplayBoxes>& boxes) {
    std::uint8_t value = 0;
    for (int k = 0; k < CJiangShu::kDisplayBoxes; ++k)
        if (boxes[static_cast<std::size_t>(k)]) value |= static_cast<std::uint8_t>(1 << k);
    return value;
}

}  // namespace

// The address field starts as twelve zeros, which is the full kAddressLength. Each indicator shows
// its caption until a run-status reply arrives.
CJiangShu::CJiangShu() {
    m_fields[kAddress] = QStringLiteral("000000000000");
    m_fields[kDisplayDuration] = QString();
    for (int i = 0; i < kIndicatorCount; ++i)
        m_indicatorText[static_cast<std::size_t>(i)] = QString::fromUtf8(kIndicatorCaptions[i]);
}

QString CJiangShu::title() const {
    return QStringLiteral("江苏单相表规约测试");
}

void CJiangShu::opening() {
    // The built-in passwords come from the settings, once: afterwards the screen
    // keeps what the user typed or changed.
    if (!m_passwordsLoaded && g_comm) {
        // Both passwords take the same stored value, cut to six characters. m_passwordsLoaded is
        // set only when g_comm exists, so a screen opened without it tries again on the next
        // opening.
        const QString password = g_comm->settings()
                                     .readText(kSection, kDefaultPasswordKey, kDefaultPassword)
                                     .left(kPasswordLength);
        m_clearPassword = password;
        m_programPassword = password;
        m_passwordsLoaded = true;
    }
    showFields();
}

std::vector<Control> CJiangShu::controls() {
    std::vector<Control> c;
    // One control for each bound value and a few more: building the table moves none.
    c.reserve(m_items.size() + m_fields.size() + m_segments.size() + m_display1.size() + 16);
    // The controls keep pointers into this object's members, such as m_items, m_fields and
    // m_segments, and write the user's input through them.
    auto box = [this](int item) { return &m_items[static_cast<std::size_t>(item)]; };
    // itemBox returns a pointer to the control just pushed, so a caller can attach an edited
    // handler to it at once.
    auto itemBox = [&c, &box](const QString& caption, int item, const QString& group, int row,
                              int column) {
        c.push_back(screen::check(caption, box(item), group, row, column));
        return &c.back();
    };
    // A field beside its item box: the caption names it for the command line only.
    auto field = [&c](const QString& caption, QString* value, int maxLength, FieldClass cls,
                      const QString& group, int row, int column, bool readOnly = false) {
        Control f = screen::text(caption, value, maxLength, group, row, column);
        f.captionShown = false;
        f.fieldClass = cls;
        f.readOnly = readOnly;
        c.push_back(std::move(f));
    };

    const QString meter = QStringLiteral("电表");
    Control address =
        screen::text(QStringLiteral("表地址"), &m_fields[kAddress], kAddressLength, meter, 0, 0);
    address.fieldClass = FieldClass::HexDigits;
    c.push_back(address);
    Control fill = screen::text(QStringLiteral("缩位字符"), &m_fill, 1, meter, 0, 1);
    fill.fieldClass = FieldClass::Upper;
    c.push_back(fill);
    Control* factory = itemBox(QStringLiteral("抄读表号"), kFactoryItem, meter, 1, 0);
    // 抄读表号 and 修改表号为 exclude each other: checking one unchecks the other, because both use
    // identifier 0xC032 and the same factory-number field.
    factory->edited = [this] {
        if (m_items[kFactoryItem]) m_items[kChangeFactoryItem] = false;
    };
    field(QStringLiteral("出厂编号"), &m_fields[kFactoryNumber], kAddressLength,
          FieldClass::HexDigits, meter, 1, 1);
    Control* change = itemBox(QStringLiteral("修改表号为"), kChangeFactoryItem, meter, 2, 0);
    change->edited = [this] {
        if (m_items[kChangeFactoryItem]) m_items[kFactoryItem] = false;
    };
    itemBox(QStringLiteral("改表址"), kNewAddressItem, meter, 3, 0);
    field(QStringLiteral("新表地址"), &m_fields[kNewAddress], kAddressLength, FieldClass::HexDigits,
          meter, 3, 1);

    // The old password serves both changes; each password has its own 修改 box.
    Control old =
        screen::secret(QStringLiteral("老密码"), &m_oldPassword, kPasswordLength, meter, 2, 1);
    old.fieldClass = FieldClass::HexDigits;
    c.push_back(old);
    // Each password gets its own group box, named by its caption, with the secret field in column
    // 0 and its 修改 box in column 1.
    for (auto [caption, value, item] :
         {std::tuple{QStringLiteral("清零密码"), &m_clearPassword, kClearPasswordItem},
          std::tuple{QStringLiteral("编程密码"), &m_programPassword, kProgramPasswordItem}}) {
        Control pw = screen::secret(caption, value, kPasswordLength, caption, 0, 0);
        pw.fieldClass = FieldClass::HexDigits;
        pw.captionShown = false;  // the group box names it
        c.push_back(pw);
        itemBox(QStringLiteral("修改"), item, caption, 0, 1);
    }

    const QString month = QStringLiteral("当月有功电量");
    const Field registers[] = {kTotal, kPeak, kFlat, kValley};
    // 总电量 and 块抄 on the first row, the three rates below, two to a row.
    for (int k = 0; k < 4; ++k) {
        const QString caption = screen::tableText(kItems[1 + k].caption);
        // Traced through the layout: k=0 goes to row 0, column 0; k=1 to row 1, column 0; k=2 to
        // row 1, column 2; k=3 to row 2, column 0. Column 2 of row 0 is left for 块抄. kItems[1 + k]
        // holds item number 1 + k, because the first five entries run 0 .. 4.
        const int row = (k + 1) / 2;
        const int at = k == 0 ? 0 : ((k - 1) % 2) * 2;
        itemBox(caption, 1 + k, month, row, at);
        field(caption + QStringLiteral("值"), &m_fields[registers[k]], 8, FieldClass::Digits, month,
              row, at + 1);
    }
    Control* block = itemBox(QStringLiteral("块抄"), kBlockItem, month, 0, 2);
    // Checking 块抄 unchecks items 1 .. 4, because the block reply fills the same four fields that
    // they would read one by one.
    block->edited = [this] {
        if (m_items[kBlockItem])
            for (int k = 1; k <= 4; ++k) m_items[static_cast<std::size_t>(k)] = false;
    };

    const QString items = QStringLiteral("数据项");
    struct Row {
        int item;
        Field field;
        int maxLength;
        bool readOnly;
    };
    // readOnly marks rows whose values only come from a read. Every item number here appears in
    // kItems, so the caption lookup below always finds one.
    constexpr Row kRows[] = {
        {19, kDate, 8, false},        {20, kTime, 6, false},
        {21, kConstant, 6, false},    {24, kAutoDay, 4, false},
        {26, kProgramTime, 0, true},  {27, kProgramCount, 0, true},
        {28, kClearTime, 0, true},    {29, kClearCount, 0, true},
        {33, kRunStatus, 2, true},    {35, kReverseEnergy, 8, false},
        {37, kReverseStart, 8, true}, {38, kReverseDuration, 6, true},
        {41, kFactoryState, 0, true}, {42, kTemperature, 0, true},
    };
    int row = 0;
    for (const Row& r : kRows) {
        const char* caption = nullptr;
        for (const Item& item : kItems)
            if (item.number == r.item) caption = item.caption;
        const QString text = screen::tableText(caption);
        itemBox(text, r.item, items, row, 0);
        field(text + QStringLiteral("值"), &m_fields[r.field], r.maxLength, FieldClass::HexDigits,
              items, row, 1, r.readOnly);
        ++row;
    }
    Control* setClock =
        &c.emplace_back(screen::check(QStringLiteral("校对时钟"), &m_setClock, items, row, 0));
    // Checking 校对时钟 also checks date and time, so a write pass sends them and writeData
    // substitutes the computer's clock. Unchecking it leaves both items checked.
    setClock->edited = [this] {
        if (m_setClock) m_items[kDateItem] = m_items[kTimeItem] = true;
    };
    Control* compare =
        &c.emplace_back(screen::check(QStringLiteral("比较时钟"), &m_compareClock, items, row, 1));
    // Checking 比较时钟 also checks date and time, so a read pass reads them and decode() builds
    // m_comparison for each.
    compare->edited = [this] {
        if (m_compareClock) m_items[kDateItem] = m_items[kTimeItem] = true;
    };

    const QString status = QStringLiteral("运行状态");
    // Indicators are placed four to a row, so the seven indicators fill row 0 and the first three
    // columns of row 1.
    for (int i = 0; i < kIndicatorCount; ++i)
        c.push_back(screen::indicator(
            screen::tableText(kIndicatorCaptions[i]), &m_indicatorLit[static_cast<std::size_t>(i)],
            &m_indicatorText[static_cast<std::size_t>(i)], status, i / 4, i % 4));

    const QString day = QStringLiteral("日时段表");
    itemBox(QStringLiteral("日时段"), kSegmentItem, day, 0, 0);
    // Segments are placed three to a row from row 1. For example, 时段7 (k=6) sits at row 3, column
    // 0.
    for (int k = 0; k < kSegments; ++k) {
        Control segment =
            screen::text(QStringLiteral("时段%1").arg(k + 1),
                         &m_segments[static_cast<std::size_t>(k)], 6, day, 1 + k / 3, k % 3);
        segment.fieldClass = FieldClass::HexDigits;
        c.push_back(segment);
    }

    const QString history = QStringLiteral("历史电量记录");
    itemBox(QStringLiteral("历史电量记录"), kHistoryItem, history, 0, 0);
    // The list stores the chosen index 0 .. 11 in m_month; readPass adds it to kHistoryDi, so 上1月
    // reads 0xD120.
    Control months;
    months.caption = QStringLiteral("月份");
    months.group = history;
    months.kind = screen::ControlKind::List;
    for (int m = 1; m <= kMonths; ++m) months.choices << QStringLiteral("上%1月").arg(m);
    months.number = &m_month;
    months.row = 0;
    months.column = 1;
    c.push_back(months);
    const char* historyCaptions[] = {"总", "峰", "平", "谷"};
    // The four history fields follow kHistoryTotal .. kHistoryValley in enum order, two to a row,
    // and only a read fills them.
    for (int k = 0; k < 4; ++k) {
        Control f = screen::text(screen::tableText(historyCaptions[k]),
                                 &m_fields[static_cast<std::size_t>(kHistoryTotal + k)], 8, history,
                                 1 + k / 2, k % 2);
        f.readOnly = true;
        c.push_back(std::move(f));
    }

    const QString display = QStringLiteral("显示");
    itemBox(QStringLiteral("显示选择"), kDisplayItem, display, 0, 0);
    Control duration =
        screen::text(QStringLiteral("显示持续时间"), &m_fields[kDisplayDuration], 2, display, 0, 2);
    duration.fieldClass = FieldClass::HexDigits;
    c.push_back(duration);
    // Box k of group g goes to row 1 + g*2 + k/4, column k%4, so group 0 takes rows 1–2 and group
    // 1 takes rows 3–4.
    for (int g = 0; g < 2; ++g)
        for (int k = 0; k < kDisplayBoxes; ++k) {
            bool* value = g == 0 ? &m_display1[static_cast<std::size_t>(k)]
                                 : &m_display2[static_cast<std::size_t>(k)];
            c.push_back(screen::check(screen::tableText(kDisplayCaptions[g][k]), value, display,
                                      1 + g * 2 + k / 4, k % 4));
        }

    // m_mode becomes 0 for 读 and 1 for 写; communicate() chooses the pass from it.
    Control mode =
        screen::radio(QStringLiteral("操作"), {QStringLiteral("读"), QStringLiteral("写")}, &m_mode,
                      QStringLiteral("操作"));
    mode.captionShown = false;
    c.push_back(mode);
    return c;
}

std::vector<Button> CJiangShu::buttons() {
    Button help = screen::valueButton(QStringLiteral("帮  助"), [this] { showHelp(); });
    help.takesValues = false;
    return {screen::meterButton(QStringLiteral("通　信"), [this] { communicate(); }, true),
            screen::valueButton(QStringLiteral("全  选"), [this] { selectAll(); }),
            screen::valueButton(QStringLiteral("全  清"), [this] { clearAll(); }),
            screen::meterButton(QStringLiteral("广播校时"), [this] { broadcastClock(); }),
            screen::meterButton(QStringLiteral("清 零"), [this] { writeStartingReadings(); }),
            screen::meterButton(QStringLiteral("设表号"), [this] { setMeterNumber(); }),
            help,
            screen::closeButton(QStringLiteral("退　出"))};
}

// Takes the first kItems entry with this non-zero identifier and returns its readName, or its
// caption when there is none. For 0xC032 it returns the read entry's name, because item 0 comes
// before item 32. An unknown identifier gives an empty string.
QString CJiangShu::itemName(std::uint16_t identifier) const {
    for (const Item& item : kItems)
        if (item.di == identifier && item.di != 0)
            return QString::fromUtf8(item.readName ? item.readName : item.caption);
    return {};
}

QString CJiangShu::escapeButton() const {
    return QStringLiteral("退　出");
}

namespace {
// This list leaves out items 1 .. 4 (块抄 covers them), the two password changes, 修改表号为, 显示选择, 改表址,
// 出厂状态 and 温度补偿值.
constexpr int kSelectAllItems[] = {0, 16, 19, 20, 21, 24, 26, 27, 28, 29, 30, 33, 35, 36, 37, 38};
}

void CJiangShu::selectAll() {
    for (const int i : kSelectAllItems) m_items[static_cast<std::size_t>(i)] = true;
    showFields();
}

// Unchecks the select-all items plus both password boxes and 显示选择. Items 1 .. 4, 32, 40, 41, 42
// and the two clock boxes keep their state.
void CJiangShu::clearAll() {
    for (const int i : kSelectAllItems) m_items[static_cast<std::size_t>(i)] = false;
    for (const int i : {kClearPasswordItem, kProgramPasswordItem, kDisplayItem})
        m_items[static_cast<std::size_t>(i)] = false;
    showFields();
}

void CJiangShu::showHelp() {
    if (!g_comm) return;
    g_comm->host().message(
        QStringLiteral("当选择了校对时钟时，软件会将计算机时钟写入电表，而不是您输入的时间。 ") +
        QStringLiteral("日期格式为：年年月月日日周周,如02112905，时间格式为：时时分分秒秒  ") +
        QStringLiteral("日时段格式为：时时分分时段，如080002，表示8点0分起时段为峰  ") +
        QStringLiteral("电量单位为：0.01kW·h  "));
}

Bytes CJiangShu::header() const {
    // An empty fill character is "A" for a pass and for 清 零 alike.
    return FillAddressHeader(m_fields[kAddress], m_fill, QLatin1Char('A'));
}

// Snapshots the old password before the pass, so both password changes in one write pass send the
// same old password even after applyReply moves the first changed password into m_oldPassword.
void CJiangShu::communicate() {
    if (!g_comm) return;
    m_passOldPassword = m_oldPassword;
    if (m_mode == 1)
        writePass();
    else
        readPass();
    // Resets the level after the pass, so a later 0x8F reply that carries no level byte leaves
    // m_oldPassword unchanged.
    m_changingLevel = -1;
    showFields();
}

// Item groups clear all of their fields together; any other item clears the one text field of its
// identifier. Item 32 therefore clears the factory number, and items 31 and 34, whose identifier
// 0, matches no text item, clear nothing.
void CJiangShu::clearItemFields(int item) {
    switch (item) {
        case kBlockItem:
            for (const Field f : {kTotal, kPeak, kFlat, kValley}) m_fields[f].clear();
            return;
        case kSegmentItem:
            for (QString& segment : m_segments) segment.clear();
            return;
        case kHistoryItem:
            for (int k = 0; k < 4; ++k)
                m_fields[static_cast<std::size_t>(kHistoryTotal + k)].clear();
            return;
        case kDisplayItem:
            m_fields[kDisplayDuration].clear();
            return;
        case 42:
            m_fields[kTemperature].clear();
            return;
        default:
            break;
    }
    for (const Item& i : kItems)
        if (i.number == item)
            if (const auto text = TextItemOf(i.di)) m_fields[text->field].clear();
}

// Only checked items that have a readName are sent, and they are counted first for the progress
// display. A stop request ends the loop before the next item.
void CJiangShu::readPass() {
    const CycleSettings settings = CycleSettings::read();
    const Bytes head = header();
    const auto sends = [this](const Item& item) {
        return item.readName && m_items[static_cast<std::size_t>(item.number)];
    };
    int total = 0;
    for (const Item& item : kItems)
        if (sends(item)) ++total;
    screen::PassProgress progress(total);
    int done = 0;
    for (const Item& item : kItems) {
        if (StopRequested()) break;
        if (!sends(item)) continue;
        progress.item(done++);
        clearItemFields(item.number);
        std::uint16_t di = item.di;
        QString name = QString::fromUtf8(item.readName);
        // An out-of-range month falls back to index 0. For example, m_month 2 sends 0xD122 and the
        // name 历史电量记录3.
        if (item.number == kHistoryItem) {
            const int month = m_month >= 0 && m_month < kMonths ? m_month : 0;
            di = static_cast<std::uint16_t>(kHistoryDi + month);
            name += QString::number(month + 1);
        }
        // The identifier goes low byte first, so 0xC032 becomes {0x32, 0xC0}. It is sent with
        // control byte 0x01.
        const Bytes data = {static_cast<std::uint8_t>(di & 0xFF),
                            static_cast<std::uint8_t>(di >> 8)};
        RunCommandCycle(
            BuildRequest(head, 0x01, data, settings), QStringLiteral("正在抄读") + name,
            [this] { handleReply(); }, settings.successCount, settings.failureCount, settings.mlys);
    }
}

// Returns only the value bytes, without the identifier or password; items not listed here give
// empty bytes. g_comm is dereferenced at once, and writePass reaches this only through
// communicate, which checks g_comm.
Bytes CJiangShu::writeData(int item) const {
    const QDateTime now = g_comm->clock().nowUtc();
    switch (item) {
        case kBlockItem: {
            const QString rates[] = {m_fields[kPeak], m_fields[kFlat], m_fields[kValley]};
            // Only the three rate fields are passed; the total field is not part of the written
            // block.
            return BlockEnergyBytes(rates, 1);
        }
        case kDateItem:
            // Without 校对时钟, the typed date is padded on the right to eight characters and turned
            // into four byte pairs; the time is handled the same way with six characters and three
            // pairs.
            return m_setClock ? BeijingDateBytes(now)
                              : PairsLowFirst(PadRight(m_fields[kDate], 8), 4);
        case kTimeItem:
            return m_setClock ? BeijingTimeBytes(now)
                              : PairsLowFirst(PadRight(m_fields[kTime], 6), 3);
        case 24:
            return PairsLowFirst(PadRight(m_fields[kAutoDay], 4), 2);
        case kSegmentItem: {
            int segments = 0;
            return DaySegmentBytes(m_segments, segments);
        }
        case kChangeFactoryItem:
            // The number is padded on the left to twelve digits; 改表址 below does the same with the
            // new address.
            return AddressBytes(PadLeft(m_fields[kFactoryNumber], kAddressLength));
        case kDisplayItem:
            // The same byte order as the read: first group, second group, duration.
            return {GroupByte(m_display1), GroupByte(m_display2),
                    CCommunication::HexToByte(PadLeft(m_fields[kDisplayDuration], 2))};
        case kNewAddressItem:
            return AddressBytes(PadLeft(m_fields[kNewAddress], kAddressLength));
        default:
            return {};
    }
}

// The write goes ahead only after the guard's confirmation. Every item except the two password
// changes carries the programming-level password block built from m_programPassword.
void CJiangShu::writePass() {
    const Bytes head = header();
    WriteGuard guard;
    if (!guard.confirmWrite(head, QStringLiteral("现在准备写数据，确定吗？"))) return;
    const CycleSettings settings = CycleSettings::read();
    const Bytes password = LevelPasswordBlock(0x01, m_programPassword);
    struct Write {
        int item;
        const char* name;
    };
    constexpr Write kWrites[] = {
        {kBlockItem, "块设本月电量"},
        {kDateItem, nullptr},
        {kTimeItem, nullptr},
        {24, "自动抄表日"},
        {kSegmentItem, "日时段"},
        {kClearPasswordItem, "清零密码"},
        {kChangeFactoryItem, "（修改）出厂编号"},
        {kProgramPasswordItem, "编程密码"},
        {kDisplayItem, "显示选择"},
        {kNewAddressItem, "新表地址"},
    };
    // Only checked entries of kWrites are counted and sent, in kWrites order, whatever the order
    // of kItems.
    int total = 0;
    for (const Write& w : kWrites)
        if (m_items[static_cast<std::size_t>(w.item)]) ++total;
    screen::PassProgress progress(total);
    int done = 0;
    for (const Write& w : kWrites) {
        if (StopRequested()) break;
        if (!m_items[static_cast<std::size_t>(w.item)]) continue;
        progress.item(done++);
        QString name = w.name ? QString::fromUtf8(w.name) : QString();
        // Date and time take their status names here, according to whether the computer's clock or
        // the typed value is written.
        if (w.item == kDateItem)
            name = m_setClock ? QStringLiteral("计算机时间") : QStringLiteral("日期");
        if (w.item == kTimeItem)
            name = m_setClock ? QStringLiteral("计算机时间") : QStringLiteral("时间");
        Bytes data;
        std::uint8_t control = 0x04;
        if (w.item == kClearPasswordItem || w.item == kProgramPasswordItem) {
            // Old and new block of the same level: 0x00 clear, 0x01 programming.
            const std::uint8_t level = w.item == kClearPasswordItem ? 0x00 : 0x01;
            const QString& changed = level == 0 ? m_clearPassword : m_programPassword;
            data = LevelPasswordBlock(level, m_passOldPassword);
            const Bytes fresh = LevelPasswordBlock(level, changed);
            data.insert(data.end(), fresh.begin(), fresh.end());
            // Password changes go with control byte 0x0F and other writes with 0x04.
            // m_changingLevel records the level that applyReply uses when the reply omits it.
            control = 0x0F;
            m_changingLevel = level;
        } else {
            // The identifier is found by item number, so item 32 sends 0xC032 and item 40 sends
            // 0xC033.
            std::uint16_t di = 0;
            for (const Item& i : kItems)
                if (i.number == w.item) di = i.di;
            const Bytes value = writeData(w.item);
            data.reserve(2 + password.size() + value.size());
            // The data is laid out as the identifier (low byte first), then the programming
            // password block, then the value from writeData.
            data.push_back(static_cast<std::uint8_t>(di & 0xFF));
            data.push_back(static_cast<std::uint8_t>(di >> 8));
            data.insert(data.end(), password.begin(), password.end());
            data.insert(data.end(), value.begin(), value.end());
            m_changingLevel = -1;
        }
        RunCommandCycle(
            BuildRequest(head, control, data, settings), QStringLiteral("正在设置") + name,
            [this] { handleReply(); }, settings.successCount, settings.failureCount, settings.mlys);
    }
}

// The broadcast goes out with a single SendFrame, and no reply is handled.
void CJiangShu::broadcastClock() {
    if (!g_comm || !ConfirmBroadcastClock()) return;
    g_comm->SendFrame(BroadcastClockFrame(g_comm->clock().nowUtc(), CycleSettings::read()));
}

// Sends one frame without RunCommandCycle. After the two leading bytes come the clear-level
// password block and five energy values in the order total, peak, flat, valley, reverse. If
// sending fails, the method returns without a status or reply check.
void CJiangShu::writeStartingReadings() {
    if (!g_comm) return;
    const Bytes head = header();
    WriteGuard guard;
    if (!guard.confirmWrite(
            head,
            QStringLiteral("将要清除电量数据，确定吗？注：本命令会将“总电量”、“峰电量”、“平电量”、"
                           "“谷电量”及“反向累计电量”写入电表，请输入数据，空白表示“0”")))
        return;
    Bytes data{0x19, 0xC1};
    const Bytes password = LevelPasswordBlock(0x00, m_clearPassword);
    data.insert(data.end(), password.begin(), password.end());
    for (const Field f : {kTotal, kPeak, kFlat, kValley, kReverseEnergy}) {
        const Bytes value = EnergyBytes(m_fields[f]);
        data.insert(data.end(), value.begin(), value.end());
    }
    if (!g_comm->SendFrame(BuildRequest(head, 0x04, data, CycleSettings::read()))) return;
    ShowStatusText(QStringLiteral("正在清零！"));
    handleReply();
}

// Uses the broadcast header and control byte 0x0A. The number written is taken from the 表地址 field,
// not from 出厂编号.
void CJiangShu::setMeterNumber() {
    if (!g_comm) return;
    const Bytes head = BroadcastHeader();
    // Every meter on the line takes the new address: the user agrees first.
    WriteGuard guard;
    if (!guard.allow(head)) return;
    const CycleSettings settings = CycleSettings::read();
    RunCommandCycle(
        BuildRequest(head, 0x0A, AddressBytes(PadLeft(m_fields[kAddress], kAddressLength)),
                     settings),
        QStringLiteral("正在设置表号！"), [this] { handleReply(); }, settings.successCount,
        settings.failureCount, 0);
    showFields();
}

// An empty frame from CheckReply means the reply was rejected, so no field changes, but the fields
// are still redrawn.
void CJiangShu::handleReply() {
    const Bytes frame = g_comm->CheckReply();
    if (!frame.empty()) applyReply(frame);
    showFields();
}

// Replies shorter than ten bytes are ignored. Byte 8 selects the outcome, and any code not listed
// falls to ShowStandardOutcome.
void CJiangShu::applyReply(const Bytes& frame) {
    if (frame.size() < 10) return;
    switch (frame[8]) {
        case 0x81:
            // The comparison is cleared first, so only a date or time reply read with 比较时钟 checked
            // shows one.
            m_comparison.clear();
            if (const std::optional<ReadReply> reply = ParseReadReply(frame))
                decode(reply->di, reply->data);
            ShowStatusText(ReadConfirmationText(m_comparison));
            break;
        case 0x89:
            ShowStatusText(QStringLiteral("清零成功！"));
            break;
        case 0x8A:
            ShowStatusText(QStringLiteral("设置表号成功！"));
            break;
        case 0x8F: {
            // The changed password becomes the old one: the reply's level byte says
            // which; without it, the level of the change that was sent.
            int level = m_changingLevel;
            // The level is read from byte 10 minus 0x33 when byte 9 is at least 1 and byte 10
            // exists. For example, 0x34 gives level 1, so the programming password becomes the old
            // password.
            if (frame[9] >= 1 && frame.size() > 10)
                level = static_cast<std::uint8_t>(frame[10] - 0x33);
            if (level == 0) m_oldPassword = m_clearPassword;
            if (level == 1) m_oldPassword = m_programPassword;
            ShowStatusText(QStringLiteral("修改密码成功"));
            break;
        }
        default:
            ShowStandardOutcome(frame);
            break;
    }
}

// Bits 0 .. 3 light their fault indicator, and a clear bit empties its text. Bit 4 is energy
// direction, bit 5 is clock setting, and bits 6–7 are the tariff. For example, word 0x90 shows 反向,
// 禁止校时期 and, because 0x90 >> 6 is 2, 平时段.
void CJiangShu::showRunStatus(std::uint8_t word) {
    const char* faults[] = {"电池异常", "硬件异常", "通信异常", "时钟异常"};
    for (int i = 0; i < 4; ++i) {
        m_indicatorText[static_cast<std::size_t>(i)] =
            Bit(word, i) ? QString::fromUtf8(faults[i]) : QString();
        m_indicatorLit[static_cast<std::size_t>(i)] = Bit(word, i);
    }
    m_indicatorText[kDirection] =
        Bit(word, 4) ? QStringLiteral("电能：反向") : QStringLiteral("电能：正向");
    m_indicatorLit[kDirection] = true;
    m_indicatorText[kClockSetting] =
        Bit(word, 5) ? QStringLiteral("允许校时期") : QStringLiteral("禁止校时期");
    m_indicatorLit[kClockSetting] = true;
    switch (word >> 6) {
        case 1:
            m_indicatorText[kTariff] = QStringLiteral("峰时段");
            break;
        case 2:
            m_indicatorText[kTariff] = QStringLiteral("平时段");
            break;
        case 3:
            m_indicatorText[kTariff] = QStringLiteral("谷时段");
            break;
        default:
            return;  // 00 leaves the tariff as it was
    }
    m_indicatorLit[kTariff] = true;
}

// Text identifiers are tried first. If rendering fails the reply changes nothing, while
// run-status, date and time replies add their side effects after the field is set.
void CJiangShu::decode(std::uint16_t di, const Bytes& data) {
    if (const auto item = TextItemOf(di)) {
        const std::optional<QString> text = RenderPattern(item->pattern, data);
        if (!text) return;
        m_fields[item->field] = *text;
        if (di == kRunStatusDi) showRunStatus(static_cast<std::uint8_t>(data[0] - 0x33));
        if (g_comm && m_compareClock && di == kDateDi)
            m_comparison = DateComparison(m_fields[kDate], g_comm->clock().nowUtc());
        if (g_comm && m_compareClock && di == kTimeDi)
            m_comparison = TimeComparison(m_fields[kTime], g_comm->clock().nowUtc());
        return;
    }
    // Block and history replies need 16 data bytes. The history range runs 0xD120 .. 0xD12B, and
    // the result fills total, peak, flat and valley of its own group.
    if (di == kBlockDi || (di >= kHistoryDi && di < kHistoryDi + kMonths)) {
        if (data.size() < 16) return;
        const Field first = di == kBlockDi ? kTotal : kHistoryTotal;
        for (int k = 0; k < 4; ++k)
            m_fields[static_cast<std::size_t>(first + k)] =
                RenderPattern(kRegisterPattern[k], data).value_or(QString());
        return;
    }
    if (di == kSegmentDi) {
        DecodeDaySegments(data, m_segments);
        return;
    }
    // The first two bytes, minus 0x33, set the two box groups bit by bit. The third byte becomes
    // the display duration text.
    if (di == kDisplayDi) {
        if (data.size() < 3) return;
        const auto first = static_cast<std::uint8_t>(data[0] - 0x33);
        const auto second = static_cast<std::uint8_t>(data[1] - 0x33);
        for (int k = 0; k < kDisplayBoxes; ++k) {
            m_display1[static_cast<std::size_t>(k)] = Bit(first, k);
            m_display2[static_cast<std::size_t>(k)] = Bit(second, k);
        }
        m_fields[kDisplayDuration] = ReplyByteToHex(data[2]);
        return;
    }
    // Four or more bytes render four bytes and two or three bytes render two. Anything shorter
    // leaves the field as clearItemFields left it.
    if (di == kTemperatureDi) {
        if (data.size() >= 4)
            m_fields[kTemperature] = RenderPattern("B3B2B1B0", data).value_or(QString());
        else if (data.size() >= 2)
            m_fields[kTemperature] = RenderPattern("B1B0", data).value_or(QString());
    }
}

}  // namespace quarvel
