// The three request operations every Prollen screen uses: read one item, read
// one load-record block, write one item.
#include <algorithm>

#include "ProllenComm.h"
#include "SinglePhase.h"

namespace prollen {

namespace {

// Offset of the first data byte after the echoed identifier in a read reply.
constexpr int kReadDataOffset = 12;
// The longest item a read takes (the reply's length byte counts the identifier)
// and a write sends (identifier, class and password share the frame buffer).
constexpr int kMaxReadLength = 255 - 2;
constexpr int kMaxWriteLength = kMaxDataLength - 6;

}  // namespace

int CProllenComm::sendBuilt(int count) {
    return SendFrame(FrameBuffer(), count);
}

bool CProllenComm::receiveClearReply(std::uint8_t accepted, const QString& command) {
    Bytes reply;
    // An accepted reply has 12 bytes, a refusal 13; its length byte tells which.
    const int got = ReceiveFixed(reply, 13);
    if (m_receiveStopped) return false;
    if (got == 0) {
        ShowStatus(QStringLiteral("无应答"));
        return false;
    }
    if (!CheckReply(reply, ClearReplyLength(reply))) return false;
    const ClearReply decoded = DecodeClearReply(reply, accepted);
    switch (decoded.outcome) {
        case ClearOutcome::Accepted:
            ShowStatus(command + QStringLiteral("成功"));
            return true;
        case ClearOutcome::Refused:
            ShowStatus(command + QStringLiteral("失败，电表拒绝：") + decoded.status);
            return false;
        case ClearOutcome::Bad:
            break;
    }
    ShowStatus(decoded.status);
    return false;
}

bool CProllenComm::receiveExpected(Bytes& reply, int expected, bool writeReply) {
    const int got = ReceiveFixed(reply, expected);
    // A receive ended by Stop is not judged: the command ends here.
    if (m_receiveStopped) return false;
    if (got == 0) {
        ShowStatus(QStringLiteral("无应答"));
        return false;
    }
    if (got != expected) {
        ShowStatus(QStringLiteral("应答帧长度不正确"));
        return false;
    }
    return writeReply ? CheckWriteReply(reply, got) : CheckReply(reply, got);
}

bool CProllenComm::ReadData(std::uint16_t di, int length, Bytes& out) {
    return readItem(di, length, out, false);
}

bool CProllenComm::ReadDataSP(std::uint16_t di, int length, Bytes& out) {
    return readItem(di, length, out, true);
}

bool CProllenComm::readItem(std::uint16_t di, int length, Bytes& out, bool singlePhase) {
    out.clear();
    ShowStatus(QString());
    // The reply's length byte counts the identifier too.
    if (length < 0 || length > kMaxReadLength) {
        ShowStatus(QStringLiteral("数据长度 %1 超出范围：读数据最多 %2 字节")
                       .arg(length)
                       .arg(kMaxReadLength));
        return false;
    }
    const Bytes data{static_cast<std::uint8_t>(di & 0xFF), static_cast<std::uint8_t>(di >> 8)};
    // The 14-byte frame and one trailing 0x00; the single-phase meter gets three.
    if (singlePhase) {
        BuildFrameSP(1, 0x01, 2, data);
        if (sendBuilt(17) == 0) return false;
    } else {
        BuildFrame(1, 0x01, 2, data);
        if (sendBuilt(15) == 0) return false;
    }
    Bytes reply;
    const int expected = length + 14;
    const int got = ReceiveFixed(reply, expected);
    if (m_receiveStopped) return false;
    if (got == 0) {
        ShowStatus(QStringLiteral("无应答"));
        return false;
    }
    if (got != expected) {
        ShowStatus(QStringLiteral("应答帧长度不正确"));
        return false;
    }
    const QString failure =
        singlePhase
            ? CheckReadReplySP(reply, got, singlePhaseAddress(), di, length)
            : CheckReadReply(reply, got,
                             AddressFrameBytes(readText(QStringLiteral("DEVICE"), kBroadcastAddress)),
                             di, length);
    if (!failure.isEmpty()) {
        ShowStatus(failure);
        return false;
    }
    out.assign(reply.begin() + kReadDataOffset, reply.begin() + kReadDataOffset + length);
    return true;
}

bool CProllenComm::ReadBlock(const Bytes& selector, bool shortForm, Bytes& out) {
    out.clear();
    ShowStatus(QString());
    const int length = shortForm ? 3 : 7;
    BuildFrame(1, 0x01, static_cast<std::uint8_t>(length), selector);
    // The frame and four trailing 0x00.
    if (sendBuilt(length + 12 + 4) == 0) return false;
    Bytes reply;
    const int n = ReceiveVariable(reply);
    if (m_receiveStopped) return false;
    if (n == 0) {
        ShowStatus(QStringLiteral("无应答"));
        return false;
    }
    const QString failure = CheckBlockReply(
        reply, n, AddressFrameBytes(readText(QStringLiteral("DEVICE"), kBroadcastAddress)),
        selector);
    if (!failure.isEmpty()) {
        ShowStatus(failure);
        return false;
    }
    out = BlockData(reply, n);
    return true;
}

bool CProllenComm::WriteData(std::uint16_t di, int length, const Bytes& data) {
    ShowStatus(QStringLiteral("正在写参数"));
    // Identifier, class and password take six bytes of the data field.
    if (length < 0 || length > kMaxWriteLength) {
        ShowStatus(QStringLiteral("数据长度 %1 超出范围：写数据最多 %2 字节")
                       .arg(length)
                       .arg(kMaxWriteLength));
        return false;
    }
    const auto password =
        PasswordBcd(readText(QStringLiteral("PASSWORD2"), QStringLiteral("507319")));
    Bytes field{static_cast<std::uint8_t>(di & 0xFF),
                static_cast<std::uint8_t>(di >> 8),
                0x01,
                password[0],
                password[1],
                password[2]};
    for (int i = 0; i < length; ++i)
        field.push_back(i < static_cast<int>(data.size()) ? data[i] : 0);
    BuildFrame(4, 0x04, static_cast<std::uint8_t>(length + 6), field);
    // The frame and two trailing 0x00.
    if (sendBuilt(length + 20) == 0) return false;
    Bytes reply;
    if (!receiveExpected(reply, 13, true)) return false;
    if (reply[8] == 0x84) {
        ShowStatus(QStringLiteral("写参数成功"));
        return true;
    }
    ShowStatus(QStringLiteral("返回控制码不正确"));
    return false;
}

}  // namespace prollen
