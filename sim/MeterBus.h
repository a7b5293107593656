#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "common/platform/MemoryLine.h"
#include "common/platform/SerialPort.h"
#include "sim/FrameAssembler.h"
#include "sim/MeterSim.h"

namespace sim {

// A line format as meters name it: "8E1", "8N1", "7E1", ...
struct LineFormat {
    int dataBits = 8;
    platform::Parity parity = platform::Parity::Even;
    platform::StopBits stopBits = platform::StopBits::One;
    bool operator==(const LineFormat&) const = default;
};
// "8E1" -> LineFormat; nullopt for anything else (data bits 5..8, parity N/E/O, stop bits 1 or 2).
std::optional<LineFormat> parseLineFormat(const QString& text);
QString lineFormatName(const LineFormat& format);

// What the far end of the line is set to, as far as the line shows it. A
// pseudo-terminal keeps the rate but may drop the parity and data bits
// (Linux does): those are then unknown and not compared.
struct HeardLine {
    int baud = 0;  // 0: unknown
    std::optional<int> dataBits;
    std::optional<platform::Parity> parity;
    std::optional<platform::StopBits> stopBits;
};

// What a pseudo-terminal's termios says about the line its program set (parity
// and data bits only where this system's terminals keep them).
HeardLine probeTerminal(int fd);

// Several meters on one RS-485 line. Every meter hears every request and
// answers its own address, the AA wildcard patterns and the broadcast address;
// replies that overlap on the line are mixed bit by bit (a driver pulling the
// line to its dominant level wins: the bytes are ANDed), so two meters answering
// at once give a frame whose address and checksum no longer agree. With a rate
// or format set, the meters understand the host only when its side of the line
// is set to them; otherwise they hear noise and what comes back is garbage, as a
// mismatched UART hears it (a reply that would have been sent, scrambled).
class MeterBus final : public platform::LineDevice {
public:
    MeterBus() = default;

    // Adds a meter (set up by the caller) that the bus owns from now on.
    MeterSim& add(std::unique_ptr<MeterSim> meter);
    std::size_t size() const;
    MeterSim& meter(std::size_t i);

    // The rate and format the meters use; 0 / nullopt: any.
    void setRate(int baud);
    void setFormat(std::optional<LineFormat> format);
    // Where the bus learns the host's line settings at each request: a probe
    // (a pseudo-terminal's termios); without one, the settings the host set on a memory line.
    void setLineProbe(std::function<HeardLine()> probe);

    // True when the host's side, as last heard, matches the meters' rate and format.
    bool hostMatches() const;

    void onHostByte(std::uint8_t byte, std::int64_t tickMs, platform::MemoryLine& line) override;
    void onLineSettings(const platform::LineSettings& settings) override;

    // The scrambling a mismatched receiver applies to one byte (public for tests).
    static std::uint8_t garble(std::uint8_t byte);

private:
    HeardLine heard() const;

    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<MeterSim>> m_meters;
    int m_rate = 0;
    std::optional<LineFormat> m_format;
    std::function<HeardLine()> m_probe;
    std::optional<platform::LineSettings> m_hostSettings;
    bool m_matches = true;
    FrameAssembler m_requests;  // the requests as sent, for the garbage a mismatch answers
};

}  // namespace sim
