/*
 * Drives the Changsha meter test screen. It lays out a tick box and value field for each item of
 * kItems. On the communicate button it runs a read pass or a write pass over the ticked items,
 * sending one frame per request through RunCommandCycle and decoding each reply back into the
 * fields. Every pass first rebuilds the address header and password block from the typed fields,
 * and the child screens receive the same values through handOver. Replies go from handleReply to
 * handleFrame, which picks the case by control byte, and reads reach decodeRead. decodeRead maps
 * the data identifier to its fields and also fills the decimal credit and the error-word
 * indicators.
 */
#include "Changsha.h"

#include <cstdint>
#include <utility>

#include "ChangshaCommon.h"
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

const QString kSelectAll = QStringLiteral("全  选");
const QString kClearAll = QStringLiteral("全  清");
const QString kWritePrompt = QStringLiteral("现在准备写数据，确定吗？");

// handleFrame handles the replies to these codes with bit 7 set: 0x81, 0x8D and 0x8F.
constexpr std::uint8_t kRead = 0x01;
constexpr std::uint8_t kWrite = 0x04;
constexpr std::uint8_t kWriteAddress = 0x0A;
constexpr std::uint8_t kReadAddress = 0x0D;
constexpr std::uint8_t kChangePassword = 0x0F;
// Twelve hexadecimal digits make the six address bytes.
constexpr int kAddressLength = 12;

// The error-word indicators: caption at start, and the text a set bit shows.
const char* const kIndicatorCaptions[CChangsha::kIndicatorCount] = {
    "内卡", "继电器", "时钟", "负荷", "外部电池", "内部电池", "剩余电费", "时区时段"};
// The array index is the bit number in the error word, so bit 0 lights the first indicator.
const char* const kIndicatorTexts[CChangsha::kIndicatorCount] = {
    "内卡故障",   "继电器故障", "时钟故障",   "负荷超限",
    "外部电池坏", "内部电池坏", "剩余电费<0", "时区时段错"};

// Texts of n reply bytes, most significant first.
const char* const kBytePatterns[] = {"",         "B0",         "B1B0",        "B2B1B0",
                                     "B3B2B1B0", "B4B3B2B1B0", "B5B4B3B2B1B0"};
// Field f of a block shows data bytes 4f+3 down to 4f, four bytes per field.
const char* const kBlockPatterns[5] = {"B3B2B1B0", "B7B6B5B4", "B11B10B9B8", "B15B14B13B12",
                                       "B19B18B17B16"};

// Fields the user never types into: they show what the meter holds.
bool DisplayOnly(int id) {
    // controls() makes these fields read-only; every other field accepts hexadecimal digits only.
    return id == kTotalCharge || (id >= kPhaseStart && id < kDate) || id == kPowerDownCount ||
           id == kLastPowerDown || id == kProgramCount || id == kLastProgram || id == kErrorWord ||
           id == kClockSetCount || id == kLastClockSet || id == kCoverCount || id == kLastCover ||
           id == kCreditDecimal;
}

// Character limits of the fields; 0 for none.
int FieldLimit(int id) {
    switch (id) {
        case kAddress:
        case kAreaNumber:
        case kMeterNumber:
        case kUserNumber:
            return 12;
        case kPassword:
        case kNewPassword:
        case kBatteryTime:
        case kCredit:
        case kTotalCharge:
        case kDate:
        case kLastCover:
        case kLastProgram:
        case kLastPowerDown:
        case kLastClockSet:
            return 8;
        case kTime:
            return 6;
        case kProgramCount:
        case kPowerDownCount:
        case kClockSetCount:
            return 4;
        case kDisplayItems:
        case kOverPowerCount:
        case kErrorWord:
        case kRunStatus:
            return 2;
        default:
            break;
    }
    // The range checks come after the switch: five energy fields, six phase fields, three phase
    // counts and ten display codes.
    if (id >= kEnergyTotal && id < kEnergyTotal + 5) return 8;
    if (id >= kPhaseStart && id < kPhaseStart + 6) return 8;
    if (id >= kPhaseCount && id < kPhaseCount + 3) return 4;
    if (id >= kDisplayCode && id < kDisplayCode + 10) return 6;
    return 0;
}

}  // namespace

// The address starts as twelve zeros, and each indicator shows its caption until an error word is
// read.
CChangsha::CChangsha() : m_selectAllCaption(kSelectAll) {
    field(kAddress) = QStringLiteral("000000000000");
    field(kAllowedOverPower) = QStringLiteral("1");
    field(kPulseConstant) = QStringLiteral("200");
    for (int i = 0; i < kIndicatorCount; ++i)
        m_indicatorText[static_cast<std::size_t>(i)] = Utf8(kIndicatorCaptions[i]);
}

QString CChangsha::title() const {
    return QStringLiteral("长沙澄岭表通信规约测试");
}

std::vector<Control> CChangsha::controls() {
    std::vector<Control> c;
    // One control for each bound value and a few more: building the table moves none.
    c.reserve(m_items.size() + m_fields.size() + m_indicatorText.size() + 16);
    auto makeField = [this](int id, const QString& caption, const QString& group, int row,
                            int column) {
        Control f = screen::text(caption, &field(id), FieldLimit(id), group, row, column);
        // Password fields replace the text control with a secret one, limited to 8 characters.
        if (id == kPassword || id == kNewPassword)
            f = screen::secret(caption, &field(id), 8, group, row, column);
        if (DisplayOnly(id))
            f.readOnly = true;
        else
            f.fieldClass = screen::FieldClass::HexDigits;
        return f;
    };
    // A tick box and the field beside it, named after the box with 值 behind.
    // A tick box and the field beside it, named after the box with 值 behind; the
    // items of no named group sit in the group the layout gives them.
    auto boxAndField = [&](int item, int row, int column, const QString& layoutGroup = {}) {
        const ItemDef& def = kItems[item];
        // An empty group in kItems means the group the layout passes in is used.
        const QString group = *def.group ? screen::tableText(def.group) : layoutGroup;
        const QString box = screen::tableText(def.box);
        c.push_back(
            screen::check(box, &m_items[static_cast<std::size_t>(item)], group, row, column));
        // 块抄 fills the five energy fields; the display code table has ten of its own.
        if (item == kBlockItem || item == kDisplayCodeItem) return;
        Control f = makeField(def.field, box + QStringLiteral("值"), group, row, column + 1);
        f.captionShown = false;
        if (def.field == kPowerLimit) f.unit = QStringLiteral("*0.01");
        if (def.field == kCreditLimit1 || def.field == kCreditLimit2)
            f.unit = QStringLiteral("*0.0001");
        c.push_back(std::move(f));
    };

    // Identity, clock and settings, one item to a row below the password.
    c.push_back(makeField(kPassword, QStringLiteral("密码"), {}, 0, 1));
    int row = 1;
    // The numbers are indices into kItems. Rows count up in list order, so the list is the order
    // on screen.
    for (const int item : {0, 4, 46, 2, 38, 7, 3, 20, 44, 47, 26}) boxAndField(item, row++, 0);

    const QString credit = QStringLiteral("电费");
    row = 0;
    for (const int item : {43, 5, 31, 32, 39, 1, 37, 6}) {
        boxAndField(item, row++, 0, credit);
        // Row has already moved past item 43. The decimal field takes the next row in column 1,
        // and the items after it move down one row.
        if (item == 43)  // the credit in decimal, beside "16进制"
            c.push_back(makeField(kCreditDecimal, QStringLiteral("16进制"), credit, row++, 1));
    }

    const QString records = QStringLiteral("次数及时间");
    row = 0;
    for (const int item : {21, 22, 23, 24, 33, 34, 35, 36}) boxAndField(item, row++, 0, records);

    const QString codes = QStringLiteral("循显代码表");
    boxAndField(kDisplayCodeItem, 0, 0, codes);
    boxAndField(41, 1, 0, codes);
    boxAndField(42, 2, 0, codes);
    // Ten code fields, two to a row from row 3: k = 0 and 1 share row 3, and k = 9 lands on row 7,
    // column 1.
    for (int k = 0; k < 10; ++k)
        c.push_back(makeField(kDisplayCode + k, QString::number(k + 1), codes, 3 + k / 2, k % 2));

    const QString errorWord = QStringLiteral("电表错误字");
    for (int i = 0; i < kIndicatorCount; ++i)
        c.push_back(screen::indicator(
            screen::tableText(kIndicatorCaptions[i]), &m_indicatorLit[static_cast<std::size_t>(i)],
            &m_indicatorText[static_cast<std::size_t>(i)], errorWord, i / 2, i % 2));

    const QString energy = QStringLiteral("电量抄读");
    Control month;
    month.caption = QStringLiteral("月份");
    month.group = energy;
    month.kind = screen::ControlKind::List;
    // The chosen month index is kept in m_month, which opening() brings back into range.
    month.number = &m_month;
    month.captionShown = false;
    month.row = 0;
    month.column = 0;
    for (const char* name : kMonthNames) month.choices << screen::tableText(name);
    c.push_back(month);
    boxAndField(kBlockItem, 1, 0);
    boxAndField(kTotalItem, 2, 0);
    for (int r = 0; r < 4; ++r) boxAndField(kFirstRateItem + r, 3 + r, 0);

    for (int item = 8; item <= 19; ++item) boxAndField(item, (item - 8) % 3, 0);

    // Choice 0 is read and choice 1 is write, as communicate() tests.
    Control direction =
        screen::radio(QStringLiteral("方向"), {QStringLiteral("读"), QStringLiteral("写")},
                      &m_direction, QStringLiteral("操作"));
    direction.captionShown = false;
    c.push_back(direction);
    return c;
}

std::vector<Button> CChangsha::buttons() {
    Button run = screen::meterButton(
        QStringLiteral("通　信"), [this] { communicate(); }, true);
    Button select;
    select.caption = kSelectAll;
    // The button caption follows m_selectAllCaption, which selectAll() switches between its two
    // texts.
    select.liveCaption = &m_selectAllCaption;
    select.talksToMeter = false;
    select.handler = [this] { selectAll(); };
    return {run, select,
            screen::childButton(QStringLiteral("时区时段费率"), [this] { return openShiduan(); }),
            screen::childButton(QStringLiteral("事件扩展"), [this] { return openEvents(); }),
            screen::closeButton(QStringLiteral("退　出"))};
}

QString CChangsha::itemName(std::uint16_t identifier) const {
    for (const ItemDef& item : kItems)
        if (item.di != 0 && identifier >= item.di && identifier < item.di + std::max(item.requests, 1))
            return QString::fromUtf8(item.box);
    return {};
}

void CChangsha::opening() {
    m_selectAllCaption = kSelectAll;
    // Brings back a month and direction that the list and the radio can show.
    if (m_month < 0 || m_month >= kMonthCount) m_month = 0;
    if (m_direction != 0 && m_direction != 1) m_direction = 0;
    showFields();
}

void CChangsha::communicate() {
    if (m_direction == 1)
        writePass();
    else
        readPass();
}

void CChangsha::buildHeaderAndPassword() {
    // Runs at the start of each pass and before a child screen opens, so edits to the address or
    // password fields take effect there.
    m_header = AddressHeader(field(kAddress));
    m_passwordBlock = EightDigitPasswordBlock(field(kPassword));
}

void CChangsha::runRead(const Bytes& frame, const QString& name, const CycleSettings& settings) {
    RunCommandCycle(
        frame, kReading + name, [this] { handleReply(); }, settings.successCount,
        settings.failureCount, settings.mlys);
}

void CChangsha::readItem(int index, const CycleSettings& settings) {
    const ItemDef& item = kItems[index];
    if (index == kAddressItem) {
        // Sent to the broadcast address; the meter answers with its own address,
        // to which the rest of the pass then goes. No answer keeps the typed one.
        const QString typed = field(kAddress);
        // Clearing the field lets the check after the cycle tell whether a 0x8D reply wrote a new
        // address.
        field(kAddress).clear();
        // Twelve 9s make a header of six 0x99 bytes, the broadcast address.
        runRead(BuildRequest(BuildAddressHeader(QStringLiteral("999999999999")), kReadAddress, {},
                             settings),
                Utf8(item.readName), settings);
        if (field(kAddress).isEmpty()) field(kAddress) = typed;
        // The header is rebuilt, so the later items of this pass go to the address found.
        m_header = AddressHeader(field(kAddress));
        return;
    }
    std::uint16_t di = item.di;
    QString name = Utf8(item.readName);
    // An identifier of 0 in kItems marks energy read by month; MonthIdentifiers supplies the real
    // one.
    if (di == 0) {  // energy by the month chosen
        const MonthItems month = MonthIdentifiers(m_month);
        if (index == kBlockItem) {
            di = month.block;
            name = Utf8(month.blockName);
        } else if (index == kTotalItem) {
            di = month.total;
            name = Utf8(month.totalName);
        } else {
            di = month.rates[index - kFirstRateItem];
            name = Utf8(month.rateNames[index - kFirstRateItem]);
        }
        // A month without this identifier sends nothing; readPass already filters such items out.
        if (di == 0) return;
    }
    // The block item fills five fields from one request; every other item clears one field per
    // request.
    const int fields = index == kBlockItem ? 5 : item.requests;
    for (int f = 0; f < fields; ++f) field(item.field + f).clear();
    // The decimal credit is cleared too, so a failed read leaves no old value beside an empty
    // credit.
    if (item.field == kCredit) field(kCreditDecimal).clear();
    // Request r asks for identifier di + r, and the loop stops early when a stop is requested.
    for (int r = 0; r < item.requests && !StopRequested(); ++r)
        runRead(BuildRequest(m_header, kRead, IdentifierBytes(static_cast<std::uint16_t>(di + r)),
                             settings),
                name, settings);
}

void CChangsha::readPass() {
    if (!g_comm) return;
    const CycleSettings settings = CycleSettings::read();
    buildHeaderAndPassword();
    // The items the pass asks for: ticked, readable, and the month's energy only where
    // the month chosen has an identifier for it.
    const MonthItems month = MonthIdentifiers(m_month);
    // Items with no read name never go, and monthly energy goes only when the chosen month has an
    // identifier for it.
    const auto sends = [&](int i) {
        if (!m_items[static_cast<std::size_t>(i)] || !kItems[i].readName) return false;
        if (i == kAddressItem || kItems[i].di != 0) return true;
        if (i == kBlockItem) return month.block != 0;
        if (i == kTotalItem) return month.total != 0;
        return month.rates[i - kFirstRateItem] != 0;
    };
    screen::runPickedItems(kItemCount, sends, StopRequested,
                           [&](int i) { readItem(i, settings); });
    showFields();
}

bool CChangsha::runStatusValid() const {
    bool ok = false;
    // Only the decimal values 0, 1 and 2 pass; empty or non-numeric text fails.
    const int value = m_fields[kRunStatus].trimmed().toInt(&ok, 10);
    return ok && value >= 0 && value <= 2;
}

Bytes CChangsha::writeValue(int index, int request) const {
    const ItemDef& item = kItems[index];
    const QString& text = m_fields[static_cast<std::size_t>(item.field + request)];
    // Each byte takes two characters, so a 4-byte item pads its text to 8. The item chooses right
    // or left padding.
    const int width = item.bytes * 2;
    return PairsLowFirst(item.padRight ? PadRight(text, width) : PadLeft(text, width), item.bytes);
}

void CChangsha::writePass() {
    if (!g_comm) return;
    const CycleSettings settings = CycleSettings::read();
    buildHeaderAndPassword();
    // The one value the pass refuses is checked before anything is sent.
    if (m_items[kRunStatusItem] && !runStatusValid()) {
        g_comm->host().message(QStringLiteral("运行状态字只能为0,1，2"));
        return;
    }
    WriteGuard guard;
    // One question covers the whole pass. A broadcast or wildcard header adds the address warning
    // to it.
    if (!guard.confirmWrite(m_header, kWritePrompt)) return;
    const auto run = [&](const Bytes& frame, const char* name) {
        RunCommandCycle(
            frame, kSetting + Utf8(name), [this] { handleReply(); }, settings.successCount,
            settings.failureCount, settings.mlys);
    };
    // Counts with the same filter as the loop below, so the progress total matches the items run.
    int total = 0;
    for (int i = 0; i < kItemCount; ++i)
        if (m_items[static_cast<std::size_t>(i)] && kItems[i].writeName) ++total;
    screen::PassProgress progress(total);
    int done = 0;
    for (int i = 0; i < kItemCount && !StopRequested(); ++i) {
        const ItemDef& item = kItems[i];
        if (!m_items[static_cast<std::size_t>(i)] || !item.writeName) continue;
        progress.item(done++);
        if (i == kAddressItem) {
            // The address write reaches every meter by its nature; it carries no password.
            const QString address = PadLeft(field(kAddress), kAddressLength, QLatin1Char('0'));
            run(BuildRequest(BuildAddressHeader(QStringLiteral("999999999999")), kWriteAddress,
                             AddressBytes(address), settings),
                item.writeName);
            continue;
        }
        if (i == kPasswordItem) {
            // The data is the current password block followed by the new password's block.
            Bytes data = m_passwordBlock;
            const Bytes fresh = EightDigitPasswordBlock(field(kNewPassword));
            data.insert(data.end(), fresh.begin(), fresh.end());
            run(BuildRequest(m_header, kChangePassword, data, settings), item.writeName);
            continue;
        }
        for (int r = 0; r < item.requests && !StopRequested(); ++r) {
            // Each request's data is identifier di + r, then the password block, then the value of
            // field item.field + r.
            Bytes data = IdentifierBytes(static_cast<std::uint16_t>(item.di + r));
            data.insert(data.end(), m_passwordBlock.begin(), m_passwordBlock.end());
            const Bytes value = writeValue(i, r);
            data.insert(data.end(), value.begin(), value.end());
            run(BuildRequest(m_header, kWrite, data, settings), item.writeName);
        }
    }
    showFields();
}

void CChangsha::selectAll() {
    const bool select = m_selectAllCaption == kSelectAll;
    for (int i = 0; i < kItemCount; ++i) {
        // Address, password, monthly total and rate, and run status items are never ticked by
        // select-all.
        const bool excluded = i == kAddressItem || i == kPasswordItem || i == kTotalItem ||
                              (i >= kFirstRateItem && i < kFirstRateItem + 4) ||
                              i == kRunStatusItem;
        // Selecting leaves the excluded boxes as they are; clearing clears every box.
        if (!select || !excluded) m_items[static_cast<std::size_t>(i)] = select;
    }
    m_selectAllCaption = select ? kClearAll : kSelectAll;
    showFields();
}

CChangshaShiduan* CChangsha::openShiduan() {
    buildHeaderAndPassword();
    // The child screen receives the header and password built from the current fields.
    m_shiduan.handOver(m_header, m_passwordBlock);
    return &m_shiduan;
}

CChangshashijiankuozhang* CChangsha::openEvents() {
    buildHeaderAndPassword();
    m_events.handOver(m_header);
    return &m_events;
}

void CChangsha::handleReply() {
    const Bytes frame = g_comm->CheckReply();
    // An empty frame is skipped, but the fields are redrawn either way.
    if (!frame.empty()) handleFrame(frame);
    showFields();
}

void CChangsha::handleFrame(const Bytes& frame) {
    // Bytes up to index 9, the length byte, must exist before the control byte is read.
    if (frame.size() < 10) return;
    const std::size_t length = frame[9];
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
        case 0x8D: {
            // The address reply carries six data bytes, at indices 10 to 15.
            if (length < 6 || frame.size() < 16) {
                ReportShortReply();
                return;
            }
            Bytes address;
            for (std::size_t i = 10; i < 16; ++i)
                address.push_back(static_cast<std::uint8_t>(frame[i] - 0x33));
            field(kAddress) = AddressText(address);
            ShowStatusText(QStringLiteral("抄读表地址成功！"));
            return;
        }
        case 0x8F:
            // The meter took the new password, so the password field follows it for later passes.
            field(kPassword) = field(kNewPassword);
            ShowStatusText(QStringLiteral("修改密码成功"));
            return;
        default:
            ShowSharedOutcome(frame);
            return;
    }
}

void CChangsha::decodeRead(std::uint16_t di, const Bytes& data) {
    const std::optional<ReadTarget> target = FindReadTarget(di);
    if (!target) {  // shown nowhere (C117 among them)
        ShowStatusText(ReadConfirmationText({}));
        return;
    }
    std::array<LayoutField, 5> parts{};
    // Several fields each take a four-byte block. A single field uses the pattern of its byte
    // count, so 3 bytes give "B2B1B0".
    for (int f = 0; f < target->count; ++f)
        parts[static_cast<std::size_t>(f)] = {
            target->field + f,
            target->count > 1 ? kBlockPatterns[f] : kBytePatterns[target->bytes]};
    const Layout layout(parts.data(), static_cast<std::size_t>(target->count));
    // The layout function ignores the identifier and returns the target's layout. The setter drops
    // ids outside the field table.
    const DecodeResult result = DecodeByIdentifier(
        di, data, [layout](std::uint16_t) { return layout; },
        [this](int id, const QString& text) {
            if (id >= 0 && id < kFieldCount) field(id) = text;
        });
    if (result != DecodeResult::Filled) {
        ReportShortReply();
        return;
    }
    if (target->field == kCredit) {
        std::uint32_t value = 0;
        // data[0] is the least significant byte. Bytes 10 27 00 00, after the offset is removed,
        // give 0x2710 = 10000.
        for (int b = 3; b >= 0; --b)
            value =
                value << 8 | static_cast<std::uint8_t>(data[static_cast<std::size_t>(b)] - 0x33);
        // Read as signed 32 bits, so FF FF FF FF shows as -1.
        field(kCreditDecimal) = QString::number(static_cast<std::int32_t>(value));
    }
    if (target->field == kErrorWord) {
        // Bit i of the word lights indicator i and shows its text; a clear bit empties that text.
        const auto word = static_cast<std::uint8_t>(data[0] - 0x33);
        for (int bit = 0; bit < kIndicatorCount; ++bit) {
            const bool set = (word >> bit) & 1;
            m_indicatorLit[static_cast<std::size_t>(bit)] = set;
            m_indicatorText[static_cast<std::size_t>(bit)] =
                set ? Utf8(kIndicatorTexts[bit]) : QString();
        }
    }
    ShowStatusText(ReadConfirmationText({}));
}

}  // namespace quarvel
