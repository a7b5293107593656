#include "Communication.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "common/platform/Clock.h"
#include "common/platform/PortNames.h"
#include "common/platform/SerialPort.h"
#include "common/platform/SettingsStore.h"
#include "common/platform/StopWait.h"
#include "common/platform/UserHost.h"
#include "quarvel/link/AlarmTunes.h"

namespace quarvel {

CCommunication* g_comm = nullptr;
int g_replyOk = 0;
int g_alarmBeep = 0;

namespace {

constexpr int kMaxLogLines = 100;
constexpr int kSilenceMs = 200;
constexpr int kReopenPauseMs = 10;
// The longest reply any protocol of this link allows: a DL/T 645 frame with 255
// data bytes (12 + 255 bytes, longer than any Shanghai frame, Modbus reply or GPS
// record) behind a preamble of up to 16 bytes FE. More bytes than this mean a
// line that does not fall silent, and the receive ends.
constexpr std::size_t kLongestReplyBytes = 16 + 12 + 255;
// A reply still coming in when the time-out budget (receive delay and reply
// budget) has passed twice over ends too; at least this long after the time-out.
constexpr std::int64_t kMinOverrunMs = 1000;
// Every wait looks at the Stop request at least this often.
constexpr std::int64_t kStopCheckMs = 50;
// A drain may take the frame's time on the line plus this (driver and adapter latency).
constexpr std::int64_t kDrainMarginMs = 500;

}  // namespace

int ReadDurationSetting(platform::SettingsStore& settings, const char* key) {
    for (const DurationSetting& d : kDurationSettings) {
        if (std::string_view(d.key) != key) continue;
        const int value = settings.readInt(kSection, QLatin1String(key), d.defaultValue);
        return std::clamp(value, d.minimum, d.maximum);
    }
    return 0;
}

CCommunication::CCommunication(platform::SerialPort& port, platform::Clock& clock,
                               platform::SettingsStore& settings, platform::UserHost& host,
                               platform::Sound& sound)
    : m_port(port), m_clock(clock), m_settings(settings), m_host(host), m_sound(sound) {}

// The port belongs to whoever created it and is closed by its own destructor.
CCommunication::~CCommunication() = default;

int CCommunication::ReadSetting(const char* key, int def) {
    return m_settings.readInt(kSection, QLatin1String(key), def);
}

bool CCommunication::OpenPort() {
    int portNumber = ReadSetting("COMPORT", 2);
    if (portNumber < 1 || portNumber > 6) portNumber = 1;
    const QString name = QStringLiteral("COM%1").arg(portNumber);

    const int baud = ReadSetting("BAUD", 1200);
    const int dataBits = ReadSetting("DATA", 8);
    const int stop = ReadSetting("STOP", 10);
    const int check = ReadSetting("CHECK", 3);
    const int dtrControl = ReadSetting("DTRControl", 0);
    const int rtsControl = ReadSetting("RTSControl", 0);

    if (m_port.isOpen()) m_port.close();
    if (!m_port.open(platform::resolvePortName(m_settings, kSection, name))) return false;

    m_lineSettings = platform::LineSettings{};
    if (!m_port.getLine(m_lineSettings)) return false;

    m_lineSettings.baud = baud;
    m_lineSettings.dataBits = dataBits;
    // Values outside each table keep what the port had.
    if (dtrControl == 0 || dtrControl == 1) m_lineSettings.dtrOn = dtrControl == 1;
    if (rtsControl == 0 || rtsControl == 1) m_lineSettings.rtsOn = rtsControl == 1;
    switch (check) {
        case 1:
            m_lineSettings.parity = platform::Parity::None;
            break;
        case 2:
            m_lineSettings.parity = platform::Parity::Odd;
            break;
        case 3:
            m_lineSettings.parity = platform::Parity::Even;
            break;
        case 4:
            m_lineSettings.parity = platform::Parity::Mark;
            break;
        case 5:
            m_lineSettings.parity = platform::Parity::Space;
            break;
        default:
            break;
    }
    switch (stop) {
        case 10:
            m_lineSettings.stopBits = platform::StopBits::One;
            break;
        case 15:
            m_lineSettings.stopBits = platform::StopBits::OneAndHalf;
            break;
        case 20:
            m_lineSettings.stopBits = platform::StopBits::Two;
            break;
        default:
            break;
    }
    m_lineSettings.parityCheck = true;

    if (!m_port.setLine(m_lineSettings)) {
        m_host.trace(QStringLiteral("Set dcb error"));
        return false;
    }
    // What the port had to change (1.5 stop bits set as 2) goes where the user sees it.
    const QString note = m_port.note();
    if (!note.isEmpty()) {
        m_host.trace(note);
        m_host.showStatus(note, 0);
    }
    return true;
}

bool CCommunication::StopRequested() const {
    return m_host.stopRequested();
}

bool CCommunication::PauseUnlessStopped(std::int64_t ms) {
    return WaitUntil(m_clock.tickMs() + std::max<std::int64_t>(ms, 0));
}

bool CCommunication::WaitUntil(std::int64_t deadline) {
    return platform::waitUntilUnlessStopped(
        m_clock, m_host.stopWake(), deadline, [this] { return StopRequested(); }, kStopCheckMs);
}

bool CCommunication::CutSend(const Bytes& frame, std::size_t written) {
    // What is still queued never reaches the meter, and the lines go back to
    // receiving as after a whole frame.
    m_port.purgeOutput();
    m_port.setRts(true);
    if (written > 0)
        m_host.trafficCut(Bytes(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(written)),
                          frame.size());
    return false;
}

bool CCommunication::SendFrame(const Bytes& frame, SendMode mode) {
    // A Stop that came before the request: nothing more goes out.
    if (StopRequested()) return false;
    QString openFailure;  // why the port could not be opened, naming the device
    if (!m_port.isOpen()) {
        if (!OpenPort() && !m_port.isOpen()) openFailure = m_port.lastError();
        m_clock.sleepMs(kReopenPauseMs);
    }
    m_port.setDtr(ReadSetting("DTRSend", 0) == 0);
    m_port.setRts(ReadSetting("RTSSend", 0) == 0);
    const int byteDelay = ReadDurationSetting(m_settings, "ZJYS");
    m_port.purgeInput();

    auto refused = [&] {
        m_port.clearErrors();
        // A port that could not be opened, or whose device went away, says which
        // device and why; a refusal on an open port keeps the general message.
        const QString reason = !openFailure.isEmpty() ? openFailure
                               : m_port.isOpen()      ? QString()
                                                      : m_port.lastError();
        m_host.message(reason.isEmpty()
                           ? QStringLiteral("串口错误，请检查是否被其它程序或设备占用了！")
                           : reason,
                       QString(), platform::MessageIcon::Warning);
        return false;
    };

    m_sentText.clear();
    m_sentText.reserve(static_cast<qsizetype>(frame.size()) * 3);
    // Without a byte delay the frame goes out in one write (one packet on a network port).
    if (mode == SendMode::Whole || byteDelay <= 0) {
        if (!m_port.writeBytes(frame)) return refused();
        for (const std::uint8_t byte : frame) {
            m_sentText += QLatin1Char(' ');
            AppendHexText(m_sentText, byte);
        }
    } else {
        // Byte n goes out at start + n x ZJYS and the frame ends at start + size x
        // ZJYS, whatever each wake-up overslept. A Stop between two bytes cuts the
        // request there.
        const std::int64_t start = m_clock.tickMs();
        for (std::size_t i = 0; i < frame.size(); ++i) {
            if (i > 0 && !WaitUntil(start + static_cast<std::int64_t>(i) * byteDelay))
                return CutSend(frame, i);
            if (!m_port.writeByte(frame[i])) return refused();
            m_sentText += QLatin1Char(' ');
            AppendHexText(m_sentText, frame[i]);
        }
        // A Stop in the pause after the last byte leaves the frame whole: the
        // receive that follows ends at once.
        WaitUntil(start + static_cast<std::int64_t>(frame.size()) * byteDelay);
    }

    // RTS may switch an RS-485 adapter to receiving: only once the last bit is out.
    // The frame's time on the line bounds the wait, so a port held by flow control
    // (or a transmitter that does not send) cannot hang the pass.
    const int drainMs = static_cast<int>(
        std::min<std::int64_t>(platform::lineTimeMs(m_lineSettings, frame.size()) + kDrainMarginMs,
                               std::numeric_limits<int>::max()));
    if (!m_port.drainWithin(drainMs, [this] { return StopRequested(); })) {
        if (!StopRequested()) {
            m_host.message(m_port.lastError(), QString(), platform::MessageIcon::Warning);
            m_host.endPass();
        }
        return CutSend(frame, frame.size());
    }
    LogTraffic(false, m_sentText);
    m_port.setRts(true);
    // The output queue is not discarded: with a short byte delay the frame's last
    // bytes are still on their way out, and discarding them would cut the request.
    m_host.traffic(false, frame);
    return true;
}

Bytes CCommunication::ReceiveFrame() {
    Bytes reply;
    const int byteDelay = ReadDurationSetting(m_settings, "ZJYS");
    m_port.setDtr(ReadSetting("DTRReceive", 0) == 0);
    m_port.setRts(ReadSetting("RTSReceive", 0) == 0);
    m_port.takeParityErrors();  // counts belong to this reply only
    bool byteInThisPass = true;
    bool anythingReceived = false;
    m_receiveCut = false;

    const std::int64_t waitTime = ReadDurationSetting(m_settings, "MMDDSJ");
    const std::int64_t receiveDelay = ReadDurationSetting(m_settings, "RECEIVEDELAY");
    const std::int64_t budget = waitTime - receiveDelay - kSilenceMs;
    // When a silent meter times out, from the beginning of the receive; a reply
    // still coming in at twice that ends there.
    const std::int64_t begin = m_clock.tickMs();
    const std::int64_t timeoutAfter = receiveDelay + std::max<std::int64_t>(budget, 0);
    const std::int64_t overrunAt =
        begin + std::max(2 * timeoutAfter, timeoutAfter + kMinOverrunMs);
    // Reading one byte per ZJYS is slower than the line when ZJYS is longer than a
    // character: that lag is the link's own and extends the bound for each byte read.
    const std::int64_t readLagMs =
        std::max<std::int64_t>(byteDelay - platform::lineTimeMs(m_lineSettings, 1), 0);

    // A Stop ends every wait here: the receive delay, the wait for the first
    // byte and a line that keeps sending.
    bool stopped = !PauseUnlessStopped(receiveDelay);
    const std::int64_t start = m_clock.tickMs();
    // The read pauses follow one schedule from the start (each read ZJYS after
    // the one before, the silence wait in between), so oversleeping never adds up.
    std::int64_t next = start;
    // A port that goes away during this wait ends it; one that was never open waits it out.
    const bool portWasOpen = m_port.isOpen();

    // Takes a byte read at readAt. A line that never falls silent (noise, an endless
    // preamble, another talker) ends the reply by its length or by time, whichever
    // comes first: false then.
    auto take = [&](std::uint8_t byte, std::int64_t readAt) {
        reply.push_back(byte);
        if (reply.size() > kLongestReplyBytes) {
            m_receiveCut = true;
            m_host.showStatus(
                QStringLiteral("接收不正确！已收到 %1 字节，线路仍未停顿").arg(reply.size()), 0);
            return false;
        }
        const std::int64_t limit = overrunAt + static_cast<std::int64_t>(reply.size()) * readLagMs;
        if (readAt >= limit) {
            m_receiveCut = true;
            m_host.showStatus(QStringLiteral("接收不正确！%1 ms 后线路仍未停顿").arg(limit - begin),
                              0);
            return false;
        }
        return true;
    };

    while (!stopped) {
        if (StopRequested()) {
            stopped = true;
            break;
        }
        std::uint8_t byte = 0;
        platform::ReadResult result;
        if (byteDelay <= 0 && !anythingReceived) {
            // Without a byte delay the original polls continuously; waiting for
            // the first byte up to the end of the budget gives the same timing
            // without spinning.
            const std::int64_t left = budget - (m_clock.tickMs() - start) + 1;
            result = m_port.readByte(
                byte, static_cast<int>(std::clamp<std::int64_t>(left, 0, kStopCheckMs)));
        } else {
            result = m_port.readByte(byte);
        }

        if (result == platform::ReadResult::Byte) {
            anythingReceived = true;
            byteInThisPass = true;
            if (!take(byte, m_clock.tickMs())) break;
            // Bytes already waiting would be there at their own reads, ZJYS apart:
            // they are taken now as read then (until a Stop), and only the last read
            // is waited for.
            bool cut = false;
            while (byteDelay > 0 && !StopRequested() &&
                   m_port.readByte(byte) == platform::ReadResult::Byte) {
                next += byteDelay;
                if ((cut = !take(byte, next))) break;
            }
            if (cut) break;
        } else if (result == platform::ReadResult::Error && portWasOpen && !m_port.isOpen()) {
            // The port went away (a server closed the connection, an adapter was
            // pulled out): the request ends now in the port's words; the next
            // request opens the port again.
            m_host.showStatus(m_port.lastError(), 0);
            stopped = true;
            break;
        } else if (!anythingReceived) {
            if (m_clock.tickMs() - start > budget) {
                if (g_alarmBeep) PlayAlarmTune(m_sound, 1);
                m_host.showStatus(QStringLiteral("超时！"), 0);
                break;
            }
        } else if (byteInThisPass) {
            byteInThisPass = false;
            // The silence is counted from the empty read itself, so a read that
            // caught up with the schedule cannot shorten it.
            next = std::max(next, m_clock.tickMs()) + kSilenceMs;
            if (!WaitUntil(next)) {
                stopped = true;
                break;
            }
        } else {
            break;
        }

        if (byteDelay > 0) {
            next += byteDelay;
            if (!WaitUntil(next)) {
                stopped = true;
                break;
            }
        } else if (result == platform::ReadResult::Error) {
            // A port that refuses at once must still let time pass.
            m_clock.sleepMs(1);
        }
    }
    m_receiveStopped = stopped;

    m_parityErrors = m_port.takeParityErrors();
    if (m_parityErrors > 0) {
        m_host.trace(QStringLiteral("Parity error in %1 received bytes").arg(m_parityErrors));
        m_host.showStatus(ParityErrorText(m_parityErrors), 0);
    }

    QString text;
    text.reserve(static_cast<qsizetype>(reply.size()) * 3);
    for (const std::uint8_t byte : reply) {
        AppendHexText(text, byte);
        text += QLatin1Char(' ');
    }
    LogTraffic(true, text);
    m_host.traffic(true, reply);
    return reply;
}

void CCommunication::LogTraffic(bool received, const QString& line) {
    std::lock_guard lock(m_logMutex);
    m_log.append((received ? QStringLiteral("1 ") : QStringLiteral("0")) + line);
    if (m_log.size() > kMaxLogLines) m_log.clear();
}

QStringList CCommunication::TrafficLog() const {
    std::lock_guard lock(m_logMutex);
    return m_log;
}

void CCommunication::ClearTrafficLog() {
    std::lock_guard lock(m_logMutex);
    m_log.clear();
}

Bytes CCommunication::CheckReply() {
    const Bytes reply = ReceiveFrame();
    // A reply cut short by Stop is not judged: the pass ends here.
    if (reply.empty() || m_receiveStopped) return {};
    // A line that did not fall silent: already reported, a failed reply.
    if (m_receiveCut) {
        if (g_alarmBeep) PlayAlarmTune(m_sound, 2);
        return {};
    }
    // A rejection names the parity errors that probably caused it.
    const QString parityNote =
        m_parityErrors > 0 ? QStringLiteral("（") + ParityErrorText(m_parityErrors) +
                                 QStringLiteral("）")
                           : QString();

    CheckedReply checked = CheckReplyBytes(reply);
    switch (checked.verdict) {
        case ReplyVerdict::Empty:
            return {};
        case ReplyVerdict::NoFrame:
            if (g_alarmBeep) PlayAlarmTune(m_sound, 2);
            return {};
        case ReplyVerdict::Short:
            if (g_alarmBeep) PlayAlarmTune(m_sound, 2);
            m_host.showStatus(QStringLiteral("接收不正确！请试试增加字节延时") + parityNote, 0);
            return {};
        case ReplyVerdict::BadChecksum:
            if (g_alarmBeep) PlayAlarmTune(m_sound, 2);
            m_host.showStatus(QStringLiteral("校验和错误") + parityNote, 0);
            return {};
        case ReplyVerdict::Accepted:
            break;
    }
    g_replyOk = 1;
    return std::move(checked.frame);
}

}  // namespace quarvel
