#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "common/platform/Bytes.h"
#include "common/platform/MemoryLine.h"

namespace platform {
class Clock;
}

namespace sim {

using platform::Bytes;

// How the meter misbehaves on one reply. Several faults may be combined.
struct Fault {
    bool silent = false;           // no reply at all
    int delayMs = -1;              // reply starts this long after the request (-1: normal)
    int pauseAfterBytes = -1;      // pause after this many reply bytes ...
    int pauseMs = 0;               // ... for this long
    int truncateTo = -1;           // send only the first N bytes of the reply
    bool badChecksum = false;      // checksum off by one
    Bytes noiseBefore;             // bytes sent before the reply (after the FE preamble)
    bool extraByteAfter = false;   // one byte (0x00) after the closing 0x16
    int errorStatus = -1;          // answer with an error reply carrying this status byte
};

// One data item of the meter: its data bytes as the meter holds them (without
// the 0x33 offset, least significant byte first, as they go on the wire).
struct Item {
    Bytes data;
    bool writable = true;
};

// A DL/T 645 (1997) meter: two-byte data identifiers, 0x33 offset, FE preamble.
// It hears a request byte by byte and answers by scheduling the reply on the line.
class MeterSim : public platform::LineDevice {
public:
    explicit MeterSim(platform::Clock& clock);

    // Address as twelve hexadecimal characters, text order ("000000001234").
    void setAddress(const QString& address);
    QString address() const;
    void setPassword(int level, const QString& sixDigits);
    QString password(int level) const;
    void setPreambleCount(int count);
    // Delay between the end of a request and the first reply byte, and between reply bytes.
    void setReplyTiming(int delayMs, int byteSpacingMs);

    void setItem(std::uint16_t di, const Bytes& data, bool writable = true);
    std::optional<Bytes> item(std::uint16_t di) const;
    // Loads "DI  hex bytes" lines (see metersim --help); false with a reason on a bad line.
    bool loadTable(const QString& path, QString* error);

    // Faults: for the next request only, or for every request of one item.
    void setNextFault(const Fault& fault);
    void setItemFault(std::uint16_t di, const Fault& fault);
    void clearFaults();

    // Every complete request frame heard (from its first 0x68), oldest first.
    std::vector<Bytes> requests() const;
    void clearRequests();

    // The meter clock (UTC+8 local time), running with the clock it was given.
    QDateTime meterTime() const;

    // The reply the meter would give to one request frame (no faults applied);
    // empty when it stays silent. Public so tests and the pty server share it.
    Bytes answer(const Bytes& request);

    void onHostByte(std::uint8_t byte, std::int64_t tickMs, platform::MemoryLine& line) override;

private:
    // Members are the implementation's choice.
};

}  // namespace sim
