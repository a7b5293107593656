/*
 * Reads and writes a meter's nameplate record, identified by kNameplate. Opening sets the class,
 * wiring and type lists to fixed choices, then loads maker, date and model from the settings store
 * when a link exists. 抄读 sends a read request (control 0x01) for the identifier. 设置 first checks
 * the model text and asks for confirmation, then sends control 0x04 with WriteItemData built from
 * m_password2 and writtenBytes(). Both run through RunCommandCycle, whose reply callback
 * handleReply shows the outcome and passes the accepted frame to decodeReply, which fills every
 * field from the 60-byte record.
 */
#include "AnHuiTiaoXingMa.h"

#include "AnHuiCommon.h"
#include "AnHuiReadScreen.h"
#include "common/platform/SettingsStore.h"
#include "common/platform/UserHost.h"
#include "common/screen/Controls.h"
#include "common/screen/Fields.h"
#include "quarvel/link/CommandCycle.h"
#include "quarvel/link/Communication.h"
#include "quarvel/link/MeterCodec.h"
#include "quarvel/link/WriteGuard.h"

namespace quarvel {

using platform::Bytes;
using screen::Button;
using screen::Control;

namespace {

// The read request sends this identifier low byte first as {0x06, 0xD4}, and decodeReply accepts
// only replies that carry it.
constexpr std::uint16_t kNameplate = 0xD406;

// List order matters because FirstContained takes the first entry the text contains. For a reply
// of "0.5S", index 1 matches before "0.5" at index 2 is tried; with those two entries swapped,
// "0.5S" would be read as "0.5".
const QStringList kActiveClasses = {QStringLiteral("0.2S"), QStringLiteral("0.5S"),
                                    QStringLiteral("0.5"), QStringLiteral("1.0"),
                                    QStringLiteral("2.0")};
const QStringList kReactiveClasses = {QStringLiteral("0.5"), QStringLiteral("1.0"),
                                      QStringLiteral("2.0"), QStringLiteral("3.0")};
const QStringList kWirings = {QStringLiteral("1P2W"), QStringLiteral("3P3W"),
                              QStringLiteral("3P4W")};
const QStringList kMeterTypes = {QStringLiteral("YWGDFL"), QStringLiteral("DGN"),
                                 QStringLiteral("DFL")};
// Each default is an index into its list, so reordering a list silently changes the default
// choice.
constexpr int kActiveDefault = 3;    // 1.0
constexpr int kReactiveDefault = 2;  // 2.0
constexpr int kWiringDefault = 2;    // 3P4W
constexpr int kTypeDefault = 0;      // YWGDFL

// The characters of reply bytes from `last` down to `first` (offset removed).
// Bytes that are not printable ASCII are never shown as they stand: NUL is
// dropped (unused space), any other is shown as "?".
QString ReplyChars(const Bytes& data, int first, int last) {
    QString text;
    for (int i = last; i >= first; --i) {
        // Reply bytes carry an offset of 0x33, and the uint8_t subtraction wraps. For example,
        // 0x74 gives 0x41. The caller must supply at least last + 1 bytes; decodeReply checks the
        // 60-byte size first.
        const auto byte = static_cast<std::uint8_t>(data[static_cast<std::size_t>(i)] - 0x33);
        if (byte == 0) continue;
        text += byte >= 0x20 && byte < 0x7F ? QChar(byte) : QLatin1Char('?');
    }
    return text;
}

// The characters of a text from the last to the first, as single bytes (a
// character beyond ASCII is sent as "?").
void AppendReversed(Bytes& out, const QString& text) {
    // Walking the text backwards puts its last character first, the order the record stores. The
    // offset is not added here.
    for (auto it = text.crbegin(); it != text.crend(); ++it) {
        const char16_t c = it->unicode();
        out.push_back(c < 0x80 ? static_cast<std::uint8_t>(c) : static_cast<std::uint8_t>('?'));
    }
}

// The first entry the text contains, in list order; -1 for none.
int FirstContained(const QString& text, const QStringList& entries) {
    // Uses contains rather than equality, so a reply text with padding or extra characters still
    // selects its entry.
    for (int i = 0; i < entries.size(); ++i)
        if (text.contains(entries[i])) return i;
    return -1;
}

QString EntryText(const QStringList& entries, int index) {
    // An index outside the list yields an empty text instead of reading past the list.
    return index >= 0 && index < entries.size() ? entries[index] : QString();
}

Control List(const QString& caption, const QStringList& choices, int* value, int row, int column) {
    Control c;
    c.caption = caption;
    c.kind = screen::ControlKind::List;
    c.number = value;
    c.choices = choices;
    c.row = row;
    c.column = column;
    return c;
}

}  // namespace

CAnHuiTiaoXingMa::CAnHuiTiaoXingMa() = default;

QString CAnHuiTiaoXingMa::title() const {
    return QStringLiteral("产品条形码");
}

// 电表型号 goes on the line as single bytes: only printable ASCII can be sent.
Control CAnHuiTiaoXingMa::modelField() {
    // controls() and writeData's check both use this control, so the limits shown and the limits
    // enforced before sending stay the same: 10 characters, upper case, ASCII only.
    Control c = screen::text(QStringLiteral("电表型号"), &m_model, 10, {}, 1, 0);
    c.fieldClass = screen::FieldClass::Upper;
    c.asciiOnly = true;
    return c;
}

std::vector<Control> CAnHuiTiaoXingMa::controls() {
    auto field = [](const QString& caption, QString* value, int maxLength,
                    screen::FieldClass fieldClass, int row, int column) {
        Control c = screen::text(caption, value, maxLength, {}, row, column);
        c.fieldClass = fieldClass;
        return c;
    };
    using screen::FieldClass;
    return {
        field(QStringLiteral("厂家名称"), &m_maker, 16, FieldClass::Upper, 0, 0),
        field(QStringLiteral("生产日期"), &m_date, 8, FieldClass::Digits, 0, 1),
        modelField(),
        field(QStringLiteral("出厂编号"), &m_serial, 8, FieldClass::Any, 1, 1),
        field(QStringLiteral("标定电流"), &m_ratedCurrent, 4, FieldClass::Any, 2, 0),
        field(QStringLiteral("最大电流"), &m_maxCurrent, 4, FieldClass::Any, 2, 1),
        field(QStringLiteral("电压规格"), &m_voltage, 4, FieldClass::Any, 3, 0),
        field(QStringLiteral("制造方式"), &m_makeCode, 2, FieldClass::Any, 3, 1),
        List(QStringLiteral("有功精度等级"), kActiveClasses, &m_activeClass, 4, 0),
        List(QStringLiteral("无功精度等级"), kReactiveClasses, &m_reactiveClass, 4, 1),
        List(QStringLiteral("电能表的相线"), kWirings, &m_wiring, 5, 0),
        List(QStringLiteral("电表类型"), kMeterTypes, &m_meterType, 5, 1),
    };
}

std::vector<Button> CAnHuiTiaoXingMa::buttons() {
    return {screen::meterButton(QStringLiteral("抄  读"), [this] { readData(); }),
            screen::meterButton(QStringLiteral("设  置"), [this] { writeData(); }),
            screen::closeButton(QStringLiteral("退  出"))};
}

// The fixed defaults are set first so they remain when there is no link. Serial, currents, voltage
// and make code keep their earlier values.
void CAnHuiTiaoXingMa::opening() {
    m_activeClass = kActiveDefault;
    m_reactiveClass = kReactiveDefault;
    m_wiring = kWiringDefault;
    m_meterType = kTypeDefault;
    m_maker = kMakerNameDefault;
    m_date = kProductionDateDefault;
    m_model = kMeterModelDefault;
    if (g_comm) {
        platform::SettingsStore& store = g_comm->settings();
        m_maker = store.readText(kSection, kMakerNameKey, kMakerNameDefault);
        m_date = store.readText(kSection, kProductionDateKey, kProductionDateDefault);
        m_model = store.readText(kSection, kMeterModelKey, kMeterModelDefault);
    }
    showFields();
}

// The layout is date 4 bytes, model 10, serial 4, three 2-byte values, then three 4-character
// texts: 4+10+4+6+12 = 36, which is kWrittenBytes and covers record bytes 16 to 51. Maker, make
// code and meter type are never written. Position lists such as {6, 4, 2, 0} name digit pairs from
// the text's end to its start, so the least significant pair goes first.
Bytes CAnHuiTiaoXingMa::writtenBytes() const {
    Bytes out;
    auto append = [&out](const Bytes& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); };
    append(PairBytes(PadLeft(m_date, 8), {6, 4, 2, 0}));
    // left(10) keeps the sent length at 10 even when the text is longer than the padding width.
    AppendReversed(out, PadLeft(m_model, 10).left(10));
    append(PairBytes(PadLeft(m_serial, 8), {6, 4, 2, 0}));
    for (const QString* value : {&m_ratedCurrent, &m_maxCurrent, &m_voltage})
        append(PairBytes(PadLeft(*value, 4), {2, 0}));
    AppendReversed(out, PadLeft(EntryText(kActiveClasses, m_activeClass), 4).left(4));
    AppendReversed(out, PadLeft(EntryText(kReactiveClasses, m_reactiveClass), 4).left(4));
    AppendReversed(out, PadLeft(EntryText(kWirings, m_wiring), 4).left(4));
    return out;
}

void CAnHuiTiaoXingMa::readData() {
    if (!g_comm) return;
    const CycleSettings settings = CycleSettings::read();
    const Bytes header = BuildAddressHeader(PadAddressRight(m_address));
    RunCommandCycle(
        BuildRequest(header, 0x01, {0x06, 0xD4}, settings), QStringLiteral("正在抄读产品条形码"),
        [this] { handleReply(); }, settings.successCount, settings.failureCount, settings.mlys);
    showFields();
}

void CAnHuiTiaoXingMa::writeData() {
    if (!g_comm) return;
    const CycleSettings settings = CycleSettings::read();
    const Bytes header = BuildAddressHeader(PadAddressRight(m_address));
    // A stored model may hold anything: what cannot be sent is refused before sending.
    QString refusal;
    // The model may have come from the settings store at opening, so it is checked here as entered
    // text. A refusal is shown and nothing is sent.
    if (!screen::checkFieldText(modelField(), m_model, false, refusal)) {
        g_comm->host().message(refusal, {}, platform::MessageIcon::Warning);
        return;
    }
    WriteGuard guard;
    // Declining returns before any data is built or sent.
    if (!guard.confirmWrite(header, QStringLiteral("现在准备写数据，确定吗？"))) return;
    const Bytes data = anhui::WriteItemData(kNameplate, m_password2, writtenBytes());
    RunCommandCycle(
        BuildRequest(header, 0x04, data, settings), QStringLiteral("正在设置"),
        [this] { handleReply(); }, settings.successCount, settings.failureCount, settings.mlys);
    showFields();
}

void CAnHuiTiaoXingMa::handleReply() {
    // An empty frame means no reply was accepted. The fields are still redrawn.
    const Bytes frame = g_comm->CheckReply();
    if (!frame.empty()) {
        ShowStandardOutcome(frame);
        decodeReply(frame);
    }
    showFields();
}

void CAnHuiTiaoXingMa::decodeReply(const Bytes& frame) {
    const std::optional<ReadReply> reply = ParseReadReply(frame);
    // Replies that are not a read of D406, such as a write acknowledgement, leave the fields as
    // they are.
    if (!reply || reply->di != kNameplate) return;
    const Bytes& data = reply->data;
    // The highest offset decoded is 59, so anything under 60 bytes would read past the data.
    if (data.size() < static_cast<std::size_t>(kRecordBytes)) {
        // A short record is an error: the fields keep what they showed.
        ShowStatusText(
            anhui::ShortReplyText(kNameplate, kRecordBytes, static_cast<int>(data.size())));
        return;
    }
    // Record map: maker bytes 0–15, date 16–19, model 20–29, serial 30–33, the two currents 34–37,
    // voltage 38–39, classes 40–47, wiring 48–51, make code 52–53, meter type 54–59. A digit field
    // that fails to decode becomes empty.
    m_maker = ReplyChars(data, 0, 15);
    m_date = ReplyDigits(data, 16, 4).value_or(QString());
    m_model = ReplyChars(data, 20, 29);
    m_serial = ReplyDigits(data, 30, 4).value_or(QString());
    m_ratedCurrent = ReplyDigits(data, 34, 2).value_or(QString());
    m_maxCurrent = ReplyDigits(data, 36, 2).value_or(QString());
    m_voltage = ReplyDigits(data, 38, 2).value_or(QString());

    // An active class that matches none of the five keeps the current choice.
    const int active = FirstContained(ReplyChars(data, 40, 43), kActiveClasses);
    if (active >= 0) m_activeClass = active;
    // Reactive class, wiring and meter type fall back to index 0 when nothing matches, unlike the
    // active class above.
    m_reactiveClass = std::max(0, FirstContained(ReplyChars(data, 44, 47), kReactiveClasses));
    // The wiring text as the meter holds it is shown in a message box on every
    // read, then chosen by its list entry; one that matches none is also named in
    // the status bar.
    const QString wiringText = ReplyChars(data, 48, 51);
    if (g_comm) g_comm->host().message(wiringText, title(), platform::MessageIcon::Information);
    const int wiring = FirstContained(wiringText, kWirings);
    m_wiring = std::max(0, wiring);
    m_makeCode = ReplyChars(data, 52, 53);
    m_meterType = std::max(0, FirstContained(ReplyChars(data, 54, 59), kMeterTypes));
    if (wiring < 0)
        ShowStatusText(QStringLiteral("电能表的相线“%1”不是1P2W、3P3W、3P4W之一").arg(wiringText));
}

}  // namespace quarvel
