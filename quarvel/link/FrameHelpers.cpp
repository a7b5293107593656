#include <QString>

#include "Communication.h"

namespace quarvel {

namespace {

// Value of one hexadecimal digit; any other character counts as 0 so that an
// unchecked address or password field still gives a defined byte.
int HexDigitValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    return 0;
}

}  // namespace

std::uint8_t CCommunication::HexToByte(const QString& text) {
    const QString pair = text.size() == 1 ? QStringLiteral("0") + text : text;
    const int high = pair.size() > 0 ? HexDigitValue(pair.at(0)) : 0;
    const int low = pair.size() > 1 ? HexDigitValue(pair.at(1)) : 0;
    return static_cast<std::uint8_t>(high * 16 + low);
}

Bytes& CCommunication::AppendChecksum(Bytes& frame) {
    std::uint8_t sum = 0;
    for (const std::uint8_t b : frame) sum = static_cast<std::uint8_t>(sum + b);
    frame.push_back(sum);
    return frame;
}

int CCommunication::FindFrameStart(const Bytes& reply) {
    const std::size_t size = reply.size();
    if (size < 10) return -1;
    for (std::size_t i = 0; i < size - 7; ++i)
        if (reply[i] == 0x68 && reply[i + 7] == 0x68) return static_cast<int>(i);
    return -1;
}

bool CCommunication::VerifyChecksum(const Bytes& frame) {
    const std::size_t n = frame.size();
    if (n < 2) return false;
    // With the closing 0x16 the checksum is the byte before it; without, the last byte.
    const std::size_t stored = frame[n - 1] == 0x16 ? n - 2 : n - 1;
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < stored; ++i) sum = static_cast<std::uint8_t>(sum + frame[i]);
    return sum == frame[stored];
}

CheckedReply CCommunication::CheckReplyBytes(const Bytes& reply) {
    if (reply.empty()) return {ReplyVerdict::Empty, {}};
    const int found = FindFrameStart(reply);
    if (found < 0) return {ReplyVerdict::NoFrame, {}};
    const auto start = static_cast<std::size_t>(found);
    // A frame cut off before its length byte is as short as one that lacks data.
    if (reply.size() < start + 10 || reply.size() < start + reply[start + 9] + 11)
        return {ReplyVerdict::Short, {}};
    Bytes frame(reply.begin() + found, reply.end());
    if (!VerifyChecksum(frame)) return {ReplyVerdict::BadChecksum, {}};
    return {ReplyVerdict::Accepted, std::move(frame)};
}

namespace {
constexpr char kHexDigits[] = "0123456789ABCDEF";
}

QString ByteToHexText(std::uint8_t byte) {
    const QChar text[2] = {QLatin1Char(kHexDigits[byte >> 4]),
                           QLatin1Char(kHexDigits[byte & 0x0F])};
    return QString(text, 2);
}

void AppendHexText(QString& text, std::uint8_t byte) {
    text += QLatin1Char(kHexDigits[byte >> 4]);
    text += QLatin1Char(kHexDigits[byte & 0x0F]);
}

QString ReplyByteToHex(std::uint8_t byte) {
    const auto value = static_cast<std::uint8_t>(byte - 0x33);
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0'));
}

}  // namespace quarvel
