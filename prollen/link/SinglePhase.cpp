// The single-phase meter's variants of the frame, read, write and address write.
#include "SinglePhase.h"

#include <algorithm>

#include "ProllenComm.h"
#include "ProllenReplies.h"

namespace prollen {

namespace {

constexpr std::uint8_t kStart = 0x68;
constexpr std::uint8_t kEnd = 0x16;
// A settings address byte of this value matches any value: SinglePhaseReplyAddress puts the
// reply's byte in its place.
constexpr std::uint8_t kWildcardPair = 0xAA;
constexpr std::uint8_t kErrorBit = 0x40;
constexpr std::uint8_t kReplyBit = 0x80;
constexpr int kReadDataOffset = 12;
constexpr int kWriteReplyLength = 14;
constexpr int kWriteAddressReplyLength = 12;
constexpr int kWriteAddressPauseMs = 100;
// The reply's length byte counts the identifier; the data field holds it and the value.
constexpr int kMaxReadLength = 255 - 2;
// A write's data field carries the two identifier bytes before the value, so the value gets two
// bytes fewer than the field.
constexpr int kMaxWriteLength = kMaxDataLength - 2;

// Returns byte i as 0 to 255, or -1 when i lies beyond count or beyond the buffer, so a short
// reply fails each comparison instead of being read past its end.
int at(const Bytes& reply, int count, int i) {
    const int size = std::min(count, static_cast<int>(reply.size()));
    return i >= 0 && i < size ? int(reply[i]) : -1;
}

}  // namespace

Bytes SinglePhaseFrame(int kind, std::uint8_t control, std::uint8_t length, const Bytes& data,
                       const QString& address) {
    if (length > kMaxDataLength) return {};
    Bytes frame(kFrameBufferSize, 0x00);
    const auto text = AddressTextBytes(address);
    frame[0] = kStart;
    // Kinds 5 and 6 send 0x99 in all six address places; other kinds send the address text's
    // bytes.
    for (int i = 0; i < 6; ++i) frame[1 + i] = (kind == 5 || kind == 6) ? 0x99 : text[i];
    frame[7] = kStart;
    frame[8] = control;
    frame[9] = length;
    for (int i = 0; i < length; ++i) {
        const std::uint8_t value = i < static_cast<int>(data.size()) ? data[i] : 0;
        // The offset wraps modulo 256: data byte 0xE0 goes out as 0x13.
        frame[10 + i] = static_cast<std::uint8_t>(value + 0x33);
    }
    std::uint8_t sum = 0;
    // Byte sum modulo 256 from the first start byte through the last data byte; with length 2 it
    // lands at byte 12 and the end byte at 13.
    for (int i = 0; i < 10 + length; ++i) sum = static_cast<std::uint8_t>(sum + frame[i]);
    frame[10 + length] = sum;
    frame[11 + length] = kEnd;
    return frame;
}

std::uint8_t SinglePhaseWriteControl(int length) {
    return length < 4 ? 0x1A : 0x04;
}

std::array<std::uint8_t, 6> SinglePhaseReplyAddress(const QString& address, const Bytes& reply) {
    auto expected = AddressTextBytes(address);
    // Reply address bytes sit at offsets 1 to 6; a wildcard with no reply byte stays 0xAA and then
    // matches only a reply carrying 0xAA there.
    for (int i = 0; i < 6; ++i)
        if (expected[i] == kWildcardPair && 1 + i < static_cast<int>(reply.size()))
            expected[i] = reply[1 + i];
    return expected;
}

QString CheckReadReplySP(const Bytes& reply, int count, const QString& address, std::uint16_t di,
                         int length) {
    return CheckReadReply(reply, count, SinglePhaseReplyAddress(address, reply), di, length);
}

QString CheckWriteReplySP(const Bytes& reply, int count, const QString& address,
                          std::uint8_t control, std::uint16_t di) {
    const auto expected = SinglePhaseReplyAddress(address, reply);
    // An error reply is judged by its own length and named as for a read.
    const int replyControl = at(reply, count, 8);
    // replyControl is -1 for replies under nine bytes, which then skip this branch and fail the
    // length check.
    if (replyControl >= 0 && (replyControl & kErrorBit))
        return CheckReadReply(reply, count, expected, di, 0);
    if (count != kWriteReplyLength) return QStringLiteral("应答帧长度不正确");
    const QString frame = CheckReplyFrame(reply, count, expected, false);
    if (!frame.isEmpty()) return frame;
    // The request's control with 0x80 set: 0x1A expects 0x9A, 0x04 expects 0x84.
    if (replyControl != (control | kReplyBit)) return QStringLiteral("返回控制码不正确");
    if (at(reply, count, 9) != 2) return QStringLiteral("数据长度域不正确");
    std::uint8_t sum = 0;
    for (int i = 0; i < 12; ++i) sum = static_cast<std::uint8_t>(sum + reply[i]);
    if (at(reply, count, 12) != sum) return QStringLiteral("校验和不正确");
    // Echoed low byte first, each plus 0x33: identifier 0xC032 expects 0x65 then 0xF3.
    if (at(reply, count, 10) != (((di & 0xFF) + 0x33) & 0xFF) ||
        at(reply, count, 11) != (((di >> 8) + 0x33) & 0xFF))
        return QStringLiteral("数据标识不正确");
    return {};
}

QString CProllenComm::singlePhaseAddress() {
    return readText(QStringLiteral("DEVICE"), kSinglePhaseAddress);
}

bool CProllenComm::BuildFrameSP(int kind, std::uint8_t control, std::uint8_t length,
                                const Bytes& data) {
    const Bytes frame = SinglePhaseFrame(kind, control, length, data, singlePhaseAddress());
    // Cleared before the empty check, so a rejected length leaves a zeroed buffer instead of the
    // previous frame.
    m_frame.fill(0);
    if (frame.empty()) return false;
    std::copy(frame.begin(), frame.begin() + kFrameBufferSize, m_frame.begin());
    return true;
}

bool CProllenComm::WriteDataSP(std::uint16_t di, int length, const Bytes& data) {
    ShowStatus(QStringLiteral("正在写参数"));
    if (length < 0 || length > kMaxWriteLength) {
        ShowStatus(QStringLiteral("数据长度 %1 超出范围：写数据最多 %2 字节")
                       .arg(length)
                       .arg(kMaxWriteLength));
        return false;
    }
    // Identifier low byte first, then the value padded with zeros to length bytes.
    Bytes field{static_cast<std::uint8_t>(di & 0xFF), static_cast<std::uint8_t>(di >> 8)};
    for (int i = 0; i < length; ++i)
        field.push_back(i < static_cast<int>(data.size()) ? data[i] : 0);
    const std::uint8_t control = SinglePhaseWriteControl(length);
    BuildFrameSP(4, control, static_cast<std::uint8_t>(length + 2), field);
    // The frame and four trailing 0x00.
    if (sendBuilt(length + 18) == 0) return false;
    Bytes reply;
    const int got = ReceiveFixed(reply, kWriteReplyLength);
    // Checked before got, so a stopped receive ends without the no-reply status.
    if (m_receiveStopped) return false;
    if (got == 0) {
        ShowStatus(QStringLiteral("无应答"));
        return false;
    }
    const QString failure = CheckWriteReplySP(reply, got, singlePhaseAddress(), control, di);
    if (!failure.isEmpty()) {
        ShowStatus(failure);
        return false;
    }
    ShowStatus(QStringLiteral("写参数成功"));
    return true;
}

bool CProllenComm::WriteAddressSP() {
    ShowStatus(QStringLiteral("正在写设备地址"));
    // As the standard address write: DEVICE in frame order (the last digit pair
    // first) to the broadcast address, and a reply checked in frame order.
    const auto address = AddressFrameBytes(readText(QStringLiteral("DEVICE"), kBroadcastAddress));
    BuildFrameSP(6, 0x0A, 6, Bytes(address.begin(), address.end()));
    // Six data bytes make an 18-byte frame, plus four trailing zeros.
    if (sendBuilt(22) == 0) return false;
    DelayMs(kWriteAddressPauseMs);
    Bytes reply;
    if (!receiveExpected(reply, kWriteAddressReplyLength, false)) return false;
    const QString failure = DecodeWriteAddressReply(reply);
    if (!failure.isEmpty()) ShowStatus(failure);
    return failure.isEmpty();
}

}  // namespace prollen
