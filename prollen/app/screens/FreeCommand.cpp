/*
 * Turns hexadecimal text into command bytes, appends checksum bytes, and sends a typed frame. The
 * multi-line control edits m_command directly. The 求累加和 and 求异或和 buttons parse it through
 * commandBytes(), which tells the user when it is refused, then combine the bytes and append the
 * result as text. 发送命令 parses the same text and sends the bytes as one frame, and a reply is read
 * only when the send returned nonzero.
 */
#include "FreeCommand.h"

#include "common/platform/UserHost.h"
#include "common/screen/Controls.h"
#include "prollen/link/ProllenComm.h"

namespace prollen {

namespace {

constexpr int kCommandLines = 6;

// Only upper-case hexadecimal digits count, so "0a" is refused; AppendCommandByte writes upper
// case so that its output parses again.
int digit(QChar c) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) return c.unicode() - '0';
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F')) return c.unicode() - 'A' + 10;
    return -1;
}

// Blanks and line ends behind the last byte carry nothing.
QString withoutTrailingBlanks(const QString& text) {
    int end = static_cast<int>(text.size());
    while (end > 0 && text[end - 1].isSpace()) --end;
    return text.left(end);
}

}  // namespace

std::optional<platform::Bytes> CommandBytes(const QString& text) {
    const QString typed = withoutTrailingBlanks(text);
    // A character behind the last separator starts a byte that has no second digit.
    if (typed.size() % 3 == 1) return std::nullopt;
    platform::Bytes bytes;
    // Each byte takes three characters, two digits and a separator, and the last byte has no
    // separator. For example, "68 01" has 5 characters, and (5+1)/3 gives 2 bytes.
    for (int i = 0; i < (static_cast<int>(typed.size()) + 1) / 3; ++i) {
        const int high = digit(typed[3 * i]);
        const int low = digit(typed[3 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        // For example, "C3" gives 12*16+3 = 195.
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
        // A digit or letter in a separator's place is a byte typed without one
        // ("680199"); read as a separator it would send other bytes than typed.
        if (3 * i + 2 < typed.size() && typed[3 * i + 2].isLetterOrNumber()) return std::nullopt;
    }
    return bytes;
}

QString AppendCommandByte(const QString& text, std::uint8_t byte) {
    QString typed = withoutTrailingBlanks(text);
    // A length of 2 modulo 3 means the text ends in a digit pair, so a separator is needed first.
    // For example, "68 01" plus the sum 0x69 becomes "68 01 69 ".
    if (typed.size() % 3 == 2) typed += QLatin1Char(' ');
    // The byte is zero-padded to two hexadecimal digits, so 0x05 becomes "05", and it is
    // upper-cased so that digit() accepts it.
    return typed + QStringLiteral("%1 ").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
}

std::uint8_t CommandSum(const platform::Bytes& bytes) {
    std::uint8_t sum = 0;
    // The cast wraps the sum modulo 256; for example, 0xF0 + 0x20 gives 0x10.
    for (const std::uint8_t b : bytes) sum = static_cast<std::uint8_t>(sum + b);
    return sum;
}

std::uint8_t CommandXor(const platform::Bytes& bytes) {
    std::uint8_t x = 0;
    for (const std::uint8_t b : bytes) x ^= b;
    return x;
}

CFreeCommand::CFreeCommand(CProllenComm& comm) : m_comm(comm) {}

QString CFreeCommand::title() const {
    return QStringLiteral("任意通讯命令");
}

std::vector<screen::Control> CFreeCommand::controls() {
    return {screen::multiLine(QStringLiteral("通信命令"), &m_command, kCommandLines, false)};
}

std::vector<screen::Button> CFreeCommand::buttons() {
    screen::Button close = screen::closeButton(QStringLiteral("退出"));
    close.takesValues = false;
    return {screen::valueButton(QStringLiteral("求累加和"), [this] { appendSum(); }),
            screen::valueButton(QStringLiteral("求异或和"), [this] { appendXor(); }),
            screen::meterButton(
                QStringLiteral("发送命令"), [this] { send(); }, true),
            close};
}

void CFreeCommand::opening() {
    // Each opening starts from an empty command, so nothing typed earlier is kept.
    m_command.clear();
    showFields();
}

std::optional<platform::Bytes> CFreeCommand::commandBytes() {
    auto bytes = CommandBytes(m_command);
    if (!bytes)
        m_comm.host().message(QStringLiteral("命令中有非法字符!"), QStringLiteral("系统提示"),
                              platform::MessageIcon::None);
    return bytes;
}

// CommandSum and CommandXor share this path: parse, or refuse with the message; combine; append;
// refresh the fields.
void CFreeCommand::append(std::uint8_t (*combine)(const platform::Bytes&)) {
    const auto bytes = commandBytes();
    if (!bytes) return;
    // The checksum covers every byte typed so far, including a checksum appended earlier.
    m_command = AppendCommandByte(m_command, combine(*bytes));
    showFields();
}

void CFreeCommand::appendSum() {
    append(CommandSum);
}

void CFreeCommand::appendXor() {
    append(CommandXor);
}

void CFreeCommand::send() {
    const auto bytes = commandBytes();
    // An empty command is not sent; it passes CommandBytes but has no bytes.
    if (!bytes || bytes->empty()) return;
    // A reply is read only after a frame went out.
    if (m_comm.SendFrame(*bytes, static_cast<int>(bytes->size())) == 0) return;
    // The reply is shown as its traffic line only.
    platform::Bytes reply;
    m_comm.ReceiveVariable(reply);
}

}  // namespace prollen
