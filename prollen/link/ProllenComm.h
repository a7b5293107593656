#pragma once

#include <QString>
#include <array>
#include <cstdint>

#include "ProllenFrame.h"
#include "ProllenReplies.h"
#include "common/platform/Bytes.h"
#include "common/platform/SerialPort.h"

namespace platform {
class Clock;
class SettingsStore;
class UserHost;
}  // namespace platform

namespace prollen {

// A delay setting of section "test" (text, ms) with the range the options
// screen takes; the link waits within it whatever the settings file holds.
struct DelaySetting {
    const char* checkKey;
    const char* textKey;
    const char* defaultText;
    int minimum;
    int maximum;
};
inline constexpr DelaySetting kDelaySettings[] = {
    {"CMLYS", "MLYS", "100", 0, 60000},
    {"CMLDDSJ", "MLDDSJ", "3000", 0, 60000},
    {"CZJYS", "ZJYS", "10", 0, 1000},
    {"CFSZJYS", "FSZJYS", "10", 0, 1000},
};
// The range of the delay whose text key is given; null for another key.
const DelaySetting* FindDelaySetting(const QString& textKey);
// A delay text as the link takes it: the C library's decimal conversion,
// clamped to the range (negative values count as 0).
int DelayValue(const QString& text, const DelaySetting& range);

// Prollen's whole connection to the meter bus: opens the port from section
// "test", builds DL/T 645 requests in one frame buffer, sends them with DTR
// line control, receives fixed- or variable-length replies, checks them, and
// reports status texts and traffic lines through the user host. Every setting
// is read at the moment of use; every wait sleeps on the clock.
class CProllenComm {
public:
    CProllenComm(platform::SerialPort& port, platform::Clock& clock,
                 platform::SettingsStore& settings, platform::UserHost& host);
    CProllenComm(const CProllenComm&) = delete;
    CProllenComm& operator=(const CProllenComm&) = delete;

    // Size of the buffer ReceiveVariable fills; it never stores more.
    static constexpr int kVariableBufferSize = 300;

    bool OpenPort();
    void ClosePort();

    // Fills the frame buffer; false (buffer cleared) when length exceeds what it holds.
    // Data bytes missing from `data` count as 0.
    bool BuildFrame(int kind, std::uint8_t control, std::uint8_t length, const Bytes& data);
    // The 62-byte frame buffer; bytes behind the frame are 0x00.
    Bytes FrameBuffer() const { return Bytes(m_frame.begin(), m_frame.end()); }

    // Sends `count` bytes: those of `bytes`, then 0x00 for any beyond them (the
    // frame buffer's trailing zeros), at most 4 of them. count on success, 0 on failure.
    int SendFrame(const Bytes& bytes, int count);
    // Waits for a start byte and reads count - 1 further bytes into buffer
    // (resized to count; positions for which nothing arrived stay 0). Returns
    // count when a start byte came, else 0.
    int ReceiveFixed(Bytes& buffer, int count);
    // Reads one frame of variable length into buffer (resized to
    // kVariableBufferSize, zeroed); returns the number of bytes that arrived.
    int ReceiveVariable(Bytes& buffer);

    bool CheckReply(const Bytes& reply, int count);
    bool CheckWriteReply(const Bytes& reply, int count);

    // Reads one item (di as written, e.g. 0x901F; DI0 goes first on the wire).
    // out receives `length` data bytes still carrying the +0x33 of the line.
    bool ReadData(std::uint16_t di, int length, Bytes& out);
    // Reads one load-record block. out receives the bytes from reply offset 13
    // on, as many as the length byte names but never more than arrived.
    bool ReadBlock(const Bytes& selector, bool shortForm, Bytes& out);
    // Writes one item with the programming password; true when confirmed.
    bool WriteData(std::uint16_t di, int length, const Bytes& data);

    // The single-phase meter's variants: its address in text order (DEVICE,
    // default 9999AAAAAAAA), writes without a password by control 0x1A (values
    // below four bytes) or 0x04, each reply checked.
    bool BuildFrameSP(int kind, std::uint8_t control, std::uint8_t length, const Bytes& data);
    bool ReadDataSP(std::uint16_t di, int length, Bytes& out);
    bool WriteDataSP(std::uint16_t di, int length, const Bytes& data);
    bool WriteAddressSP();

    // The basic meter commands.
    void BroadcastTime();
    bool WriteAddress();
    bool ChangeBaud();
    bool ChangePassword();
    // Demand reset and meter clear read the meter's answer: true when accepted.
    bool ResetDemand();
    bool ClearMeter();

    // Waits ms milliseconds in short steps; false (at once) when the user asked
    // to stop, so no wait outlasts a Stop by more than one step.
    bool DelayMs(int ms);
    bool stopRequested() const;
    void ShowStatus(const QString& text);
    void ShowTraffic(bool received, const Bytes& bytes, int count);
    static std::uint8_t ToBcd(int n) { return prollen::ToBcd(n); }

    platform::SerialPort& port() { return m_port; }
    platform::Clock& clock() { return m_clock; }
    platform::SettingsStore& settings() { return m_settings; }
    platform::UserHost& host() { return m_host; }

    // Settings of section "test" as the link reads them.
    int readInt(const QString& key, int def);
    QString readText(const QString& key, const QString& def);
    // The reply wait W, the receive and send byte pauses and the pause after a
    // fixed receive in ms, each within its range.
    int replyWaitMs();
    int receivePauseMs();
    int sendPauseMs();
    int afterReplyPauseMs();

private:
    platform::ReadResult readOne(std::uint8_t& byte, int timeoutMs);
    // Sleeps until the tick `deadline` in steps of at most 50 ms; false (at once) on Stop.
    bool waitUntil(std::int64_t deadline);
    // Reports the bytes of a request that did not go out whole (never as sent); 0.
    int cutSend(const Bytes& written, std::size_t frameSize);
    // How long a drain of `bytes` may take: their time on the line plus a margin.
    int drainLimitMs(std::size_t bytes);
    // One character's time on the line at the port's current settings.
    std::int64_t byteTimeMs();
    int sendBuilt(int count);
    // A fixed reply of `expected` bytes: 0 -> "无应答", other count -> length text.
    bool receiveExpected(Bytes& reply, int expected, bool writeReply);
    // ReadData, or ReadDataSP for the single-phase meter's frame and address order.
    bool readItem(std::uint16_t di, int length, Bytes& out, bool singlePhase);
    // Reads the answer to a demand reset or meter clear and shows its outcome.
    bool receiveClearReply(std::uint8_t accepted, const QString& command);
    // Shows and traces the bytes of the last receive that failed their parity check.
    void reportParityErrors();
    int delaySetting(const char* textKey);
    QString singlePhaseAddress();
    // Port messages: a text followed by the port's reason; the pane of a port
    // that is not open; the status of a byte the port would not take.
    static QString withReason(const QString& text, const QString& reason);
    void showPortClosed();
    void reportWriteFailure();

    platform::SerialPort& m_port;
    platform::Clock& m_clock;
    platform::SettingsStore& m_settings;
    platform::UserHost& m_host;
    QString m_portName = QStringLiteral("COM1");  // the port number last opened, for the pane
    std::array<std::uint8_t, kFrameBufferSize> m_frame{};
    // The last receive ended because the user asked to stop.
    bool m_receiveStopped = false;
    // The port went away during this receive (a server closed the connection):
    // the receive ends at once, and the next send opens the port again.
    bool m_portLost = false;
    bool m_reopen = false;
    bool m_networkPort = false;  // the port opened last is a network port
};

// The process-wide link. main() binds the real one; a test binds its own with
// ProllenBinding for the test's lifetime.
extern CProllenComm* g_prollen;

class ProllenBinding {
public:
    explicit ProllenBinding(CProllenComm& comm) : m_previous(g_prollen) { g_prollen = &comm; }
    ~ProllenBinding() { g_prollen = m_previous; }
    ProllenBinding(const ProllenBinding&) = delete;
    ProllenBinding& operator=(const ProllenBinding&) = delete;

private:
    CProllenComm* m_previous;
};

}  // namespace prollen
