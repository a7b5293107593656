#include "ProllenComm.h"

#include <QFileInfo>
#include <algorithm>

#include "common/platform/Clock.h"
#include "common/platform/NetworkPortName.h"
#include "common/platform/PortNames.h"
#include "common/platform/SettingsStore.h"
#include "common/platform/StopWait.h"
#include "common/platform/UserHost.h"

namespace prollen {

CProllenComm* g_prollen = nullptr;

namespace {

constexpr std::uint8_t kStart = 0x68;
constexpr std::uint8_t kEnd = 0x16;
// One read of one byte: 30 ms in the fixed receive, 100 + 20 ms in the variable one.
constexpr int kFixedReadTimeoutMs = 30;
constexpr int kVariableReadTimeoutMs = 120;
constexpr int kPreamblePauseMs = 50;
constexpr int kDefaultReplyWaitMs = 3000;
constexpr int kDefaultReceivePauseMs = 15;
// A read in the end-byte search that takes longer than this ends the search.
constexpr int kEndSearchReadLimitMs = 500;
// Every wait looks at the Stop request at least this often.
constexpr int kStopCheckMs = 50;
// The most 0x00 bytes a request sends behind its frame.
constexpr int kMaxTrailingZeros = 4;
// A drain may take the frame's time on the line plus this (driver and adapter latency).
constexpr std::int64_t kDrainMarginMs = 500;

// A lost port stops the waits of one receive only; the next pass starts afresh.
struct PortLossScope {
    bool& lost;
    ~PortLossScope() { lost = false; }
};

}  // namespace

const DelaySetting* FindDelaySetting(const QString& textKey) {
    for (const DelaySetting& d : kDelaySettings)
        if (textKey == QLatin1String(d.textKey)) return &d;
    return nullptr;
}

int DelayValue(const QString& text, const DelaySetting& range) {
    return std::clamp(DecimalPrefix(text), range.minimum, range.maximum);
}

CProllenComm::CProllenComm(platform::SerialPort& port, platform::Clock& clock,
                           platform::SettingsStore& settings, platform::UserHost& host)
    : m_port(port), m_clock(clock), m_settings(settings), m_host(host) {}

int CProllenComm::readInt(const QString& key, int def) {
    return m_settings.readInt(kSection, key, def);
}

QString CProllenComm::readText(const QString& key, const QString& def) {
    return m_settings.readText(kSection, key, def);
}

int CProllenComm::delaySetting(const char* textKey) {
    const DelaySetting* d = FindDelaySetting(QLatin1String(textKey));
    if (!d) return 0;
    return DelayValue(readText(QLatin1String(textKey), QLatin1String(d->defaultText)), *d);
}

int CProllenComm::replyWaitMs() {
    if (readInt(QStringLiteral("CMLDDSJ"), 0) != 0) return delaySetting("MLDDSJ");
    return kDefaultReplyWaitMs;
}

int CProllenComm::receivePauseMs() {
    if (readInt(QStringLiteral("CZJYS"), 0) != 0) return delaySetting("ZJYS");
    return kDefaultReceivePauseMs;
}

int CProllenComm::sendPauseMs() {
    return readInt(QStringLiteral("CZJYS"), 0) != 0 ? delaySetting("ZJYS") : 0;
}

int CProllenComm::afterReplyPauseMs() {
    return readInt(QStringLiteral("CMLYS"), 0) != 0 ? delaySetting("MLYS") : 0;
}

bool CProllenComm::OpenPort() {
    int number = readInt(QStringLiteral("COMPORT"), 1);
    if (number < 1 || number > 4) number = 1;
    const int baud = readInt(QStringLiteral("BAUD"), 1200);
    const int dataBits = readInt(QStringLiteral("DATA"), 5);
    const int stop = readInt(QStringLiteral("STOP"), 10);
    const int check = readInt(QStringLiteral("CHECK"), 3);
    const QString name = QStringLiteral("COM%1").arg(number);
    const QString device = platform::deviceForPort(m_settings, kSection, number);

    if (m_port.isOpen()) m_port.close();
    m_portName = name;
    m_networkPort = platform::looksLikeNetworkPortName(device);
    if (!m_port.open(device)) {
        // The texts of old, followed by the device, the reason and where to choose
        // another; the port pane never keeps "就绪" for a port that is not open.
        const QString reason = m_port.lastError();
        if (m_networkPort) {
            // A network port says which server and why (not reachable, refused, no RFC 2217).
            ShowStatus(reason);
            showPortClosed();
        } else if (!QFileInfo::exists(device)) {
            ShowStatus(withReason(QStringLiteral("初始化通信端口失败:无效的端口"), reason));
            showPortClosed();
        } else {
            m_host.showStatus(QStringLiteral("端口初始化失败"), 2);
            ShowStatus(reason);
        }
        return false;
    }
    platform::LineSettings line;
    if (!m_port.getLine(line)) {
        m_port.close();
        ShowStatus(withReason(QStringLiteral("初始化通信端口失败"), m_port.lastError()));
        showPortClosed();
        return false;
    }
    line.baud = baud;
    line.dataBits = dataBits;
    line.dtrOn = false;
    static constexpr platform::Parity kParities[] = {platform::Parity::None, platform::Parity::Odd,
                                                     platform::Parity::Even, platform::Parity::Mark,
                                                     platform::Parity::Space};
    const bool parityValid = check >= 1 && check <= 5;
    if (parityValid) line.parity = kParities[check - 1];
    if (stop == 10) line.stopBits = platform::StopBits::One;
    if (stop == 15) line.stopBits = platform::StopBits::OneAndHalf;
    if (stop == 20) line.stopBits = platform::StopBits::Two;
    // Values no port can carry are refused like the platform refuses them.
    const bool valid = parityValid && dataBits >= 5 && dataBits <= 8 && baud > 0;
    if (!valid || !m_port.setLine(line)) {
        const QString reason = valid ? m_port.lastError() : QString();
        m_port.close();
        ShowStatus(withReason(QStringLiteral("初始化通信端口失败"), reason));
        showPortClosed();
        return false;
    }
    m_host.showStatus(QStringLiteral("端口  ") + name + QStringLiteral(":就绪"), 2);
    // What the port had to change (1.5 stop bits set as 2) goes where the user sees it.
    const QString note = m_port.note();
    if (!note.isEmpty()) {
        m_host.trace(note);
        ShowStatus(note);
    }
    return true;
}

void CProllenComm::ClosePort() {
    if (m_port.isOpen()) m_port.close();
}

QString CProllenComm::withReason(const QString& text, const QString& reason) {
    return reason.isEmpty() ? text : text + QStringLiteral("：") + reason;
}

void CProllenComm::showPortClosed() {
    m_host.showStatus(QStringLiteral("端口  ") + m_portName + QStringLiteral(":关闭"), 2);
}

void CProllenComm::reportWriteFailure() {
    // A port that is not open (never opened, or its device went away) says which
    // device and why; the pane shows it is not open.
    if (m_port.isOpen()) {
        ShowStatus(QStringLiteral("通迅错误"));
        return;
    }
    ShowStatus(withReason(QStringLiteral("通迅错误"), m_port.lastError()));
    showPortClosed();
}

bool CProllenComm::BuildFrame(int kind, std::uint8_t control, std::uint8_t length,
                              const Bytes& data) {
    const auto address = AddressFrameBytes(readText(QStringLiteral("DEVICE"), kBroadcastAddress));
    m_frame.fill(0);
    if (length > kMaxDataLength) return false;
    m_frame[0] = kStart;
    for (int i = 0; i < 6; ++i) m_frame[1 + i] = address[i];
    m_frame[7] = kStart;
    m_frame[8] = control;
    m_frame[9] = length;
    for (int i = 0; i < length; ++i) {
        const std::uint8_t value = i < static_cast<int>(data.size()) ? data[i] : 0;
        m_frame[10 + i] = static_cast<std::uint8_t>(value + 0x33);
    }
    if (kind == 5 || kind == 6)
        for (int i = 1; i <= 6; ++i) m_frame[i] = 0x99;
    std::uint8_t sum = 0;
    for (int i = 0; i < 10 + length; ++i) sum = static_cast<std::uint8_t>(sum + m_frame[i]);
    m_frame[10 + length] = sum;
    m_frame[11 + length] = kEnd;
    return true;
}

int CProllenComm::SendFrame(const Bytes& bytes, int count) {
    // A Stop that came before the request: nothing more goes out.
    if (stopRequested()) return 0;
    const int available = static_cast<int>(bytes.size());
    count = std::clamp(count, 0, available + kMaxTrailingZeros);
    Bytes frame(bytes.begin(), bytes.begin() + std::min(count, available));
    frame.resize(static_cast<std::size_t>(count), 0x00);
    if (m_reopen && !m_port.isOpen()) OpenPort();
    m_reopen = false;
    const int preamble = readInt(QStringLiteral("PRECHAR"), 0);
    m_port.setDtr(true);
    const int pause = sendPauseMs();
    Bytes written;  // what went out, preamble included, for a send cut short
    const std::size_t whole = frame.size() + (preamble != 0 ? 4 : 0);
    if (preamble != 0) {
        const Bytes fe(4, 0xFE);
        if (m_port.writeBytes(fe)) written = fe;
        // A Stop in the preamble's pause cuts the request before its frame.
        if (!DelayMs(kPreamblePauseMs)) return cutSend(written, whole);
    }
    m_port.purgeOutput();
    m_port.purgeInput();
    m_port.clearErrors();
    // A frame with a byte missing is useless to the meter: the first failed
    // write fails the whole send. Byte n goes out at start + n x the pause, so
    // a late wake-up is made up by the next wait instead of adding up; a Stop
    // between two bytes cuts the request there.
    // Without a pause the frame goes out in one write (one packet on a network port).
    const auto writeFailed = [&] {
        m_port.clearErrors();
        // A server that closed the connection: connect again next time.
        if (m_networkPort && !m_port.isOpen()) m_reopen = true;
        reportWriteFailure();
        m_port.setDtr(false);
        return 0;
    };
    const std::int64_t start = m_clock.tickMs();
    if (pause <= 0) {
        if (!m_port.writeBytes(frame)) return writeFailed();
        written.insert(written.end(), frame.begin(), frame.end());
    } else {
        for (std::size_t i = 0; i < frame.size(); ++i) {
            if (i > 0 && !waitUntil(start + static_cast<std::int64_t>(i) * pause))
                return cutSend(written, whole);
            if (!m_port.writeByte(frame[i])) return writeFailed();
            written.push_back(frame[i]);
        }
    }
    // A Stop in the pause after the last byte leaves the frame whole.
    waitUntil(start + static_cast<std::int64_t>(frame.size()) * pause);
    // Dropping DTR may switch an RS-485 adapter to receiving: only once the last
    // bit is out, and no later than the frame's time on the line allows.
    if (!m_port.drainWithin(drainLimitMs(frame.size()), [this] { return stopRequested(); })) {
        if (!stopRequested()) {
            ShowStatus(m_port.lastError());
            m_host.endPass();
        }
        return cutSend(written, whole);
    }
    m_port.setDtr(false);
    if (count == 0) return 0;
    ShowTraffic(false, frame, count);
    return count;
}

int CProllenComm::cutSend(const Bytes& written, std::size_t frameSize) {
    m_port.purgeOutput();
    m_port.setDtr(false);
    if (!written.empty()) m_host.trafficCut(written, frameSize);
    return 0;
}

int CProllenComm::drainLimitMs(std::size_t bytes) {
    platform::LineSettings line;
    if (!m_port.getLine(line)) line = platform::LineSettings{};
    return static_cast<int>(
        std::min<std::int64_t>(platform::lineTimeMs(line, bytes) + kDrainMarginMs, 600000));
}

std::int64_t CProllenComm::byteTimeMs() {
    platform::LineSettings line;
    if (!m_port.getLine(line)) line = platform::LineSettings{};
    return platform::lineTimeMs(line, 1);
}

platform::ReadResult CProllenComm::readOne(std::uint8_t& byte, int timeoutMs) {
    const platform::ReadResult result = m_port.readByte(byte, timeoutMs);
    if (result == platform::ReadResult::Error && m_networkPort && !m_port.isOpen()) {
        if (!m_portLost) ShowStatus(m_port.lastError());
        m_portLost = m_reopen = true;
        return result;
    }
    if (result == platform::ReadResult::Error) {
        m_port.clearErrors();
        // A refused read returns at once; take the read's time so no loop spins.
        DelayMs(timeoutMs);
    }
    return result;
}

void CProllenComm::reportParityErrors() {
    const int bytes = m_port.takeParityErrors();
    if (bytes <= 0) return;
    m_host.trace(QStringLiteral("Parity error in %1 received bytes").arg(bytes));
    ShowStatus(QStringLiteral("收到的数据有奇偶校验错：%1 个字节").arg(bytes));
}

int CProllenComm::ReceiveFixed(Bytes& buffer, int count) {
    const PortLossScope lossScope{m_portLost};
    buffer.assign(static_cast<std::size_t>(std::max(count, 0)), 0);
    m_receiveStopped = false;
    if (count < 1) return 0;
    m_port.setDtr(false);
    const int wait = replyWaitMs();
    const int pause = receivePauseMs();
    const std::int64_t start = m_clock.tickMs();
    m_port.clearErrors();
    m_port.takeParityErrors();  // counts belong to this reply only

    bool started = false;
    while (!(m_receiveStopped = stopRequested())) {
        std::uint8_t byte = 0;
        if (readOne(byte, kFixedReadTimeoutMs) == platform::ReadResult::Byte && byte == kStart) {
            buffer[0] = kStart;
            started = true;
            break;
        }
        if (m_clock.tickMs() - start > wait) {
            ShowStatus(QStringLiteral("超时!"));
            break;
        }
    }
    int result = 0;
    if (!started) {
        if (!m_receiveStopped) ShowStatus(QStringLiteral("超时!"));
    } else {
        // One read per position; what arrives is stored in order, and positions
        // for which nothing came stay 0 so a short reply cannot pass as whole.
        // The pause after each byte runs to a deadline counted from the start
        // byte (byte n at + n x the pause), so oversleeping never adds up.
        result = count;
        int arrived = 1;
        std::int64_t next = m_clock.tickMs();
        for (int position = 1; position < count; ++position) {
            if ((m_receiveStopped = stopRequested())) {
                result = 0;
                break;
            }
            std::uint8_t byte = 0;
            const platform::ReadResult r = readOne(byte, kFixedReadTimeoutMs);
            if (r == platform::ReadResult::Byte) {
                buffer[arrived++] = byte;
                next += pause;
                // Bytes already waiting would be there at their own deadlines too:
                // they are taken now, and only the last deadline is waited for.
                while (pause > 0 && position + 1 < count && !stopRequested() &&
                       readOne(byte, 0) == platform::ReadResult::Byte) {
                    ++position;
                    buffer[arrived++] = byte;
                    next += pause;
                }
                if (!waitUntil(next)) {
                    m_receiveStopped = true;
                    result = 0;
                    break;
                }
            } else if (r == platform::ReadResult::Error) {
                result = 0;
            }
        }
        ShowTraffic(true, buffer, arrived);
        reportParityErrors();
    }
    m_port.setDtr(true);
    m_port.purgeInput();
    if (!m_receiveStopped) DelayMs(afterReplyPauseMs());
    return result;
}

int CProllenComm::ReceiveVariable(Bytes& buffer) {
    const PortLossScope lossScope{m_portLost};
    buffer.assign(kVariableBufferSize, 0);
    m_receiveStopped = false;
    m_port.clearErrors();
    m_port.setDtr(false);
    m_port.takeParityErrors();
    const int wait = replyWaitMs();
    const int pause = receivePauseMs();
    const std::int64_t start = m_clock.tickMs();
    // Each further byte takes its pause or its time on the line, whichever is longer.
    const std::int64_t perByte = std::max<std::int64_t>(pause, byteTimeMs());

    int n = 0;
    while (!(m_receiveStopped = stopRequested())) {
        std::uint8_t byte = 0;
        if (readOne(byte, kVariableReadTimeoutMs) == platform::ReadResult::Byte && byte == kStart) {
            buffer[n++] = kStart;
            break;
        }
        if (m_clock.tickMs() - start > wait) break;
    }
    if (n == 0) {
        if (!m_receiveStopped) ShowStatus(QStringLiteral("超时!"));
        m_port.setDtr(true);
        return 0;
    }
    // The whole receive ends by the reply wait plus the time the bytes expected so
    // far need (the header first, then as many as the length byte announces), so a
    // reply that claims more than it brings is reported short, not waited out per byte.
    std::int64_t deadline = start + wait + 13 * perByte + kVariableReadTimeoutMs;
    std::int64_t next = m_clock.tickMs();
    auto readByteBefore = [&](std::uint8_t& byte) {
        const std::int64_t left = deadline - m_clock.tickMs();
        if (left <= 0) return platform::ReadResult::Nothing;
        return readOne(byte, static_cast<int>(std::min<std::int64_t>(left, kVariableReadTimeoutMs)));
    };
    // Bytes that arrive are stored in order and counted; nothing is stored past
    // the buffer, whatever the line sends. The pause after each byte runs to a
    // deadline counted from the start byte.
    auto readPositions = [&](int attempts) {
        for (int i = 0; i < attempts && n < kVariableBufferSize; ++i) {
            if ((m_receiveStopped = stopRequested())) return;
            if (m_clock.tickMs() >= deadline) return;
            std::uint8_t byte = 0;
            if (readByteBefore(byte) == platform::ReadResult::Byte) {
                buffer[n++] = byte;
                next += pause;
                // Bytes already waiting are taken now, each as its read at its own
                // deadline would take it (none past the receive's end).
                while (pause > 0 && i + 1 < attempts && n < kVariableBufferSize &&
                       next < deadline && !stopRequested() &&
                       readOne(byte, 0) == platform::ReadResult::Byte) {
                    ++i;
                    buffer[n++] = byte;
                    next += pause;
                }
                if (!waitUntil(next)) {
                    m_receiveStopped = true;
                    return;
                }
            }
        }
    };
    readPositions(12);
    const int total = (n > 9 ? buffer[9] : 0) + 13;
    deadline = start + wait + total * perByte + kVariableReadTimeoutMs;
    if (!m_receiveStopped) readPositions(total - 13);

    if (!m_receiveStopped && buffer[n - 1] != kEnd) {
        while (n < kVariableBufferSize && !(m_receiveStopped = stopRequested()) &&
               m_clock.tickMs() < deadline) {
            const std::int64_t before = m_clock.tickMs();
            std::uint8_t byte = 0;
            if (readByteBefore(byte) == platform::ReadResult::Byte) {
                buffer[n++] = byte;
                if (byte == kEnd) break;
            }
            if (m_clock.tickMs() - before > kEndSearchReadLimitMs) break;
        }
    }
    ShowTraffic(true, buffer, n);
    reportParityErrors();
    m_port.setDtr(true);
    return n;
}

bool CProllenComm::CheckReply(const Bytes& reply, int count) {
    const QString failure = CheckReplyFrame(
        reply, count, AddressFrameBytes(readText(QStringLiteral("DEVICE"), kBroadcastAddress)),
        false);
    if (!failure.isEmpty()) ShowStatus(failure);
    return failure.isEmpty();
}

bool CProllenComm::CheckWriteReply(const Bytes& reply, int count) {
    const QString failure = CheckReplyFrame(
        reply, count, AddressFrameBytes(readText(QStringLiteral("DEVICE"), kBroadcastAddress)),
        true);
    if (!failure.isEmpty()) ShowStatus(failure);
    return failure.isEmpty();
}

bool CProllenComm::DelayMs(int ms) {
    return waitUntil(m_clock.tickMs() + std::max(ms, 0));
}

bool CProllenComm::waitUntil(std::int64_t deadline) {
    return platform::waitUntilUnlessStopped(
        m_clock, m_host.stopWake(), deadline, [this] { return stopRequested(); }, kStopCheckMs);
}

bool CProllenComm::stopRequested() const {
    return m_host.stopRequested() || m_portLost;
}

void CProllenComm::ShowStatus(const QString& text) {
    m_host.showStatus(text, 0);
}

void CProllenComm::ShowTraffic(bool received, const Bytes& bytes, int count) {
    count = std::clamp(count, 0, static_cast<int>(bytes.size()));
    m_host.traffic(received, Bytes(bytes.begin(), bytes.begin() + count));
}

}  // namespace prollen
