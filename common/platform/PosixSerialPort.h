#pragma once

#include <termios.h>

#include <QString>
#include <cstdint>
#include <optional>

#include "SerialPort.h"

namespace platform {

// The input mode flags for a port: with parity checking, a byte that fails its
// check is marked in the input (PARMRK: FF 00 byte) rather than replaced by 0
// or dropped; a real FF then reads as FF FF. Without it nothing is checked.
tcflag_t inputModeFlags(tcflag_t current, bool parityCheck);

// Sets the flags every port is opened with: raw input and output, no hardware or
// software flow control, CLOCAL and CREAD, reads that return at once.
void rawLineFlags(termios& line);

// Reads the marked input of PARMRK back into bytes: FF FF is FF, FF 00 b is b
// received with a parity or framing error; every other byte is itself.
class ParityMarkDecoder {
public:
    struct Byte {
        std::uint8_t value;
        bool parityError;
    };
    // Takes one raw byte; returns a byte once one is complete.
    std::optional<Byte> feed(std::uint8_t raw);
    void reset() { m_state = State::Plain; }
    bool midSequence() const { return m_state != State::Plain; }

private:
    enum class State { Plain, AfterMark, AfterMarkZero };
    State m_state = State::Plain;
};

// Why a device could not be opened, in words a user can act on: the device, the
// reason (missing, no permission with the group to join, in use) and what to do,
// naming the program's own settings screen `place`.
QString openFailureText(const QString& device, int error, const QString& group,
                        const QString& place = QStringLiteral("通信设置"));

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
    void setSettingsPlace(const QString& place) override { m_place = place; }
    void close() override;

    bool getLine(LineSettings& out) override;
    bool setLine(const LineSettings& settings) override;

    bool writeByte(std::uint8_t byte) override;
    bool writeBytes(const Bytes& bytes) override;
    ReadResult readByte(std::uint8_t& byte) override;
    ReadResult readByte(std::uint8_t& byte, int timeoutMs) override;

    bool setDtr(bool on) override;
    bool setRts(bool on) override;
    void purgeInput() override;
    void purgeOutput() override;
    bool drain() override;
    bool drainWithin(int timeoutMs, const std::function<bool()>& stopped) override;
    int takeParityErrors() override;
    void clearErrors() override;

    QString lastError() const override { return m_error; }
    QString note() const override { return m_note; }

    // True when the open device is the slave side of a pseudo-terminal.
    bool isPseudoTerminal() const { return m_pty; }

private:
    bool fail(const QString& what, int error);
    bool notOpen();
    // Closes a port whose device went away and keeps the reason for later calls.
    bool vanished();
    bool setModemLine(int line, bool on);
    ReadResult readRaw(std::uint8_t& byte);

    int m_fd = -1;
    bool m_pty = false;
    bool m_dtr = false;
    bool m_rts = false;
    bool m_marked = false;  // PARMRK in force: the input carries parity marks
    ParityMarkDecoder m_marks;
    int m_parityErrors = 0;
    QString m_device;
    QString m_error;
    QString m_note;
    QString m_closedReason;  // why the port is closed: failed open or vanished device
    QString m_place = QStringLiteral("通信设置");
};

}  // namespace platform
