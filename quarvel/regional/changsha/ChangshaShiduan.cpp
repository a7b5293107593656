/*
 * Reads and writes the meter's tariff schedule one item at a time. Each kItems row ties a tick box
 * to a data identifier, status names, a value field, a byte count and an exactness check.
 * controls() binds boxes, fields, the day-table list, the rate choice and the read/write direction
 * to members. communicate() runs readPass or writePass; they send one command cycle per ticked
 * item (ten for the day table), and each reply flows through handleReply, handleFrame and
 * decodeRead back into m_fields. Writes use the header and password block from handOver, and a
 * rate-change answer can store the new rate and re-open the port.
 */
#include "ChangshaShiduan.h"

#include <utility>

#include "ChangshaCommon.h"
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
using namespace changsha;

namespace {

// Command bytes placed in request frames; kRateAnswer is the command byte handleFrame matches at
// frame[8] to route a reply to rateChangeAnswered.
constexpr std::uint8_t kRead = 0x01;
constexpr std::uint8_t kWrite = 0x04;
constexpr std::uint8_t kChangeRate = 0x0C;
constexpr std::uint8_t kRateAnswer = 0x8C;
constexpr std::uint8_t kDenied = 0xFF;  // first data byte of a refusal, as on the line

// The prices item is the only identifier carrying several fields: readPass clears six fields for
// it, writeValue joins six values and decodeRead splits the reply six ways.
constexpr std::uint16_t kPrices = 0xC21A;
// Row of the day-table item in kItems; it has no identifier of its own, its ten periods are
// addressed through PeriodIdentifier with the chosen table.
constexpr int kDayTableItem = 4;
constexpr int kSettlementItem = 2;
constexpr int kModeWordItem = 20;
constexpr int kPriceBytes = 4;
// Hex digits of mode word 1: its seven bytes at two digits each, matching the item's 7-byte width.
constexpr int kModeWordLength = 14;

// Fallbacks for the mode-word shortcut read in modeWordEdited when the settings hold nothing:
// typing the trigger into the mode-word field replaces it with the value.
const QString kDefaultShortcut = QStringLiteral("QZV");
const QString kDefaultShortcutValue = QStringLiteral("005C27E0B94A13");

// Selects the length check checkWrites applies before any frame is sent; None items are padded
// without a check.
enum class Exact { None, Settlement, Zone, ModeWord };

// One row of kItems; the row index is the item index shared by m_items, the tick boxes and both
// passes. field is the first value field (prices use six from there, the rate item has -1 and no
// field) and bytes the written value's length.
struct ItemDef {
    const char* box;  // caption of the tick box ("" for the zones: their number)
    std::uint16_t di;
    const char* readName;   // null: not read
    const char* writeName;  // null: named by the day table
    int field;
    int bytes;
    Exact exact;
};

// clang-format off
const ItemDef kItems[CChangshaShiduan::kItemCount] = {
    {"六费率数据", kPrices, "六个费率数据", "6个费率数据", CChangshaShiduan::kPrice, 24, Exact::None},
    {"费率数", 0xC313, "费率数", "费率数", CChangshaShiduan::kTariffCount, 1, Exact::None},
    {"结算时间", 0xC117, "结算日期", "结算时间", CChangshaShiduan::kSettlement, 3, Exact::Settlement},
    {"年时区数", 0xC310, "年时区数", "年时区数", CChangshaShiduan::kZoneCount, 1, Exact::None},
    {"日时段表数据", 0, "日时段表数据", nullptr, CChangshaShiduan::kPeriod, 3, Exact::None},
    {"日时段表数", 0xC311, "时段表数", "日时段表数", CChangshaShiduan::kTableCount, 1, Exact::None},
    {"日时段数", 0xC312, "时段数", "日时段数", CChangshaShiduan::kPeriodCount, 1, Exact::None},
    {"1", 0xC321, "时区表1", "时区表1", CChangshaShiduan::kZone + 0, 3, Exact::Zone},
    {"10", 0xC32A, "时区表10", "时区表10", CChangshaShiduan::kZone + 9, 3, Exact::Zone},
    {"11", 0xC32B, "时区表11", "时区表11", CChangshaShiduan::kZone + 10, 3, Exact::Zone},
    {"12", 0xC32C, "时区表12", "时区表12", CChangshaShiduan::kZone + 11, 3, Exact::Zone},
    {"2", 0xC322, "时区表2", "时区表2", CChangshaShiduan::kZone + 1, 3, Exact::Zone},
    {"3", 0xC323, "时区表3", "时区表3", CChangshaShiduan::kZone + 2, 3, Exact::Zone},
    {"4", 0xC324, "时区表4", "时区表4", CChangshaShiduan::kZone + 3, 3, Exact::Zone},
    {"5", 0xC325, "时区表5", "时区表5", CChangshaShiduan::kZone + 4, 3, Exact::Zone},
    {"6", 0xC326, "时区表6", "时区表6", CChangshaShiduan::kZone + 5, 3, Exact::Zone},
    {"7", 0xC327, "时区表7", "时区表7", CChangshaShiduan::kZone + 6, 3, Exact::Zone},
    {"8", 0xC328, "时区表8", "时区表8", CChangshaShiduan::kZone + 7, 3, Exact::Zone},
    {"9", 0xC329, "时区表9", "时区表9", CChangshaShiduan::kZone + 8, 3, Exact::Zone},
    {"更改485波特率", 0, nullptr, "更改485波特率", -1, 1, Exact::None},
    {"计量方式字1", 0xC023, "计量方式字1", "计量方式字1", CChangshaShiduan::kModeWord, 7, Exact::ModeWord},
    {"显示小数位数", 0xC115, "显示电能小数位数", "显示小数位数", CChangshaShiduan::kDecimals, 1, Exact::None},
};
// clang-format on

const char* const kBytePatterns[] = {"",         "B0",         "B1B0",         "B2B1B0",
                                     "B3B2B1B0", "B4B3B2B1B0", "B5B4B3B2B1B0", "B6B5B4B3B2B1B0"};
// Position of each 4-byte price inside the 24-byte reply, one layout per price field in
// decodeRead.
const char* const kPricePatterns[6] = {"B3B2B1B0",     "B7B6B5B4",     "B11B10B9B8",
                                       "B15B14B13B12", "B19B18B17B16", "B23B22B21B20"};

// DI of period k (1..10) of day table s (0..7): C331 .. C3AA.
std::uint16_t PeriodIdentifier(int table, int period) {
    // Example: table 0, period 1 gives 0xC300 + 3 * 16 + 1 = 0xC331; decodeRead undoes this by
    // reading the middle and low nibbles.
    return static_cast<std::uint16_t>(0xC300 + (table + 3) * 16 + period);
}

// Maximum characters a field accepts, two hex digits per written byte: 8 for a 4-byte price, 6 for
// a 3-byte zone, period or settlement time, 2 for the one-byte counts and decimals.
int FieldLimit(int id) {
    if (id == CChangshaShiduan::kSettlement) return 6;
    if (id >= CChangshaShiduan::kPrice && id < CChangshaShiduan::kZone) return 8;
    if (id >= CChangshaShiduan::kZone && id < CChangshaShiduan::kModeWord) return 6;
    if (id == CChangshaShiduan::kModeWord) return kModeWordLength;
    return 2;
}

// An empty text passes; callers check the length themselves.
bool IsHexText(const QString& text) {
    for (const QChar c : text)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
              (c >= QLatin1Char('A') && c <= QLatin1Char('F')) ||
              (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    return true;
}

}  // namespace

// Starts from a header and password block built by AddressHeader and EightDigitPasswordBlock from
// an empty string; handOver replaces both.
CChangshaShiduan::CChangshaShiduan()
    : m_header(AddressHeader(QString())), m_passwordBlock(EightDigitPasswordBlock(QString())) {}

QString CChangshaShiduan::title() const {
    return QStringLiteral("长沙表时区时段部分通信测试");
}

QString CChangshaShiduan::escapeButton() const {
    return QStringLiteral("退  出");
}

std::vector<Control> CChangshaShiduan::controls() {
    std::vector<Control> c;
    // One control for each bound value and a few more: building the table moves none.
    c.reserve(m_items.size() + m_fields.size() + 16);
    auto makeField = [this](int id, const QString& caption, const QString& group, int row,
                            int column) {
        // The width comes from FieldLimit by field id, so each price, zone or period gets its own
        // limit.
        Control f = screen::text(caption, &field(id), FieldLimit(id), group, row, column);
        // The mode word takes its shortcut letters too; the write checks its digits.
        f.fieldClass = id == kModeWord ? screen::FieldClass::Upper : screen::FieldClass::HexDigits;
        return f;
    };
    auto box = [this](int item, const QString& group, int row, int column) {
        return screen::check(screen::tableText(kItems[item].box),
                             &m_items[static_cast<std::size_t>(item)], group, row, column);
    };
    // Puts the tick box in column and its value field, captioned from the box, in column + 1; only
    // the mode-word field reacts to edits.
    auto boxAndField = [&](int item, const QString& group, int row, int column) {
        c.push_back(box(item, group, row, column));
        Control f = makeField(kItems[item].field,
                              screen::tableText(kItems[item].box) + QStringLiteral("值"), group,
                              row, column + 1);
        f.captionShown = false;
        if (kItems[item].field == kModeWord) f.edited = [this] { modeWordEdited(); };
        c.push_back(std::move(f));
    };

    // Counts, settlement time, mode word and decimals, two to a row.
    const int general[] = {2, 1, 3, 5, 6, 21, 20};
    // Each pair takes two columns, so the seven items take rows 0 to 3 at column 0 or 2: i = 5
    // lands in row 2, column 2.
    for (int i = 0; i < 7; ++i) boxAndField(general[i], {}, i / 2, (i % 2) * 2);

    const QString prices = QStringLiteral("六费率数据");
    c.push_back(box(0, prices, 0, 0));
    Control scale;
    scale.caption = QStringLiteral("(*0.0001)");
    scale.kind = screen::ControlKind::Label;
    scale.group = prices;
    scale.row = 0;
    scale.column = 1;
    c.push_back(scale);
    // Prices 1 to 6 sit in three rows of two below the box and the scale label.
    for (int p = 0; p < 6; ++p)
        c.push_back(makeField(kPrice + p, QString::number(p + 1), prices, 1 + p / 2, p % 2));

    const QString zones = QStringLiteral("时区表数据");
    for (int z = 0; z < 12; ++z) {
        // Items 7-18 hold zones 1, 10, 11, 12, 2 .. 9; shown in zone order.
        const int item = z == 0 ? 7 : (z >= 9 ? 8 + (z - 9) : 11 + (z - 1));
        // Example: z = 9 (zone 10) takes item 8, z = 1 (zone 2) takes item 11; three zones to a
        // row.
        boxAndField(item, zones, z / 3, (z % 3) * 2);
    }

    const QString tables = QStringLiteral("日时段表数据");
    c.push_back(box(kDayTableItem, tables, 0, 0));
    Control list;
    list.caption = QStringLiteral("日时段表");
    list.group = tables;
    list.kind = screen::ControlKind::List;
    // The list index picks which day table the ten period fields stand for in both passes; passes
    // only send it when it lies in 0..7.
    list.number = &m_dayTable;
    list.captionShown = false;
    list.row = 0;
    list.column = 1;
    for (int s = 0; s < kDayTables; ++s)
        list.choices << QStringLiteral("第%1日时段表数据").arg(s + 1);
    c.push_back(list);
    for (int k = 0; k < 10; ++k)
        c.push_back(makeField(kPeriod + k, QString::number(k + 1), tables, 1 + k / 2, k % 2));

    const QString rate = QStringLiteral("波特率");
    c.push_back(box(kRateItem, rate, 0, 0));
    QStringList rates;
    for (const int r : kRates) rates << QString::number(r);
    // m_rate stores an index into kRates, not the rate; writePass looks the rate up there.
    Control choice = screen::radio(QStringLiteral("速率"), rates, &m_rate, rate, 1, 0);
    choice.captionShown = false;
    choice.perRow = 3;
    c.push_back(choice);
    // m_permanent adds 1 to the rate code; m_reopen lets rateChangeAnswered store the new rate and
    // re-open the port.
    c.push_back(screen::check(QStringLiteral("永远"), &m_permanent, rate, 2, 0));
    c.push_back(
        screen::check(QStringLiteral("更改成功后自动重新初始化串口"), &m_reopen, rate, 3, 0));

    // m_direction 0 reads and 1 writes; communicate picks the pass from it.
    Control direction =
        screen::radio(QStringLiteral("方向"), {QStringLiteral("读"), QStringLiteral("写")},
                      &m_direction, QStringLiteral("操作"));
    direction.captionShown = false;
    c.push_back(direction);
    return c;
}

std::vector<Button> CChangshaShiduan::buttons() {
    // These buttons only change ticks, so they are marked as not talking to the meter.
    auto valuesOnly = [](const QString& caption, std::function<void()> handler) {
        Button b;
        b.caption = caption;
        b.talksToMeter = false;
        b.handler = std::move(handler);
        return b;
    };
    return {valuesOnly(QStringLiteral("全选"), [this] { tickAll(true); }),
            valuesOnly(QStringLiteral("全清"), [this] { tickAll(false); }),
            screen::meterButton(
                QStringLiteral("通信"), [this] { communicate(); }, true),
            screen::closeButton(QStringLiteral("退  出"))};
}

// Each opening goes back to day table 1 and rate 1200; a direction outside 0 and 1 falls back to
// read, while ticks and values stay.
void CChangshaShiduan::opening() {
    m_dayTable = 0;
    m_rate = 2;
    if (m_direction != 0 && m_direction != 1) m_direction = 0;
    showFields();
}

void CChangshaShiduan::handOver(const Bytes& header, const Bytes& passwordBlock) {
    m_header = header;
    m_passwordBlock = passwordBlock;
}

// Any rate the switch does not list, 1200 included, gives 0x00. Example: 9600 permanent gives 0x40
// | 0x01 = 0x41.
std::uint8_t CChangshaShiduan::RateCode(int rate, bool permanent) {
    std::uint8_t code = 0x00;
    switch (rate) {
        case 300:
            code = 0x02;
            break;
        case 600:
            code = 0x04;
            break;
        case 2400:
            code = 0x10;
            break;
        case 4800:
            code = 0x20;
            break;
        case 9600:
            code = 0x40;
            break;
        default:  // 1200
            break;
    }
    return static_cast<std::uint8_t>(code | (permanent ? 0x01 : 0x00));
}

// The rate item is skipped so select-all never queues a baud-rate change.
void CChangshaShiduan::tickAll(bool ticked) {
    for (int i = 0; i < kItemCount; ++i)
        if (i != kRateItem) m_items[static_cast<std::size_t>(i)] = ticked;
    showFields();
}

void CChangshaShiduan::communicate() {
    if (m_direction == 1)
        writePass();
    else
        readPass();
}

void CChangshaShiduan::readPass() {
    // Without a link nothing is sent and the fields keep their values.
    if (!g_comm) return;
    // Settings are read once so every cycle in the pass uses the same counts.
    const CycleSettings settings = CycleSettings::read();
    const auto run = [&](std::uint16_t di, const char* name) {
        // Each cycle passes its replies to handleReply, which fills the fields as they arrive.
        RunCommandCycle(
            BuildRequest(m_header, kRead, IdentifierBytes(di), settings), kReading + Utf8(name),
            [this] { handleReply(); }, settings.successCount, settings.failureCount, settings.mlys);
    };
    // The items the pass asks for; the day table only with a table chosen (no table:
    // nothing to read, never the time-zone identifiers).
    const auto sends = [&](int i) {
        // The rate item has no read name, so it is never read even when ticked.
        if (!m_items[static_cast<std::size_t>(i)] || !kItems[i].readName) return false;
        return i != kDayTableItem || (m_dayTable >= 0 && m_dayTable < kDayTables);
    };
    screen::runPickedItems(kItemCount, sends, StopRequested, [&](int i) {
        const ItemDef& item = kItems[i];
        if (i == kDayTableItem) {
            // All ten period fields are cleared before the requests, so a period that gets no
            // answer stays empty; a stop request ends the loop early.
            for (int k = 0; k < 10; ++k) field(kPeriod + k).clear();
            for (int k = 1; k <= 10 && !StopRequested(); ++k)
                run(PeriodIdentifier(m_dayTable, k), item.readName);
            return;
        }
        // Only the prices item spans six fields; every other item clears the one field it names.
        const int fields = item.di == kPrices ? 6 : 1;
        for (int f = 0; f < fields; ++f) field(item.field + f).clear();
        run(item.di, item.readName);
    });
    showFields();
}

bool CChangshaShiduan::checkWrites() {
    // Only ticked items with an exact check are tested; the first failure shows its message and
    // the pass ends.
    for (int i = 0; i < kItemCount; ++i) {
        const ItemDef& item = kItems[i];
        if (!m_items[static_cast<std::size_t>(i)] || item.exact == Exact::None) continue;
        const QString& text = field(item.field);
        QString refusal;
        switch (item.exact) {
            case Exact::Settlement:
                // Settlement and zone values must be exactly six digits (three bytes); shorter
                // text is refused, not padded.
                if (text.size() != 6) refusal = QStringLiteral("请输入正确的结算时间");
                break;
            case Exact::Zone:
                if (text.size() != 6) refusal = QStringLiteral("请输入正确的时区表数据");
                break;
            case Exact::ModeWord:
                // The field's Upper class lets letters outside A-F through, so both length and hex
                // digits are checked here.
                if (text.size() != kModeWordLength || !IsHexText(text))
                    refusal = QStringLiteral("输入的计量方式字1数据不正确");
                break;
            case Exact::None:
                break;
        }
        if (!refusal.isEmpty()) {
            g_comm->host().message(refusal);
            return false;
        }
    }
    return true;
}

// Text is padded on the left to two digits per byte and split into bytes by PairsLowFirst. Prices:
// six fields of 8 digits, 4 bytes each, joined in price order to 24 bytes. Others use their own
// byte count, e.g. a settlement time pads to 6 digits and gives 3 bytes.
Bytes CChangshaShiduan::writeValue(int index) const {
    const ItemDef& item = kItems[index];
    if (item.di == kPrices) {
        Bytes bytes;
        for (int p = 0; p < 6; ++p) {
            const Bytes price =
                PairsLowFirst(PadLeft(m_fields[kPrice + p], 2 * kPriceBytes), kPriceBytes);
            bytes.insert(bytes.end(), price.begin(), price.end());
        }
        return bytes;
    }
    return PairsLowFirst(PadLeft(m_fields[static_cast<std::size_t>(item.field)], item.bytes * 2),
                         item.bytes);
}

void CChangshaShiduan::writePass() {
    if (!g_comm) return;
    const CycleSettings settings = CycleSettings::read();
    // Every ticked item is checked before anything is sent: a refusal half-way
    // would leave the meter with half a schedule.
    if (!checkWrites()) return;
    WriteGuard guard;
    // The user can still cancel here, before any frame has been sent.
    if (!guard.confirmWrite(m_header, QStringLiteral("现在准备写数据，确定吗？"))) return;
    const auto run = [&](const Bytes& frame, const QString& name) {
        RunCommandCycle(
            frame, kSetting + name, [this] { handleReply(); }, settings.successCount,
            settings.failureCount, settings.mlys);
    };
    // Data of a write frame: identifier bytes, then the password block from handOver, then the
    // value.
    const auto data = [this](std::uint16_t di, const Bytes& value) {
        Bytes bytes = IdentifierBytes(di);
        bytes.insert(bytes.end(), m_passwordBlock.begin(), m_passwordBlock.end());
        bytes.insert(bytes.end(), value.begin(), value.end());
        return bytes;
    };
    // The items the pass sends; the day table and the rate only with a choice made.
    const auto sends = [&](int i) {
        if (!m_items[static_cast<std::size_t>(i)]) return false;
        if (i == kDayTableItem) return m_dayTable >= 0 && m_dayTable < kDayTables;
        // The rate item sends only when m_rate is a valid index into the six kRates.
        if (i == kRateItem) return m_rate >= 0 && m_rate < 6;
        return true;
    };
    // The day table counts as one item though it sends ten frames, so progress moves per item.
    int total = 0;
    for (int i = 0; i < kItemCount; ++i)
        if (sends(i)) ++total;
    screen::PassProgress progress(total);
    int done = 0;
    for (int i = 0; i < kItemCount && !StopRequested(); ++i) {
        const ItemDef& item = kItems[i];
        if (!sends(i)) continue;
        progress.item(done++);
        if (i == kDayTableItem) {
            const QString name = QStringLiteral("第%1日时段表数据").arg(m_dayTable + 1);
            for (int k = 1; k <= 10 && !StopRequested(); ++k) {
                // Period k is taken from field kPeriod + k - 1, padded to six digits and sent as
                // three bytes.
                const Bytes value = PairsLowFirst(PadLeft(field(kPeriod + k - 1), 6), 3);
                run(BuildRequest(m_header, kWrite, data(PeriodIdentifier(m_dayTable, k), value),
                                 settings),
                    name);
            }
            continue;
        }
        if (i == kRateItem) {
            // Kept so rateChangeAnswered can store this rate once the meter answers.
            m_sentRate = kRates[m_rate];
            // The rate frame carries only the code, without identifier or password block.
            run(BuildRequest(m_header, kChangeRate, {RateCode(m_sentRate, m_permanent)}, settings),
                Utf8(item.writeName));
            continue;
        }
        run(BuildRequest(m_header, kWrite, data(item.di, writeValue(i)), settings),
            Utf8(item.writeName));
    }
    showFields();
}

void CChangshaShiduan::modeWordEdited() {
    // takeValues runs first so the field holds the text just typed before the comparison.
    takeValues();
    if (!g_comm) return;
    platform::SettingsStore& store = g_comm->settings();
    const QString trigger =
        store.readText(kSection, QStringLiteral("ChangshaModeWordShortcut"), kDefaultShortcut);
    // An empty trigger would match an emptied field: it switches the shortcut off.
    if (trigger.isEmpty() || field(kModeWord).compare(trigger, Qt::CaseInsensitive) != 0) return;
    // The value must pass the field's own check: up to fourteen hexadecimal digits,
    // padded on the left; anything else stored falls back to the default.
    QString value = store
                        .readText(kSection, QStringLiteral("ChangshaModeWordShortcutValue"),
                                  kDefaultShortcutValue)
                        .trimmed()
                        .toUpper();
    // Example: a stored "abc" trims and uppercases to "ABC", passes, and is padded to fourteen
    // characters.
    if (value.isEmpty() || value.size() > kModeWordLength || !IsHexText(value))
        value = kDefaultShortcutValue;
    field(kModeWord) = PadLeft(value, kModeWordLength);
    showFields();
}

void CChangshaShiduan::handleReply() {
    // CheckReply yields an empty frame when no reply was accepted; the fields are redrawn either
    // way.
    const Bytes frame = g_comm->CheckReply();
    if (!frame.empty()) handleFrame(frame);
    showFields();
}

void CChangshaShiduan::handleFrame(const Bytes& frame) {
    // Frames under ten bytes are dropped without a message; byte 8 selects the handling and byte 9
    // holds the data length that rateChangeAnswered checks.
    if (frame.size() < 10) return;
    switch (frame[8]) {
        case 0x81: {
            const std::optional<ReadReply> reply = ParseReadReply(frame);
            if (!reply) {
                ReportShortReply();
                return;
            }
            decodeRead(reply->di, reply->data);
            return;
        }
        case kRateAnswer:
            rateChangeAnswered(frame);
            return;
        default:
            ShowSharedOutcome(frame);
            return;
    }
}

void CChangshaShiduan::rateChangeAnswered(const Bytes& frame) {
    // The verdict is the first data byte: a reply without one says nothing.
    if (frame[9] < 1 || frame.size() < 11) {
        ReportShortReply();
        return;
    }
    if (frame[10] == kDenied) {
        ShowStatusText(QStringLiteral("电表否认更改波特率！"));
        return;
    }
    ShowStatusText(QStringLiteral("更改波特率成功！"));
    // Stops when re-open is off or no rate was sent; m_sentRate is set only by writePass.
    if (!m_reopen || m_sentRate == 0) return;
    platform::SettingsWrites writes(g_comm->settings(), kSection);
    // A failed settings write is reported, but the port is re-opened all the same.
    if (!writes.integer(QStringLiteral("BAUD"), m_sentRate).ok())
        g_comm->host().message(writes.message(), {}, platform::MessageIcon::Stop);
    // As the settings dialog does: the link re-opens the port from the settings.
    const bool opened = g_comm->OpenPort();
    g_comm->host().message(opened ? QStringLiteral("用新波特率初始化串口成功")
                                  : QStringLiteral("用新波特率初始化串口失败"));
}

// Maps the identifier to the fields it fills, then DecodeByIdentifier splits the data by those
// patterns. Zones answer as C32z with z 1..12 and periods as C3tk with t 3..A and k 1..10; e.g.
// 0xC35A has t 5 and k 10, so it fills period 10 whatever table is shown.
void CChangshaShiduan::decodeRead(std::uint16_t di, const Bytes& data) {
    std::array<LayoutField, 6> parts{};
    std::size_t count = 1;
    const int high = di >> 8;
    const int t = (di >> 4) & 0x0F;
    const int low = di & 0x0F;
    if (di == kPrices) {
        for (int p = 0; p < 6; ++p)
            parts[static_cast<std::size_t>(p)] = {kPrice + p, kPricePatterns[p]};
        count = 6;
    } else if (di == 0xC313) {
        parts[0] = {kTariffCount, kBytePatterns[1]};
    } else if (di == 0xC310) {
        parts[0] = {kZoneCount, kBytePatterns[1]};
    } else if (di == 0xC311) {
        parts[0] = {kTableCount, kBytePatterns[1]};
    } else if (di == 0xC312) {
        parts[0] = {kPeriodCount, kBytePatterns[1]};
    } else if (di == 0xC115) {
        parts[0] = {kDecimals, kBytePatterns[1]};
    } else if (di == 0xC117) {
        parts[0] = {kSettlement, kBytePatterns[3]};
    } else if (di == 0xC023) {
        parts[0] = {kModeWord, kBytePatterns[7]};
    } else if (high == 0xC3 && t == 2 && low >= 1 && low <= 12) {
        parts[0] = {kZone + low - 1, kBytePatterns[3]};
    } else if (high == 0xC3 && t >= 3 && t <= 0xA && low >= 1 && low <= 10) {
        // Any day table's period lands in the period field of its number.
        parts[0] = {kPeriod + low - 1, kBytePatterns[3]};
    } else {
        // An identifier this screen does not handle fills nothing but is still confirmed as read.
        ShowStatusText(ReadConfirmationText({}));
        return;
    }
    const Layout layout(parts.data(), count);
    const DecodeResult result = DecodeByIdentifier(
        di, data, [layout](std::uint16_t) { return layout; },
        [this](int id, const QString& text) {
            // Ids outside the field range are dropped.
            if (id >= 0 && id < kFieldCount) field(id) = text;
        });
    // Any result other than Filled, e.g. too little data, is reported as a short reply.
    if (result != DecodeResult::Filled) {
        ReportShortReply();
        return;
    }
    ShowStatusText(ReadConfirmationText({}));
}

}  // namespace quarvel
