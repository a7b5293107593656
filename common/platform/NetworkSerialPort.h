#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "NetworkPortName.h"
#include "SystemSerialPort.h"

namespace platform {

class SettingsStore;

// The settings key of the connect time-out in milliseconds, in the program's section.
inline const QString kNetConnectTimeoutKey = QStringLiteral("NetConnectTimeout");
constexpr int kDefaultNetConnectTimeoutMs = 3000;
// The connect time-out the user set (kept within 100 ms .. 60 s).
int networkConnectTimeoutMs(SettingsStore& store, const QString& section);

// The note shown once per opening of a raw TCP port.
inline const QString kRawTcpNote = QStringLiteral(
    "网络串口（原始TCP）：波特率、数据位、校验位、停止位和DTR/RTS由串口服务器决定，"
    "本程序无法控制。");

// A serial port on a serial device server: a raw TCP stream, or Telnet with the
// COM-PORT option (RFC 2217). Every wait (resolving, connecting, negotiating,
// writing into a full socket, timed reads, drain) looks at the Stop request at
// least every 20 ms, and connecting and negotiating together never take longer
// than the connect time-out. A server that closes the connection closes the port
// with "已断开"; the next open connects again.
class NetworkSerialPort final : public SerialPort {
public:
    explicit NetworkSerialPort(PortWaitHooks hooks = {});
    ~NetworkSerialPort() override;
    NetworkSerialPort(const NetworkSerialPort&) = delete;
    NetworkSerialPort& operator=(const NetworkSerialPort&) = delete;

    bool open(const QString& name) override;
    bool isOpen() const override { return m_fd >= 0; }
    void close() override;

    bool getLine(LineSettings& out) override;
    bool setLine(const LineSettings& settings) override;

    bool writeByte(std::uint8_t byte) override;
    // The whole frame in one send (0xFF doubled on a Telnet port).
    bool writeBytes(const Bytes& bytes) override;
    ReadResult readByte(std::uint8_t& byte) override;
    ReadResult readByte(std::uint8_t& byte, int timeoutMs) override;

    bool setDtr(bool on) override;
    bool setRts(bool on) override;
    void purgeInput() override;
    void purgeOutput() override;
    bool drain() override;
    void clearErrors() override {}

    QString lastError() const override { return m_error; }
    QString note() const override { return m_note; }

private:
    bool stopRequested() const;
    int connectTimeoutMs() const;
    bool connectTo(const NetworkPortAddress& address, std::int64_t deadline);
    bool negotiate(std::int64_t deadline);
    // Waits until the socket can be read (or written), a deadline passes or Stop
    // is asked; 1 ready, 0 time out or Stop, -1 error.
    int waitSocket(short events, std::int64_t deadline);
    // Reads what the socket holds into the input queue; false when the server
    // closed the connection or it failed (the port is then closed).
    bool pump();
    void feed(std::uint8_t raw);
    void handleOption(std::uint8_t command, std::uint8_t option);
    void handleSubnegotiation();
    bool sendRaw(const std::uint8_t* data, std::size_t size);
    bool sendComPort(std::uint8_t command, const std::uint8_t* value, std::size_t size);
    bool setModemLine(bool on, bool& known, bool& level, std::uint8_t onCode, std::uint8_t offCode);
    bool disconnected(const QString& reason);
    bool notOpen();

    PortWaitHooks m_hooks;
    int m_fd = -1;
    NetworkPortAddress m_address;
    QString m_name;
    QString m_error;
    QString m_note;
    QString m_closedReason;
    bool m_telnet = false;
    bool m_noteDue = false;
    std::deque<std::uint8_t> m_input;

    // Telnet receive state.
    enum class Rx { Data, Iac, Option, Sub, SubIac };
    Rx m_rx = Rx::Data;
    std::uint8_t m_command = 0;
    std::vector<std::uint8_t> m_sub;
    std::array<bool, 256> m_willSent{};
    std::array<bool, 256> m_wontSent{};
    std::array<bool, 256> m_doSent{};
    std::array<bool, 256> m_dontSent{};
    bool m_comPortAccepted = false;
    bool m_comPortRefused = false;
    unsigned m_acks = 0;  // COM-PORT replies seen, one bit per command

    LineSettings m_line;
    bool m_dtrKnown = false;
    bool m_rtsKnown = false;
    // When the server's transmitter is expected to have sent every byte written.
    std::int64_t m_lineFreeAtUs = 0;
};

}  // namespace platform
