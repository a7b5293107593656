#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "Bytes.h"

namespace platform {

enum class Parity { None, Odd, Even, Mark, Space };
enum class StopBits { One, OneAndHalf, Two };

// Line parameters of a serial port. dtrOn/rtsOn are the modem line levels the
// port holds after the settings are applied.
struct LineSettings {
    int baud = 1200;
    int dataBits = 8;
    Parity parity = Parity::Even;
    StopBits stopBits = StopBits::One;
    bool parityCheck = true;
    bool dtrOn = false;
    bool rtsOn = false;
    bool operator==(const LineSettings&) const = default;
};

// The note of a port that sets 2 stop bits where 1.5 were asked for.
inline const QString kOneAndHalfStopNote =
    QStringLiteral("1.5 位停止位不受支持，已按 2 位设置");

// Outcome of reading one byte.
enum class ReadResult { Byte, Nothing, Error };

// The one serial port a program talks through. All calls return at once except
// readByte with a time-out. Errors are reported by the return value, and
// lastError() says why in words a user can act on.
class SerialPort {
public:
    virtual ~SerialPort() = default;

    // Opens a device exclusively (a path such as /dev/ttyS0 or a pseudo-terminal).
    virtual bool open(const QString& device) = 0;
    virtual bool isOpen() const = 0;
    virtual void close() = 0;

    // Reads the port's current line parameters.
    virtual bool getLine(LineSettings& out) = 0;
    // Applies line parameters. A value the platform cannot carry out exactly is
    // replaced by the nearest one and described by note() (1.5 stop bits on Linux).
    virtual bool setLine(const LineSettings& settings) = 0;

    virtual bool writeByte(std::uint8_t byte) = 0;
    // Writes the bytes in one go, for a protocol whose frame must not have gaps
    // (Modbus RTU). By default byte after byte without a pause.
    virtual bool writeBytes(const Bytes& bytes) {
        for (const std::uint8_t byte : bytes)
            if (!writeByte(byte)) return false;
        return true;
    }
    // Reads at most one byte without waiting.
    virtual ReadResult readByte(std::uint8_t& byte) = 0;
    // Reads one byte, waiting at most timeoutMs for it (without spinning).
    virtual ReadResult readByte(std::uint8_t& byte, int timeoutMs) = 0;

    virtual bool setDtr(bool on) = 0;
    virtual bool setRts(bool on) = 0;
    // Discard what has arrived but not been read / what is queued but not sent.
    virtual void purgeInput() = 0;
    virtual void purgeOutput() = 0;
    // Waits until every byte written has left the transmitter, so the line
    // levels for receiving are set only after the end of the request.
    virtual bool drain() { return true; }
    // drain() with a deadline: gives up after timeoutMs (false, lastError() naming
    // the device) and returns false at once when stopped() turns true. A port
    // whose drain cannot hang keeps the plain one.
    virtual bool drainWithin(int timeoutMs, const std::function<bool()>& stopped) {
        (void)timeoutMs;
        (void)stopped;
        return drain();
    }
    // Number of bytes read with a parity (or framing) error since the last call;
    // such bytes are read as they came, not replaced.
    virtual int takeParityErrors() { return 0; }
    // Clears the line error state after a failed read or write.
    virtual void clearErrors() = 0;

    virtual QString lastError() const = 0;
    // The program's screen where the user picks the device of a port number
    // ("通信设置"): the messages of a port that cannot be opened point there.
    virtual void setSettingsPlace(const QString& place) { (void)place; }
    // What the last setLine() had to change (empty when applied exactly).
    virtual QString note() const { return {}; }
};

// Milliseconds `bytes` characters take on the line at these settings: start bit,
// data bits, parity bit and stop bits at the baud rate (rounded up).
inline std::int64_t lineTimeMs(const LineSettings& line, std::size_t bytes) {
    const int bitsPerChar = 1 + line.dataBits + (line.parity == Parity::None ? 0 : 1) +
                            (line.stopBits == StopBits::One ? 1 : 2);
    const std::int64_t baud = line.baud > 0 ? line.baud : 1200;
    return (static_cast<std::int64_t>(bytes) * bitsPerChar * 1000 + baud - 1) / baud;
}

// The serial port back end of this system (termios on Linux).
std::unique_ptr<SerialPort> makeSystemSerialPort();

}  // namespace platform
