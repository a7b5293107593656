/*
 * Judges reply frames byte by byte and returns empty text when a reply passes, or a status text
 * naming the first check that failed. Every read goes through at(), which gives -1 past count or
 * past the buffer, so a short reply fails a comparison instead of being read out of range.
 * CheckReadReply and CheckBlockReply share checkDataReply. That function judges an error reply by
 * its own length; for other replies it checks the control code, end byte, checksum and echoed
 * identifier. The basic command decoders expect CheckReplyFrame to have passed already.
 * ErrorBitsText turns a status byte into text through kErrorBits.
 */
#include "ProllenReplies.h"

#include <QStringList>
#include <algorithm>

namespace prollen {

namespace {

constexpr std::uint8_t kStart = 0x68;
constexpr std::uint8_t kEnd = 0x16;
constexpr std::uint8_t kErrorReply = 0xC0;
// BlockData copies the block's data starting at this offset.
constexpr int kBlockOffset = 13;

int at(const Bytes& reply, int count, int i) {
    // Reads are bounded by the smaller of count and the buffer size: count 14 on a 10-byte buffer
    // reads only indexes 0-9.
    const int size = std::min(count, static_cast<int>(reply.size()));
    return i >= 0 && i < size ? int(reply[i]) : -1;
}

struct ErrorBit {
    int bit;
    const char16_t* text;
};
// Bit 3 has no entry, so a status with only bit 3 set gives the default text.
constexpr ErrorBit kErrorBits[] = {
    {0, u"非法数据"},   {1, u"数据标识错"}, {2, u"密码错"},
    {4, u"年时区数超"}, {5, u"日时段数超"}, {6, u"费率数超"},
};

}  // namespace

QString CheckReplyFrame(const Bytes& reply, int count, const std::array<std::uint8_t, 6>& address,
                        bool writeReply) {
    if (at(reply, count, 0) != kStart) return QStringLiteral("帧起始符不正确");
    for (int i = 0; i < 6; ++i)
        if (at(reply, count, 1 + i) != address[i]) return QStringLiteral("地址域不正确");
    if (at(reply, count, 7) != kStart) return QStringLiteral("帧起始符不正确");
    // whole requires count to be positive and all count bytes to be present.
    const bool whole = count > 0 && static_cast<int>(reply.size()) >= count;
    const bool endLast = at(reply, count, count - 1) == kEnd;
    // A write reply may end one byte early, but only when that position is at least 8, past the
    // start bytes and the address.
    const bool endEarly = writeReply && count - 2 >= 8 && at(reply, count, count - 2) == kEnd;
    if (!whole || !(endLast || endEarly)) return QStringLiteral("结束符不正确");
    return {};
}

namespace {

constexpr std::uint8_t kReadReply = 0x81;
constexpr std::uint8_t kErrorBit = 0x40;

// Sum of bytes 0 .. end-1 against the byte at end.
bool checksumOk(const Bytes& reply, int count, int end) {
    // The sum is kept in a uint8_t, so it wraps modulo 256 just like the one-byte checksum.
    std::uint8_t sum = 0;
    for (int i = 0; i < end; ++i) {
        const int b = at(reply, count, i);
        if (b < 0) return false;
        sum = static_cast<std::uint8_t>(sum + b);
    }
    return at(reply, count, end) == sum;
}

// What follows the start bytes and address: an error reply, the control code,
// the frame of `frameLength` bytes, its checksum and the echoed identifier.
QString checkDataReply(const Bytes& reply, int count, int frameLength, std::uint16_t di) {
    const int control = at(reply, count, 8);
    // A missing control byte reads as -1, which has every bit set. The >= 0 guard keeps it from
    // looking like an error reply.
    if (control >= 0 && (control & kErrorBit)) {
        // An error reply has its own (short) length: judge it by that.
        const int length = at(reply, count, 9);
        // In an error reply the data starts at 10, the checksum sits at end and the end byte at
        // end + 1. Length 1 therefore gives a 13-byte reply.
        const int end = 10 + std::max(length, 0);
        if (length < 0 || at(reply, count, end + 1) != kEnd)
            return QStringLiteral("结束符不正确");
        if (!checksumOk(reply, count, end)) return QStringLiteral("校验和不正确");
        const int status = length >= 1 ? at(reply, count, 10) : -1;
        return QStringLiteral("电表返回错误应答：") +
               ErrorBitsText(status < 0 ? 0 : static_cast<std::uint8_t>(status - 0x33));
    }
    if (control != kReadReply) return QStringLiteral("控制码不正确");
    // frameLength includes 12 bytes of framing: the end byte is last and the checksum sits just
    // before it.
    if (frameLength < 12 || at(reply, count, frameLength - 1) != kEnd)
        return QStringLiteral("结束符不正确");
    if (!checksumOk(reply, count, frameLength - 2)) return QStringLiteral("校验和不正确");
    // The identifier is echoed low byte first, each byte with the offset added: di 0x9010 expects
    // 0x43 then 0xC3.
    if (at(reply, count, 10) != (((di & 0xFF) + 0x33) & 0xFF) ||
        at(reply, count, 11) != (((di >> 8) + 0x33) & 0xFF))
        return QStringLiteral("数据标识不正确");
    return {};
}

}  // namespace

QString CheckReadReply(const Bytes& reply, int count, const std::array<std::uint8_t, 6>& address,
                       std::uint16_t di, int length) {
    if (at(reply, count, 0) != kStart) return QStringLiteral("帧起始符不正确");
    for (int i = 0; i < 6; ++i)
        if (at(reply, count, 1 + i) != address[i]) return QStringLiteral("地址域不正确");
    if (at(reply, count, 7) != kStart) return QStringLiteral("帧起始符不正确");
    const int control = at(reply, count, 8);
    // An error reply skips CheckReplyFrame because its end byte sits where its own length puts it,
    // not at count - 1.
    const bool error = control >= 0 && (control & kErrorBit);
    if (!error) {
        // The frame as the other fixed replies are checked first.
        const QString frame = CheckReplyFrame(reply, count, address, false);
        if (!frame.isEmpty()) return frame;
    }
    const QString data = checkDataReply(reply, count, count, di);
    if (!data.isEmpty()) return data;
    // The length byte counts the two identifier bytes too, so a 4-byte item expects 6.
    if (at(reply, count, 9) != length + 2) return QStringLiteral("数据长度域不正确");
    return {};
}

QString CheckBlockReply(const Bytes& reply, int arrived,
                        const std::array<std::uint8_t, 6>& address, const Bytes& selector) {
    // The clamp keeps every later index within the buffer.
    arrived = std::clamp(arrived, 0, static_cast<int>(reply.size()));
    // Not even the length byte arrived.
    if (arrived <= 9) return QStringLiteral("应答帧长度不正确");
    if (at(reply, arrived, 0) != kStart) return QStringLiteral("帧起始符不正确");
    for (int i = 0; i < 6; ++i)
        if (at(reply, arrived, 1 + i) != address[i]) return QStringLiteral("地址域不正确");
    if (at(reply, arrived, 7) != kStart) return QStringLiteral("帧起始符不正确");
    const int length = at(reply, arrived, 9);
    if (length < 0) return QStringLiteral("应答帧长度不正确");
    // A length byte of 10 gives a 22-byte frame.
    const int frameLength = length + 12;
    const int control = at(reply, arrived, 8);
    // Only a reply that is not an error must have arrived whole by this length. An error reply is
    // judged later by its own length.
    if (!(control & kErrorBit) && arrived < frameLength)
        return QStringLiteral("应答帧长度不正确");
    const std::uint16_t di = static_cast<std::uint16_t>(
        (selector.size() > 0 ? selector[0] : 0) | (selector.size() > 1 ? selector[1] << 8 : 0));
    return checkDataReply(reply, arrived, frameLength, di);
}

QString DecodeWriteAddressReply(const Bytes& reply) {
    // The reply is read as 12 bytes: the control code at 8 and a length byte of 0.
    if (at(reply, 12, 8) != 0x8A) return QStringLiteral("控制码不正确");
    if (at(reply, 12, 9) != 0) return QStringLiteral("数据长度域不正确");
    return {};
}

QString DecodeChangeBaudReply(const Bytes& reply, std::uint8_t featureWord) {
    if (at(reply, 13, 8) != 0x8C) return QStringLiteral("控制码不正确");
    if (at(reply, 13, 9) != 1) return QStringLiteral("数据长度域不正确");
    // The feature word is compared with the offset added, cut to a byte.
    if (at(reply, 13, 10) != static_cast<std::uint8_t>(featureWord + 0x33))
        return QStringLiteral("返回速率特征字不正确");
    return {};
}

QString DecodeChangePasswordReply(const Bytes& reply, const Bytes& echo) {
    if (at(reply, 16, 8) != 0x8F) return QStringLiteral("控制码不正确");
    if (at(reply, 16, 9) != 4) return QStringLiteral("数据长度域不正确");
    for (int i = 0; i < 4; ++i) {
        // A missing echo byte expects -2, which at() never returns, so a short echo always fails.
        const int expected = i < static_cast<int>(echo.size()) ? (echo[i] + 0x33) & 0xFF : -2;
        if (at(reply, 16, 10 + i) != expected) return QStringLiteral("返回的新密码不正确");
    }
    return {};
}

int ClearReplyLength(const Bytes& reply) {
    // A length byte of 1 means one status byte and 13 bytes. Any other value, including a missing
    // byte, is read as 12.
    return at(reply, 13, 9) == 1 ? 13 : 12;
}

ClearReply DecodeClearReply(const Bytes& reply, std::uint8_t accepted) {
    ClearReply out;
    out.length = ClearReplyLength(reply);
    const int control = at(reply, out.length, 8);
    const int length = at(reply, out.length, 9);
    // The accepted control code is tested before the error bits.
    if (control == accepted) {
        if (length != 0) {
            out.status = QStringLiteral("数据长度域不正确");
            return out;
        }
        out.outcome = ClearOutcome::Accepted;
        return out;
    }
    // Here both top bits (0xC0) must be set to mark a refusal, while checkDataReply needs only bit
    // 6.
    if (control >= 0 && (control & kErrorReply) == kErrorReply) {
        if (length != 1) {
            out.status = QStringLiteral("数据长度域不正确");
            return out;
        }
        out.outcome = ClearOutcome::Refused;
        // A status byte that did not arrive names no reason.
        const int status = at(reply, out.length, 10);
        out.status = ErrorBitsText(status < 0 ? 0 : static_cast<std::uint8_t>(status - 0x33));
        return out;
    }
    out.status = QStringLiteral("控制码不正确");
    return out;
}

QString ErrorBitsText(std::uint8_t status) {
    QStringList parts;
    for (const ErrorBit& e : kErrorBits)
        if (status & (1u << e.bit)) parts << QString::fromUtf16(e.text);
    return parts.isEmpty() ? QStringLiteral("未说明原因") : parts.join(QStringLiteral("、"));
}

Bytes BlockData(const Bytes& reply, int arrived) {
    arrived = std::clamp(arrived, 0, static_cast<int>(reply.size()));
    if (arrived <= 9) return {};
    // The end is offset 13 plus the length byte, clipped to arrived: length 10 with 30 bytes
    // arrived gives bytes 13-22.
    const int end = std::min(kBlockOffset + int(reply[9]), arrived);
    if (end <= kBlockOffset) return {};
    return Bytes(reply.begin() + kBlockOffset, reply.begin() + end);
}

}  // namespace prollen
