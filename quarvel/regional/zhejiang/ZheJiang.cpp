/*
 * Builds the Zhejiang single-phase meter screen and runs its DL/T645 exchanges. Item numbers 0 to
 * 32 index both the check boxes in m_items and kReadItems. One number therefore picks a box, the
 * identifier sent for it, and (through kTextItems or the energy and segment rules) the fields its
 * reply fills. communicate builds the address header and password block, then readPass or
 * writePass walks the checked items in item order, one command cycle each. Each accepted reply
 * passes through applyReply, which hands read replies to decode. The other buttons send single
 * commands and report through the same applyReply.
 */
#include "ZheJiang.h"

#include <optional>
#include <utility>

#include "SinglePhaseCodec.h"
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
using screen::ButtonRole;
using screen::Control;
using screen::FieldClass;
using namespace singlephase;

namespace {

// Item numbers the handlers treat specially.
constexpr int kNumberItem = 0;
// Items 16 to 18 are the block reads of the three months, in the same month order that EnergyItem
// uses.
constexpr int kFirstBlockItem = 16;
constexpr int kDateItem = 19;
constexpr int kTimeItem = 20;
constexpr int kCycleItem = 22;
constexpr int kHoldItem = 23;
constexpr int kAutoDayItem = 24;
constexpr int kStartItem = 25;
constexpr int kSegmentItem = 30;
constexpr int kPasswordItem = 31;
constexpr int kNewNumberItem = 32;
// Same number as kSegmentItem: the read pass ends with the day table, so items 31 and 32 are only
// ever written.
constexpr int kLastReadItem = 30;

constexpr std::uint16_t kNumberDi = 0xC032;
constexpr std::uint16_t kSegmentDi = 0xC33F;
constexpr std::uint16_t kCycleDi = 0xC113;
constexpr std::uint16_t kHoldDi = 0xC114;
constexpr std::uint16_t kDateDi = 0xC010;
constexpr std::uint16_t kTimeDi = 0xC011;
constexpr std::uint16_t kMonthStep = 0x400;  // 9010, 9410, 9810

constexpr int kAddressLength = 12;
constexpr int kPasswordLength = 8;
constexpr int kEnergyLength = 8;

// The identifier and status name of a read item.
struct ReadItem {
    std::uint16_t di;
    const char* name;
};

// Indexed by item number. Each entry's di is what the read pass sends and, for every written item
// except 31, what the write pass puts before the password block.
constexpr ReadItem kReadItems[CZheJiang::kItemCount] = {
    {0xC032, "通信地址"},
    {0x9010, "本月有功总电量"},
    {0x9011, "本月费率1电量"},
    {0x9012, "本月费率2电量"},
    {0x9013, "本月费率3电量"},
    {0x9014, "本月费率4电量"},
    {0x9410, "上月有功总电量"},
    {0x9411, "上月费率1电量"},
    {0x9412, "上月费率2电量"},
    {0x9413, "上月费率3电量"},
    {0x9414, "上月费率4电量"},
    {0x9810, "上2月有功总电量"},
    {0x9811, "上2月费率1电量"},
    {0x9812, "上2月费率2电量"},
    {0x9813, "上2月费率3电量"},
    {0x9814, "上2月费率4电量"},
    {0x901F, "块抄本月电量"},
    {0x941F, "块抄上月电量"},
    {0x981F, "块抄上2月电量"},
    {0xC010, "日期"},
    {0xC011, "时间"},
    {0xC030, "常数"},
    {0xC113, "循显时间"},
    {0xC114, "停显时间"},
    {0xC117, "自动抄表日"},
    {0xC119, "有功起始读数"},
    {0xB210, "最近一次编程时间"},
    {0xB212, "编程次数"},
    {0xB21A, "最近一次清零时间"},
    {0xB21B, "清零次数"},
    {0xC33F, "日时段"},
    {0x0000, nullptr},
    {0xC032, nullptr},  // 修改密码, 修改表号为: never read
};

// A reply that fills one text field through a byte pattern.
struct TextItem {
    std::uint16_t di;
    CZheJiang::Field field;
    const char* pattern;
};

// Each identifier appears once here, so decode's loop over this table fills exactly one field per
// reply.
constexpr TextItem kTextItems[] = {
    {0xC032, CZheJiang::kNumber, "B5B4B3B2B1B0"},  {0xC010, CZheJiang::kDate, "B3B2B1B0"},
    {0xC011, CZheJiang::kTime, "B2B1B0"},          {0xC030, CZheJiang::kConstant, "B2B1B0"},
    {0xC117, CZheJiang::kAutoDay, "B1B0"},         {0xC119, CZheJiang::kStartReading, "B3B2B1B0"},
    {0xB210, CZheJiang::kProgramTime, "B3B2B1B0"}, {0xB212, CZheJiang::kProgramCount, "B1B0"},
    {0xB21A, CZheJiang::kClearTime, "B3B2B1B0"},   {0xB21B, CZheJiang::kClearCount, "B1B0"},
};

// The text fields an item's read fills (cleared before the read).
constexpr std::optional<CZheJiang::Field> TextFieldOf(std::uint16_t di) {
    // Linear search. Energies, display times and the day table give nullopt and are handled by
    // their own branches in decode and clearItemFields.
    for (const TextItem& item : kTextItems)
        if (item.di == di) return item.field;
    return std::nullopt;
}

// The patterns step four bytes per column, which matches the 4 * kEnergies bytes that decode
// requires of a block reply. A single-register reply uses column 0's pattern.
const char* const kEnergyPattern[CZheJiang::kEnergies] = {"B3B2B1B0", "B7B6B5B4", "B11B10B9B8",
                                                          "B15B14B13B12", "B19B18B17B16"};

const QString kMonthGroups[CZheJiang::kMonths] = {QStringLiteral("当月有功电量"),
                                                  QStringLiteral("上月有功电量"),
                                                  QStringLiteral("上上月有功电量")};
const QString kEnergyCaptions[CZheJiang::kEnergies] = {
    QStringLiteral("总电量"), QStringLiteral("费率1"), QStringLiteral("费率2"),
    QStringLiteral("费率3"), QStringLiteral("费率4")};

// Example: month 0 column 0 is item 1; month 1 column 2 is 1 + 5 + 2 = 8; month 2 column 4 is 15,
// just before the block items.
constexpr int EnergyItem(int month, int column) {
    return 1 + month * CZheJiang::kEnergies + column;
}

}  // namespace

CZheJiang::CZheJiang() {
    // The number field starts non-empty, and clearItemFields never empties it either.
    m_fields[kNumber] = QStringLiteral("000000000000");
}

QString CZheJiang::title() const {
    return QStringLiteral("浙江复费率电能表通信规约测试(DL/T645协议、单相表)");
}

std::vector<Control> CZheJiang::controls() {
    std::vector<Control> c;
    // One control for each bound value and a few more: building the table moves none.
    c.reserve(m_items.size() + m_fields.size() + m_segments.size() +
              m_energy.size() * m_energy[0].size() + 16);
    // Boxes bind by address into m_items, so each control edits the array in place.
    auto box = [this](int item) { return &m_items[static_cast<std::size_t>(item)]; };
    // A field beside its item box: the caption names it for the command line only.
    auto field = [&c](const QString& caption, QString* value, int maxLength, FieldClass cls,
                      const QString& group, int row, int column, bool readOnly = false) {
        // The "值" suffix keeps the field's caption distinct from the caption of its box.
        Control f =
            screen::text(caption + QStringLiteral("值"), value, maxLength, group, row, column);
        f.captionShown = false;
        f.fieldClass = cls;
        f.readOnly = readOnly;
        c.push_back(std::move(f));
    };
    auto itemBox = [&c, &box](const QString& caption, int item, const QString& group, int row,
                              int column) {
        c.push_back(screen::check(caption, box(item), group, row, column));
        // The returned pointer is usable for setting edited only because the reserve above
        // prevents reallocation.
        return &c.back();
    };

    // Address, passwords and the one-shot boxes.
    const QString meter = QStringLiteral("电表");
    Control* number = itemBox(QStringLiteral("表号"), kNumberItem, meter, 0, 0);
    // Reading the number and changing it are exclusive: checking either box unchecks the other.
    number->edited = [this] {
        if (m_items[kNumberItem]) m_items[kNewNumberItem] = false;
    };
    field(QStringLiteral("表号"), &m_fields[kNumber], kAddressLength, FieldClass::HexDigits, meter,
          0, 1);
    // A single upper-case character. communicate, clearEnergy and openEvents pass it to
    // FillAddressHeader together with the number.
    Control fill = screen::text(QStringLiteral("缩位字符"), &m_fill, 1, meter, 0, 2);
    fill.fieldClass = FieldClass::Upper;
    c.push_back(fill);
    Control* newNumber = itemBox(QStringLiteral("修改表号为"), kNewNumberItem, meter, 1, 0);
    newNumber->edited = [this] {
        if (m_items[kNewNumberItem]) m_items[kNumberItem] = false;
    };
    field(QStringLiteral("修改表号为"), &m_newNumber, kAddressLength, FieldClass::HexDigits, meter,
          1, 1);
    itemBox(QStringLiteral("修改密码"), kPasswordItem, meter, 2, 0);
    for (auto [caption, value, row] : {std::tuple{QStringLiteral("老密码"), &m_oldPassword, 2},
                                       std::tuple{QStringLiteral("新密码"), &m_newPassword, 3}}) {
        Control pw = screen::secret(caption, value, kPasswordLength, meter, row, 1);
        pw.fieldClass = FieldClass::HexDigits;
        c.push_back(pw);
    }

    // The three months: a box and a field per register, and the month's block box.
    for (int m = 0; m < kMonths; ++m) {
        const QString& group = kMonthGroups[m];
        // 总电量 and 块抄 on the first row, the rates two to a row below.
        for (int col = 0; col < kEnergies; ++col) {
            // Column 0 (总电量) sits at row 0, column 0. Rates 1 and 2 sit on row 1 at columns 0 and
            // 2, and rates 3 and 4 on row 2 at columns 0 and 2. Each field goes one column to the
            // right of its box.
            const int row = (col + 1) / 2;
            const int at = col == 0 ? 0 : ((col - 1) % 2) * 2;
            itemBox(kEnergyCaptions[col], EnergyItem(m, col), group, row, at);
            // Only month 0's fields are editable; they are the only energies that writeData sends.
            field(kEnergyCaptions[col], &energy(m, col), kEnergyLength, FieldClass::Digits, group,
                  row, at + 1, m != 0);
        }
        // The block box takes row 0, column 2, the slot the register layout leaves free.
        Control* block = itemBox(QStringLiteral("块抄"), kFirstBlockItem + m, group, 0, 2);
        // Checking the block box unchecks the month's five register boxes, since one block read
        // fills all of them. Unchecking it changes nothing.
        block->edited = [this, m] {
            if (!m_items[static_cast<std::size_t>(kFirstBlockItem + m)]) return;
            for (int col = 0; col < kEnergies; ++col)
                m_items[static_cast<std::size_t>(EnergyItem(m, col))] = false;
        };
    }

    // The other items, each box with its field.
    const QString items = QStringLiteral("数据项");
    struct Row {
        const char* caption;
        int item;
        Field field;
        int maxLength;
        bool readOnly;
    };
    // Items 21 and 26 to 29 have no write name, so their fields are read-only and take maximum
    // length 0.
    constexpr Row kRows[] = {
        {"日期", kDateItem, kDate, 8, false},
        {"时间", kTimeItem, kTime, 6, false},
        {"电表常数", 21, kConstant, 6, true},
        {"自动抄表日", kAutoDayItem, kAutoDay, 4, false},
        {"有功电能起始读数", kStartItem, kStartReading, 8, false},
        {"最近一次编程时间", 26, kProgramTime, 0, true},
        {"编程次数", 27, kProgramCount, 0, true},
        {"最近一次清零时间", 28, kClearTime, 0, true},
        {"清零次数", 29, kClearCount, 0, true},
    };
    int row = 0;
    for (const Row& r : kRows) {
        const QString caption = screen::tableText(r.caption);
        itemBox(caption, r.item, items, row, 0);
        field(caption, &m_fields[r.field], r.maxLength, FieldClass::HexDigits, items, row, 1,
              r.readOnly);
        ++row;
    }
    for (auto [caption, item, value, unread] :
         {std::tuple{QStringLiteral("循显时间"), kCycleItem, &m_cycleTime, &m_cycleTimeUnread},
          std::tuple{QStringLiteral("停显时间"), kHoldItem, &m_holdTime, &m_holdTimeUnread}}) {
        itemBox(caption, item, items, row, 0);
        // The range 0 to 99 includes kUnreadDisplayTime, so the 99 left by a failed read can be
        // shown.
        Control time = screen::integer(caption + QStringLiteral("值"), value, 0, 99, items, row, 1);
        time.captionShown = false;
        // A value the user typed is a value again, even 99.
        // (A copy of the binding: clang does not capture structured bindings.)
        time.edited = [flag = unread] { *flag = false; };
        c.push_back(time);
        ++row;
    }
    Control* setClock =
        &(c.emplace_back(screen::check(QStringLiteral("校对时钟"), &m_setClock, items, row, 0)));
    setClock->edited = [this] {
        // Writing the computer clock needs the date and time items, so checking this box checks
        // both.
        if (m_setClock) m_items[kDateItem] = m_items[kTimeItem] = true;
    };
    Control* compare = &(
        c.emplace_back(screen::check(QStringLiteral("比较时钟"), &m_compareClock, items, row, 1)));
    compare->edited = [this] {
        // Comparing also needs the date and time read, so this box checks both items as well.
        if (m_compareClock) m_items[kDateItem] = m_items[kTimeItem] = true;
    };

    // The day table.
    const QString day = QStringLiteral("日时段表");
    itemBox(QStringLiteral("日时段"), kSegmentItem, day, 0, 0);
    // Segment k goes to row 1 + k/2, column k%2: two per row below the box.
    for (int k = 0; k < kSegments; ++k) {
        Control segment =
            screen::text(QStringLiteral("时段%1").arg(k + 1),
                         &m_segments[static_cast<std::size_t>(k)], 6, day, 1 + k / 2, k % 2);
        segment.fieldClass = FieldClass::HexDigits;
        c.push_back(segment);
    }

    // m_mode 0 reads and 1 writes; communicate branches on it.
    Control mode =
        screen::radio(QStringLiteral("读写控制"), {QStringLiteral("读"), QStringLiteral("写")},
                      &m_mode, QStringLiteral("读写控制"));
    mode.captionShown = false;
    c.push_back(mode);
    return c;
}

std::vector<Button> CZheJiang::buttons() {
    Button help = screen::valueButton(QStringLiteral("帮  助"), [this] { showHelp(); });
    help.takesValues = false;
    return {screen::meterButton(QStringLiteral("通　信"), [this] { communicate(); }, true),
            screen::valueButton(QStringLiteral("全  选"), [this] { selectAll(); }),
            screen::valueButton(QStringLiteral("全  清"), [this] { clearAll(); }),
            screen::meterButton(QStringLiteral("广播校时"), [this] { broadcastClock(); }),
            screen::meterButton(QStringLiteral("清  零"), [this] { clearEnergy(); }),
            screen::meterButton(QStringLiteral("设表号"), [this] { setMeterNumber(); }),
            screen::childButton(QStringLiteral("事件记录"), [this] { return openEvents(); }),
            help,
            screen::closeButton(QStringLiteral("退　出"))};
}

QString CZheJiang::itemName(std::uint16_t identifier) const {
    // Item 31's zero identifier and item 32's null name never match, so 0xC032 resolves to item
    // 0's name.
    for (const ReadItem& item : kReadItems)
        if (item.di == identifier && item.di != 0 && item.name) return QString::fromUtf8(item.name);
    return {};
}

QString CZheJiang::escapeButton() const {
    return QStringLiteral("退　出");
}

// Checks every item except the meter number, the three block reads, the password and the new
// number; those boxes keep their state.
void CZheJiang::selectAll() {
    for (int i = 0; i < kItemCount; ++i) {
        const bool block = i >= kFirstBlockItem && i < kFirstBlockItem + kMonths;
        if (i == kNumberItem || block || i == kPasswordItem || i == kNewNumberItem) continue;
        m_items[static_cast<std::size_t>(i)] = true;
    }
    showFields();
}

void CZheJiang::clearAll() {
    // Unchecks every box except the new-number box.
    for (int i = 0; i < kItemCount; ++i)
        if (i != kNewNumberItem) m_items[static_cast<std::size_t>(i)] = false;
    showFields();
}

void CZheJiang::showHelp() {
    if (!g_comm) return;
    g_comm->host().message(
        QStringLiteral("设置电量数据时请选择“块抄”，且只要输入“费率4：谷电量”和“费率2：峰电量 ”，"
                       "总电量等于总和。") +
        QStringLiteral("当选择了校对时钟时，软件会将计算机时钟写入电表，而不是您输入的时间。 ") +
        QStringLiteral("日期格式为：年年月月日日周周,如02112905，时间格式为：时时分分秒秒  ") +
        QStringLiteral("日时段格式为：时时分分时段，如080002，表示8点0分起时段为峰  ") +
        QStringLiteral("电量单位为：0.01kW·h  "));
}

void CZheJiang::communicate() {
    if (!g_comm) return;
    // The header comes from the typed number and the fill character. The password block is built
    // from the old password, so a password changed during a pass is used from the next press.
    m_header = FillAddressHeader(m_fields[kNumber], m_fill, QLatin1Char('9'));
    m_passwordBlock = EightDigitPasswordBlock(m_oldPassword);
    if (m_mode == 1)
        writePass();
    else
        readPass();
    showFields();
}

// Empties what the item's read will fill, so a failed reply leaves a blank field rather than a
// stale one. Display times instead go to 99 and are flagged unread, which writePass checks.
void CZheJiang::clearItemFields(int item) {
    if (item == kCycleItem) {
        m_cycleTime = kUnreadDisplayTime;
        m_cycleTimeUnread = true;
    } else if (item == kHoldItem) {
        m_holdTime = kUnreadDisplayTime;
        m_holdTimeUnread = true;
    } else if (item == kSegmentItem) {
        for (QString& segment : m_segments) segment.clear();
    } else if (item >= kFirstBlockItem && item < kFirstBlockItem + kMonths) {
        for (int col = 0; col < kEnergies; ++col) energy(item - kFirstBlockItem, col).clear();
    } else if (item >= EnergyItem(0, 0) && item < kFirstBlockItem) {
        const int index = item - EnergyItem(0, 0);
        energy(index / kEnergies, index % kEnergies).clear();
    } else if (item != kNumberItem) {
        // The meter number keeps its text: a failed read must not leave the
        // address empty (it would become the broadcast address).
        if (const auto f = TextFieldOf(kReadItems[item].di)) m_fields[*f].clear();
    }
}

void CZheJiang::readPass() {
    // The settings are read once and shared by every cycle of the pass.
    const CycleSettings settings = CycleSettings::read();
    int total = 0;
    // The progress total counts only the checked items 0 to 30, the same set the loop below
    // visits.
    for (int i = 0; i <= kLastReadItem; ++i)
        if (m_items[static_cast<std::size_t>(i)]) ++total;
    screen::PassProgress progress(total);
    int done = 0;
    // StopRequested is tested before each item, so a stop takes effect between command cycles.
    for (int i = 0; i <= kLastReadItem && !StopRequested(); ++i) {
        if (!m_items[static_cast<std::size_t>(i)]) continue;
        progress.item(done++);
        clearItemFields(i);
        const ReadItem& item = kReadItems[i];
        // The identifier goes low byte first: 0x9010 is sent as 10 90.
        const Bytes data = {static_cast<std::uint8_t>(item.di & 0xFF),
                            static_cast<std::uint8_t>(item.di >> 8)};
        // The meter number is read at the broadcast address; once it has come back,
        // the rest of the pass goes to the meter that answered.
        const bool number = i == kNumberItem;
        if (number) m_header = BroadcastHeader();
        bool numberRead = false;
        RunCommandCycle(
            BuildRequest(m_header, 0x01, data, settings),
            QStringLiteral("正在抄读") + QString::fromUtf8(item.name),
            [this, number, &numberRead] {
                const Bytes frame = g_comm->CheckReply();
                if (number && !frame.empty()) {
                    const std::optional<ReadReply> reply = ParseReadReply(frame);
                    // Item 0 counts as read only if the reply parsed, carried 0xC032 and had at
                    // least six data bytes.
                    numberRead = reply && reply->di == kNumberDi && reply->data.size() >= 6;
                }
                if (!frame.empty()) applyReply(frame);
                showFields();
            },
            settings.successCount, settings.failureCount, settings.mlys);
        if (number) {
            // Without a meter number the pass stops: the items after it would go to
            // every meter on the line.
            if (!numberRead) return;
            // The header is rebuilt from the number just decoded, padded left with '0' instead of
            // the fill character.
            m_header = BuildAddressHeader(PadAddressLeft(m_fields[kNumber], QLatin1Char('0')));
        }
    }
}

// Returns true, after a message naming the item, when a checked display time still holds a failed
// read's 99. The cycle time is checked first.
bool CZheJiang::refuseUnreadDisplayTimes() {
    const QString which = m_items[kCycleItem] && m_cycleTimeUnread ? QStringLiteral("循显时间")
                          : m_items[kHoldItem] && m_holdTimeUnread ? QStringLiteral("停显时间")
                                                                   : QString();
    if (which.isEmpty()) return false;
    g_comm->host().message(
        QStringLiteral("“%1”未能读出（显示为99），请输入要写入的值。").arg(which));
    return true;
}

// An empty name skips the item in writePass. Items 0 to 15, 17, 18, 21 and 26 to 29 are therefore
// never written, and of the blocks only month 0 (item 16) is.
QString CZheJiang::itemWriteName(int item) const {
    switch (item) {
        case kFirstBlockItem:
            return QStringLiteral("块设本月电量");
        case kDateItem:
            return m_setClock ? QStringLiteral("计算机时间") : QStringLiteral("日期");
        case kTimeItem:
            return m_setClock ? QStringLiteral("计算机时间") : QStringLiteral("时间");
        case kCycleItem:
            return QStringLiteral("循显时间");
        case kHoldItem:
            return QStringLiteral("停显时间");
        case kAutoDayItem:
            return QStringLiteral("自动抄表日");
        case kStartItem:
            return QStringLiteral("有功起始读数");
        case kSegmentItem:
            return QStringLiteral("日时段");
        case kPasswordItem:
            return QStringLiteral("密码");
        case kNewNumberItem:
            return QStringLiteral("（修改）通信地址");
        default:
            return {};
    }
}

Bytes CZheJiang::writeData(int item) const {
    // The clock is read on every call, though only the date and time items use it.
    const QDateTime now = g_comm->clock().nowUtc();
    switch (item) {
        case kFirstBlockItem: {
            // Only rates 1 to 4 of month 0 are sent; the total field is left out.
            const QString rates[] = {m_energy[0][1], m_energy[0][2], m_energy[0][3],
                                     m_energy[0][4]};
            return BlockEnergyBytes(rates);
        }
        case kDateItem:
            // With 校对时钟 checked, the computer clock replaces whatever date was typed.
            return m_setClock ? BeijingDateBytes(now)
                              : PairsLowFirst(PadRight(m_fields[kDate], 8), 4);
        case kTimeItem:
            return m_setClock ? BeijingTimeBytes(now)
                              : PairsLowFirst(PadRight(m_fields[kTime], 6), 3);
        case kCycleItem:
            // A display time is sent as a single byte.
            return {NumberToBcd(m_cycleTime)};
        case kHoldItem:
            return {NumberToBcd(m_holdTime)};
        case kAutoDayItem:
            return PairsLowFirst(PadRight(m_fields[kAutoDay], 4), 2);
        case kStartItem:
            return EnergyBytes(m_fields[kStartReading]);
        case kSegmentItem: {
            int segments = 0;
            return DaySegmentBytes(m_segments, segments);
        }
        case kPasswordItem:
            return EightDigitPasswordBlock(m_newPassword);
        case kNewNumberItem:
            return AddressBytes(PadLeft(m_newNumber, kAddressLength));
        default:
            return {};
    }
}

void CZheJiang::writePass() {
    // The refusal comes before the confirmation question, so nothing is asked when the pass cannot
    // run.
    if (refuseUnreadDisplayTimes()) return;
    // One question before the pass; it names the address when every meter would take it.
    WriteGuard guard;
    if (!guard.confirmWrite(m_header, QStringLiteral("现在准备写数据，确定吗？"))) return;
    const CycleSettings settings = CycleSettings::read();
    int total = 0;
    // Counts only items that are checked and have a write name, matching the loop's skip rule.
    for (int i = 0; i < kItemCount; ++i)
        if (m_items[static_cast<std::size_t>(i)] && !itemWriteName(i).isEmpty()) ++total;
    screen::PassProgress progress(total);
    int done = 0;
    for (int i = 0; i < kItemCount && !StopRequested(); ++i) {
        const QString name = itemWriteName(i);
        if (!m_items[static_cast<std::size_t>(i)] || name.isEmpty()) continue;
        progress.item(done++);
        const Bytes value = writeData(i);
        Bytes data;
        data.reserve(2 + m_passwordBlock.size() + value.size());
        const bool password = i == kPasswordItem;  // 0x0F carries no identifier
        if (!password) {
            // Frame data is the identifier low byte first, then the password block, then the
            // value. Example: cycle time 5 sends 13 C1, the password block, then NumberToBcd(5).
            const std::uint16_t di = kReadItems[i].di;
            data.push_back(static_cast<std::uint8_t>(di & 0xFF));
            data.push_back(static_cast<std::uint8_t>(di >> 8));
        }
        data.insert(data.end(), m_passwordBlock.begin(), m_passwordBlock.end());
        data.insert(data.end(), value.begin(), value.end());
        // Control code 0x0F for the password item, 0x04 for every other item. Each reply goes
        // through handleReply.
        RunCommandCycle(
            BuildRequest(m_header, password ? 0x0F : 0x04, data, settings),
            QStringLiteral("正在设置") + name, [this] { handleReply(); }, settings.successCount,
            settings.failureCount, settings.mlys);
    }
}

void CZheJiang::broadcastClock() {
    if (!g_comm || !ConfirmBroadcastClock()) return;
    // Sent once with SendFrame; no reply is checked and no status is shown.
    g_comm->SendFrame(BroadcastClockFrame(g_comm->clock().nowUtc(), CycleSettings::read()));
}

void CZheJiang::clearEnergy() {
    if (!g_comm) return;
    // The header is rebuilt from the typed number, so clearing targets it even if communicate was
    // never pressed.
    m_header = FillAddressHeader(m_fields[kNumber], m_fill, QLatin1Char('9'));
    WriteGuard guard;
    if (!guard.confirmWrite(m_header, QStringLiteral("将要清除电量数据，确定吗？"))) return;
    // Level byte 00 and the lowest three pairs of the password the writes send.
    Bytes data{0x00};
    // Example: old password "12345678" keeps "345678". A shorter password is first padded on the
    // left to eight characters.
    const Bytes password = ThreeBytePassword(PadLeft(m_oldPassword, kPasswordLength).right(6));
    data.insert(data.end(), password.begin(), password.end());
    // If the send fails, nothing is shown and no reply is checked.
    if (!g_comm->SendFrame(BuildRequest(m_header, 0x09, data, CycleSettings::read()))) return;
    ShowStatusText(QStringLiteral("正在清零！"));
    handleReply();
}

void CZheJiang::setMeterNumber() {
    if (!g_comm) return;
    // The new number goes out at the broadcast address rather than at the typed number.
    const Bytes header = BroadcastHeader();
    // Every meter on the line takes the new number: the user agrees first.
    WriteGuard guard;
    if (!guard.allow(header)) return;
    const CycleSettings settings = CycleSettings::read();
    RunCommandCycle(
        BuildRequest(header, 0x0A, AddressBytes(PadLeft(m_fields[kNumber], kAddressLength)),
                     settings),
        QStringLiteral("正在设置表号！"), [this] { handleReply(); }, settings.successCount,
        settings.failureCount, 0);
    showFields();
}

screen::Screen* CZheJiang::openEvents() {
    // Built the same way as in communicate. m_header is also updated, so header() reports it.
    m_header = FillAddressHeader(m_fields[kNumber], m_fill, QLatin1Char('9'));
    m_events.setHeader(m_header);
    return &m_events;
}

void CZheJiang::handleReply() {
    const Bytes frame = g_comm->CheckReply();
    if (!frame.empty()) applyReply(frame);
    showFields();
}

void CZheJiang::applyReply(const Bytes& frame) {
    // Frames shorter than ten bytes are ignored. Byte 8 selects the outcome shown.
    if (frame.size() < 10) return;
    switch (frame[8]) {
        case 0x81:
            // Cleared on each read reply, so a clock comparison only shows with the reply that
            // produced it.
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
        case 0x8F:
            // After a successful password change, the new password becomes the old one, which the
            // next communicate turns into the password block.
            m_oldPassword = m_newPassword;
            ShowStatusText(QStringLiteral("修改密码成功"));
            break;
        default:
            // Any other byte 8 value goes to ShowStandardOutcome.
            ShowStandardOutcome(frame);
            break;
    }
}

void CZheJiang::decode(std::uint16_t di, const Bytes& data) {
    if (const auto f = TextFieldOf(di)) {
        for (const TextItem& item : kTextItems) {
            if (item.di != di) continue;
            const std::optional<QString> text = RenderPattern(item.pattern, data);
            // A reply that does not render leaves the field as clearItemFields left it.
            if (!text) return;
            m_fields[*f] = *text;
        }
        // A comparison text is built only when 比较时钟 is checked. applyReply shows it after decode
        // returns.
        if (g_comm && m_compareClock && di == kDateDi)
            m_comparison = DateComparison(m_fields[kDate], g_comm->clock().nowUtc());
        if (g_comm && m_compareClock && di == kTimeDi)
            m_comparison = TimeComparison(m_fields[kTime], g_comm->clock().nowUtc());
        return;
    }
    if (di == kCycleDi || di == kHoldDi) {
        // Empty data or a negative DisplayTimeValue keeps the 99 and the unread flag.
        const int value = data.empty() ? -1 : DisplayTimeValue(data[0]);
        if (value < 0) return;
        (di == kCycleDi ? m_cycleTime : m_holdTime) = value;
        (di == kCycleDi ? m_cycleTimeUnread : m_holdTimeUnread) = false;
        return;
    }
    if (di == kSegmentDi) {
        DecodeDaySegments(data, m_segments);
        return;
    }
    // Energy registers 9m1c and blocks 9m1F of the three months.
    for (int m = 0; m < kMonths; ++m) {
        // base is 0x9010, 0x9410 and 0x9810 for months 0, 1 and 2.
        const auto base = static_cast<std::uint16_t>(0x9010 + m * kMonthStep);
        // Example: 0x9412 lies in month 1 at column 2. It is rendered with column 0's pattern from
        // the first four data bytes.
        if (di >= base && di < base + kEnergies) {
            if (const auto text = RenderPattern(kEnergyPattern[0], data))
                energy(m, di - base) = *text;
            return;
        }
        // Blocks 0x901F, 0x941F and 0x981F. Replies under 20 bytes are ignored, and a column that
        // fails to render is left empty.
        if (di == base + 0x0F) {
            if (static_cast<int>(data.size()) < 4 * kEnergies) return;
            for (int col = 0; col < kEnergies; ++col)
                energy(m, col) = RenderPattern(kEnergyPattern[col], data).value_or(QString());
            return;
        }
    }
}

}  // namespace quarvel
