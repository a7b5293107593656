#pragma once

#include <QString>
#include <cstdint>

#include "SerialPort.h"

namespace platform {

// A serial port on termios, for real ports and pseudo-terminals. The device is
// held exclusively (TIOCEXCL, plus an flock that also keeps out a second
// program running as root). On a pseudo-terminal the line settings and modem
// lines mean nothing, so their refusals are accepted and a vanished peer reads
// as silence; on a real port they are errors. One user at a time.
class PosixSerialPort final : public SerialPort {
public:
    PosixSerialPort() = default;
    ~PosixSerialPort() override;
    PosixSerialPort(const PosixSerialPort&) = delete;
    PosixSerialPort& operator=(const PosixSerialPort&) = delete;

    bool open(const QString& device) override;
    bool isOpen() const override { return m_fd >= 0; }
    void close() override;

    bool getLine(LineSettings& out) override;
    bool setLine(const LineSettings& settings) override;

    bool writeByte(std::uint8_t byte) override;
    ReadResult readByte(std::uint8_t& byte) override;
    ReadResult readByte(std::uint8_t& byte, int timeoutMs) override;

    bool setDtr(bool on) override;
    bool setRts(bool on) override;
    void purgeInput() override;
    void purgeOutput() override;
    void clearErrors() override;

    QString lastError() const override { return m_error; }
    QString note() const override { return m_note; }

    // True when the open device is the slave side of a pseudo-terminal.
    bool isPseudoTerminal() const { return m_pty; }

private:
    bool fail(const QString& what, int error);
    bool notOpen();
    bool setModemLine(int line, bool on);

    int m_fd = -1;
    bool m_pty = false;
    bool m_dtr = false;
    bool m_rts = false;
    QString m_device;
    QString m_error;
    QString m_note;
};

}  // namespace platform
