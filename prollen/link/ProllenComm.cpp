#include "ProllenComm.h"

#include <QFileInfo>
#include <algorithm>

#include "common/platform/Clock.h"
#include "common/platform/PortNames.h"
#include "common/platform/SettingsStore.h"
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
    if (!m_port.open(device)) {
        // The texts of old, followed by the device, the reason and where to choose
        // another; the port pane never keeps "就绪" for a port that is not open.
        const QString reason = m_port.lastError();
        if (!QFileInfo::exists(device)) {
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
    const int available = static_cast<int>(bytes.size());
    count = std::clamp(count, 0, available + kMaxTrailingZeros);
    Bytes frame(bytes.begin(), bytes.begin() + std::min(count, available));
    frame.resize(static_cast<std::size_t>(count), 0x00);
    const int preamble = readInt(QStringLiteral("PRECHAR"), 0);
    m_port.setDtr(true);
    const int pause = sendPauseMs();
    if (preamble != 0) {
        for (int i = 0; i < 4; ++i) m_port.writeByte(0xFE);
        DelayMs(kPreamblePauseMs);
    }
    m_port.purgeOutput();
    m_port.purgeInput();
    m_port.clearErrors();
    // A frame with a byte missing is useless to the meter: the first failed
    // write fails the whole send.
    bool failed = false;
    for (const std::uint8_t byte : frame) {
        if (!m_port.writeByte(byte)) {
            m_port.clearErrors();
            reportWriteFailure();
            failed = true;
            break;
        }
        DelayMs(pause);
    }
    // Dropping DTR may switch an RS-485 adapter to receiving: only once the last bit is out.
    if (!failed) m_port.drain();
    m_port.setDtr(false);
    if (failed || count == 0) return 0;
    ShowTraffic(false, frame, count);
    return count;
}

platform::ReadResult CProllenComm::readOne(std::uint8_t& byte, int timeoutMs) {
    const platform::ReadResult result = m_port.readByte(byte, timeoutMs);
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
        result = count;
        int arrived = 1;
        for (int position = 1; position < count; ++position) {
            if ((m_receiveStopped = stopRequested())) {
                result = 0;
                break;
            }
            std::uint8_t byte = 0;
            const platform::ReadResult r = readOne(byte, kFixedReadTimeoutMs);
            if (r == platform::ReadResult::Byte) {
                buffer[arrived++] = byte;
                DelayMs(pause);
            } else if (r == platform::ReadResult::Error) {
                result = 0;
            }
        }
        ShowTraffic(true, buffer, arrived);
        reportParityErrors();
    }
    m_port.setDtr(true);
    m_port.purgeInput();
    DelayMs(afterReplyPauseMs());
    return result;
}

int CProllenComm::ReceiveVariable(Bytes& buffer) {
    buffer.assign(kVariableBufferSize, 0);
    m_receiveStopped = false;
    m_port.clearErrors();
    m_port.setDtr(false);
    m_port.takeParityErrors();
    const int wait = replyWaitMs();
    const int pause = receivePauseMs();
    const std::int64_t start = m_clock.tickMs();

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
    // Bytes that arrive are stored in order and counted; nothing is stored past
    // the buffer, whatever the line sends.
    auto readPositions = [&](int attempts) {
        for (int i = 0; i < attempts && n < kVariableBufferSize; ++i) {
            if ((m_receiveStopped = stopRequested())) return;
            std::uint8_t byte = 0;
            if (readOne(byte, kVariableReadTimeoutMs) == platform::ReadResult::Byte) {
                buffer[n++] = byte;
                DelayMs(pause);
            }
        }
    };
    readPositions(12);
    const int total = (n > 9 ? buffer[9] : 0) + 13;
    if (!m_receiveStopped) readPositions(total - 13);

    if (!m_receiveStopped && buffer[n - 1] != kEnd) {
        const std::int64_t searchStart = m_clock.tickMs();
        while (n < kVariableBufferSize && !(m_receiveStopped = stopRequested())) {
            const std::int64_t before = m_clock.tickMs();
            std::uint8_t byte = 0;
            if (readOne(byte, kVariableReadTimeoutMs) == platform::ReadResult::Byte) {
                buffer[n++] = byte;
                if (byte == kEnd) break;
            }
            const std::int64_t now = m_clock.tickMs();
            if (now - before > kEndSearchReadLimitMs || now - searchStart > wait) break;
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
    const std::int64_t end = m_clock.tickMs() + std::max(ms, 0);
    for (;;) {
        if (stopRequested()) return false;
        const std::int64_t left = end - m_clock.tickMs();
        if (left <= 0) return true;
        m_clock.sleepMs(std::min<std::int64_t>(left, kStopCheckMs));
    }
}

bool CProllenComm::stopRequested() const {
    return m_host.stopRequested();
}

void CProllenComm::ShowStatus(const QString& text) {
    m_host.showStatus(text, 0);
}

void CProllenComm::ShowTraffic(bool received, const Bytes& bytes, int count) {
    count = std::clamp(count, 0, static_cast<int>(bytes.size()));
    m_host.traffic(received, Bytes(bytes.begin(), bytes.begin() + count));
}

}  // namespace prollen
