/*
 * Turns raw frame bytes into one readable DL/T 645 line and keeps a run's entries in a bounded
 * deque. add, addCut and addNote each append, drop the oldest entries past the limit, then emit
 * trimmed (only if some went) before added. filtered, textLine and csvLine are the read side: they
 * format each entry when asked, from its stored bytes and stored decoding.
 */
#include "TrafficHistory.h"

namespace screenqt {

namespace {

constexpr std::uint8_t kStart = 0x68;
constexpr std::uint8_t kEnd = 0x16;
constexpr std::uint8_t kPreamble = 0xFE;
constexpr std::uint8_t kOffset = 0x33;
constexpr std::size_t kHeader = 10;  // 68, six address bytes, 68, control, length

// Takes at most count bytes from index from, never past the end, each less minus modulo 256, as
// upper-case hex pairs; with minus 0x33, byte 0x43 shows as "10".
QString hexBytes(const platform::Bytes& bytes, std::size_t from, std::size_t count,
                 std::uint8_t minus = 0) {
    QStringList parts;
    for (std::size_t i = from; i < from + count && i < bytes.size(); ++i)
        parts << QStringLiteral("%1")
                     .arg(static_cast<std::uint8_t>(bytes[i] - minus), 2, 16, QLatin1Char('0'))
                     .toUpper();
    return parts.join(QLatin1Char(' '));
}

// Only the low five bits choose the name, so 0x81 names a read; an unknown code shows its hex,
// e.g. 0x0D gives "功能码0D".
QString functionName(std::uint8_t code) {
    switch (code & 0x1F) {
        case 0x01:
            return QStringLiteral("读数据");
        case 0x02:
            return QStringLiteral("读后续数据");
        case 0x03:
            return QStringLiteral("重读数据");
        case 0x04:
            return QStringLiteral("写数据");
        case 0x08:
            return QStringLiteral("广播校时");
        case 0x0A:
            return QStringLiteral("写设备地址");
        case 0x0C:
            return QStringLiteral("更改通信速率");
        case 0x0F:
            return QStringLiteral("修改密码");
        case 0x10:
            return QStringLiteral("最大需量清零");
        default:
            return QStringLiteral("功能码%1").arg(code & 0x1F, 2, 16, QLatin1Char('0')).toUpper();
    }
}

// The control code in words: the function, and for a reply whether it is normal,
// abnormal, or followed by more frames.
QString controlText(std::uint8_t control, const FunctionNamer& namer) {
    // A screen's own name wins; the built-in table is used when there is no namer or it returns
    // empty.
    QString text = namer ? namer(static_cast<std::uint8_t>(control & 0x1F)) : QString();
    if (text.isEmpty()) text = functionName(control);
    // Bit 0x80 marks a reply, 0x40 an abnormal one, 0x20 more frames to come: 0xC1 reads
    // "读数据异常应答(C1)", 0xA1 "读数据应答(有后续帧)(A1)".
    if (control & 0x80) {
        text += (control & 0x40) ? QStringLiteral("异常应答") : QStringLiteral("应答");
        if (control & 0x20) text += QStringLiteral("(有后续帧)");
    }
    return text + QStringLiteral("(%1)").arg(control, 2, 16, QLatin1Char('0')).toUpper();
}

bool hasIdentifier(std::uint8_t control) {
    const std::uint8_t function = control & 0x1F;
    // Read, follow-up read and write carry an identifier; an abnormal reply carries
    // the error word instead.
    return !(control & 0x40) && (function == 0x01 || function == 0x02 || function == 0x04);
}

}  // namespace

QString decodeDlt645(const platform::Bytes& frame, const ItemNamer& itemName,
                     const FunctionNamer& functionNamer) {
    std::size_t at = 0;
    while (at < frame.size() && frame[at] == kPreamble) ++at;
    if (at >= frame.size()) return QStringLiteral("无帧");
    if (frame[at] != kStart) return QStringLiteral("非DL/T 645帧");
    // All ten header bytes must be present before at+7 to at+9 are read.
    if (frame.size() - at < kHeader) return QStringLiteral("帧不完整");
    if (frame[at + 7] != kStart) return QStringLiteral("非DL/T 645帧");
    const std::uint8_t control = frame[at + 8];
    const std::size_t length = frame[at + 9];
    const std::size_t data = at + kHeader;
    QStringList parts{controlText(control, functionNamer)};
    QString address;
    // The address is stored lowest byte first, so bytes 01 02 03 04 05 06 print as "060504030201".
    for (int i = 6; i >= 1; --i)
        address += QStringLiteral("%1").arg(frame[at + i], 2, 16, QLatin1Char('0')).toUpper();
    parts << QStringLiteral("地址 %1").arg(address);
    // The frame must also hold length data bytes, the checksum and the end byte, or the line stops
    // after the address.
    if (frame.size() < data + length + 2) {
        parts << QStringLiteral("帧不完整");
        return parts.join(QStringLiteral("  "));
    }
    std::size_t first = data;
    if (hasIdentifier(control) && length >= 2) {
        // Two bytes, low first, each less 0x33: data bytes 43 C3 give identifier 9010.
        const quint16 id = static_cast<quint16>(((frame[data + 1] - kOffset) & 0xFF) << 8 |
                                                ((frame[data] - kOffset) & 0xFF));
        QString idText = QStringLiteral("标识 %1").arg(id, 4, 16, QLatin1Char('0')).toUpper();
        const QString name = itemName ? itemName(id) : QString();
        if (!name.isEmpty()) idText += QLatin1Char(' ') + name;
        parts << idText;
        first = data + 2;
    } else if ((control & 0x40) && length >= 1) {
        parts << QStringLiteral("错误字 %1").arg(hexBytes(frame, data, 1, kOffset));
        first = data + 1;
    }
    if (first < data + length)
        parts << QStringLiteral("数据 %1").arg(
            hexBytes(frame, first, data + length - first, kOffset));
    // The checksum is the low byte of the sum of every byte from the first 68 to the last data
    // byte; preamble bytes are not counted.
    std::uint8_t sum = 0;
    for (std::size_t i = at; i < data + length; ++i)
        sum = static_cast<std::uint8_t>(sum + frame[i]);
    parts << (sum == frame[data + length] ? QStringLiteral("校验和正确")
                                          : QStringLiteral("校验和错误"));
    if (frame[data + length + 1] != kEnd) parts << QStringLiteral("结束符错误");
    return parts.join(QStringLiteral("  "));
}

TrafficHistory::TrafficHistory(QObject* parent) : QObject(parent) {}

// Decoding happens once, on arrival, with the namers set at that moment; changing a namer later
// leaves older entries as they were.
void TrafficHistory::add(const QDateTime& time, bool received, const platform::Bytes& bytes) {
    m_entries.push_back(
        Entry{time, received, bytes, decodeDlt645(bytes, m_namer, m_functionNamer)});
    // trimmed comes before added, so a listener rebuilds from the trimmed deque and then finds the
    // newest entry at its back.
    const bool dropped = static_cast<int>(m_entries.size()) > m_limit;
    while (static_cast<int>(m_entries.size()) > m_limit) m_entries.pop_front();
    if (dropped) emit trimmed();
    emit added();
}

void TrafficHistory::addCut(const QDateTime& time, const platform::Bytes& written,
                            std::size_t frameSize) {
    // A cut request is stored as sent, and its bytes never go through decodeDlt645.
    m_entries.push_back(Entry{time, false, written, cutText(written.size(), frameSize)});
    const bool dropped = static_cast<int>(m_entries.size()) > m_limit;
    while (static_cast<int>(m_entries.size()) > m_limit) m_entries.pop_front();
    if (dropped) emit trimmed();
    emit added();
}

void TrafficHistory::addNote(const QDateTime& time, const QString& text) {
    Entry entry{time, false, {}, text};
    entry.note = true;
    m_entries.push_back(std::move(entry));
    const bool dropped = static_cast<int>(m_entries.size()) > m_limit;
    while (static_cast<int>(m_entries.size()) > m_limit) m_entries.pop_front();
    if (dropped) emit trimmed();
    emit added();
}

QString TrafficHistory::cutText(std::size_t written, std::size_t frameSize) {
    return QStringLiteral("已停止，请求未发完（%1/%2 字节）").arg(written).arg(frameSize);
}

void TrafficHistory::clear() {
    m_entries.clear();
    // trimmed is emitted even when the history was already empty.
    emit trimmed();
}

void TrafficHistory::setLimit(int limit) {
    // Values below 1 become 1; trimmed is emitted only when entries were actually dropped.
    m_limit = std::max(limit, 1);
    if (static_cast<int>(m_entries.size()) <= m_limit) return;
    while (static_cast<int>(m_entries.size()) > m_limit) m_entries.pop_front();
    emit trimmed();
}

std::vector<const TrafficHistory::Entry*> TrafficHistory::filtered(Direction direction,
                                                                   const QString& text) const {
    std::vector<const Entry*> shown;
    for (const Entry& entry : m_entries) {
        // Notes pass every direction, but the text filter still applies to their line.
        if (!entry.note && direction == Direction::Sent && entry.received) continue;
        if (!entry.note && direction == Direction::Received && !entry.received) continue;
        if (!text.isEmpty() && !textLine(entry).contains(text, Qt::CaseInsensitive)) continue;
        shown.push_back(&entry);
    }
    return shown;
}

QString TrafficHistory::textLine(const Entry& entry) {
    if (entry.note)
        return QStringLiteral("%1  端口  %2")
            .arg(entry.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")), entry.decoded);
    return QStringLiteral("%1  %2  %3  %4")
        .arg(entry.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
             entry.received ? QStringLiteral("接收") : QStringLiteral("发送"),
             hexBytes(entry.bytes, 0, entry.bytes.size()), entry.decoded);
}

QString TrafficHistory::csvHeader() {
    return QStringLiteral("时间,方向,字节,解码");
}

QString TrafficHistory::csvLine(const Entry& entry) {
    // A field is quoted only if it holds a comma, quote or newline, with inner quotes doubled: a"b
    // becomes "a""b".
    auto quoted = [](QString field) {
        if (!field.contains(QLatin1Char(',')) && !field.contains(QLatin1Char('"')) &&
            !field.contains(QLatin1Char('\n')))
            return field;
        return QLatin1Char('"') + field.replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
               QLatin1Char('"');
    };
    return QStringList{quoted(entry.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))),
                       entry.received ? QStringLiteral("接收") : QStringLiteral("发送"),
                       quoted(hexBytes(entry.bytes, 0, entry.bytes.size())), quoted(entry.decoded)}
        .join(QLatin1Char(','));
}

}  // namespace screenqt
