#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <mutex>

#include "common/platform/Bytes.h"
#include "common/platform/SerialPort.h"

namespace platform {
class Clock;
class SerialPort;
class SettingsStore;
class Sound;
class UserHost;
}  // namespace platform

namespace quarvel {

using platform::Bytes;

// Settings section of Quarvel in the settings store.
inline const QString kSection = QStringLiteral("kvl485");

// A duration setting (ms) with its default and the range the communication
// settings dialog allows. Whatever the settings file holds, the link waits
// within this range, so no stored value can hang a pass.
struct DurationSetting {
    const char* key;
    int defaultValue;
    int minimum;
    int maximum;
};
inline constexpr DurationSetting kDurationSettings[] = {
    {"MLYS", 800, 0, 60000},
    {"MMDDSJ", 2000, 0, 60000},
    {"ZJYS", 10, 0, 1000},
    {"RECEIVEDELAY", 500, 0, 500000},
};
// Reads one of kDurationSettings from section kvl485, clamped to its range
// (negative values count as 0). An unknown key reads 0.
int ReadDurationSetting(platform::SettingsStore& settings, const char* key);

// What the reply check finds in the bytes of one reply.
enum class ReplyVerdict {
    Empty,        // nothing arrived
    NoFrame,      // no 0x68 .. 0x68 frame start
    Short,        // the frame ends before its length byte says
    BadChecksum,  // the checksum does not match
    Accepted,
};
struct CheckedReply {
    ReplyVerdict verdict = ReplyVerdict::Empty;
    Bytes frame;  // Accepted: the reply from its first 0x68 on
};

// Quarvel's one serial link: opens the port from the settings, sends a frame byte
// by byte with its line control, collects the reply until the line falls silent,
// logs both as hexadecimal lines and checks DL/T 645 replies.
class CCommunication {
public:
    CCommunication(platform::SerialPort& port, platform::Clock& clock,
                   platform::SettingsStore& settings, platform::UserHost& host,
                   platform::Sound& sound);
    virtual ~CCommunication();

    // How a frame goes out: byte by byte with the byte delay ZJYS after each, or
    // in one write (Modbus RTU, whose slaves take a gap of 1.5 characters as the
    // end of the frame).
    enum class SendMode { Paced, Whole };

    bool OpenPort();
    // False when a byte was refused, when the user stopped the send (the bytes
    // that went out are reported as a request cut short, never as sent) or when
    // the port could not send the frame in its time on the line.
    bool SendFrame(const Bytes& frame, SendMode mode = SendMode::Paced);
    Bytes ReceiveFrame();
    // How the last ReceiveFrame ended: by a Stop (what arrived is not to be
    // judged), or cut off because the line did not fall silent (already reported).
    bool ReceiveStopped() const { return m_receiveStopped; }
    bool ReceiveCut() const { return m_receiveCut; }
    void LogTraffic(bool received, const QString& line);

    // Frame helpers (pure).
    static std::uint8_t HexToByte(const QString& text);
    static Bytes& AppendChecksum(Bytes& frame);
    static int FindFrameStart(const Bytes& reply);
    static bool VerifyChecksum(const Bytes& frame);
    // The reply check on the bytes of one reply (pure; CheckReply reports it).
    static CheckedReply CheckReplyBytes(const Bytes& reply);

    // Receives one reply and checks it; the accepted frame from its first 0x68,
    // or an empty array when rejected (already reported). Sets g_replyOk on success.
    Bytes CheckReply();
    // True when the last receive ended because the user asked to stop.
    bool LastReceiveStopped() const { return m_receiveStopped; }

    // Sleeps ms milliseconds in short steps; false (at once) when the user asked
    // to stop the pass, so no wait outlasts a Stop by more than one step.
    bool PauseUnlessStopped(std::int64_t ms);
    // Sleeps until the tick `deadline` in steps of at most 50 ms; false (at once)
    // when the user asked to stop. Pacing waits for deadlines counted from the
    // start of a frame, so a late wake-up never adds up over the frame.
    bool WaitUntil(std::int64_t deadline);
    // The user asked to stop, or the link ended the pass.
    bool StopRequested() const;

    // A copy of the traffic log, oldest line first.
    QStringList TrafficLog() const;
    // Starts the traffic log afresh.
    void ClearTrafficLog();

    platform::SerialPort& port() { return m_port; }
    platform::Clock& clock() { return m_clock; }
    platform::SettingsStore& settings() { return m_settings; }
    platform::UserHost& host() { return m_host; }
    platform::Sound& sound() { return m_sound; }

private:
    int ReadSetting(const char* key, int def);
    // Reports the bytes of a request that did not go out whole; returns false.
    bool CutSend(const Bytes& frame, std::size_t written);

    platform::SerialPort& m_port;
    platform::Clock& m_clock;
    platform::SettingsStore& m_settings;
    platform::UserHost& m_host;
    platform::Sound& m_sound;
    platform::LineSettings m_lineSettings;
    QString m_sentText;
    // The last receive ended because the user asked to stop.
    bool m_receiveStopped = false;
    // The last receive ended because the line did not fall silent in time.
    bool m_receiveCut = false;
    // Bytes of the last reply that arrived with a parity error.
    int m_parityErrors = 0;
    mutable std::mutex m_logMutex;
    QStringList m_log;
};

// The process-wide link. main() binds the real one; a test binds its own with
// CommBinding for the test's lifetime.
extern CCommunication* g_comm;

class CommBinding {
public:
    explicit CommBinding(CCommunication& comm) : m_previous(g_comm) { g_comm = &comm; }
    ~CommBinding() { g_comm = m_previous; }
    CommBinding(const CommBinding&) = delete;
    CommBinding& operator=(const CommBinding&) = delete;

private:
    CCommunication* m_previous;
};

// Success flag of the command cycle; set to 1 by CheckReply on an accepted reply.
extern int g_replyOk;
// When non-zero, failures play the alarm tunes. Set by the settings dialog only.
extern int g_alarmBeep;

// Two upper-case hexadecimal digits ("0A", "FE").
QString ByteToHexText(std::uint8_t byte);
// Appends the same two digits to text, without a string of their own.
void AppendHexText(QString& text, std::uint8_t byte);
// Two lower-case hexadecimal digits of (byte - 0x33) mod 256.
QString ReplyByteToHex(std::uint8_t byte);
// "收到的数据有奇偶校验错：n 个字节": a reply with bytes that failed their parity check.
QString ParityErrorText(int bytes);
// Text into pane 0 of the status bar, through g_comm's host.
void ShowStatusText(const QString& text);
// Tune 1 (time-out) or 2 (bad reply) through g_comm's sound; others play nothing.
void AlarmBeep(int pattern);

}  // namespace quarvel
