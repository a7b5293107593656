#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

#include "common/platform/Bytes.h"
#include "common/platform/MemoryLine.h"

namespace platform {
class Clock;
}

namespace sim {

using platform::Bytes;

// A device that sends a record on its own every period, whatever the host sends
// (a receiver sending its time record each second). The first record goes out one
// period after the device was made, then one each period, timed by the line's
// clock. When nobody read the line for a long time, only the last kMaxBacklog
// records are still waiting, as in a receive buffer that overflowed.
class PeriodicDevice : public platform::LineDevice {
public:
    // Makes the record sent at a tick (the same bytes each time, or a record that
    // carries the time).
    using Record = std::function<Bytes(std::int64_t tickMs)>;
    static constexpr int kMaxBacklog = 16;

    PeriodicDevice(platform::Clock& clock, int periodMs, Record record, int byteSpacingMs = 0);

    void onHostByte(std::uint8_t byte, std::int64_t tickMs, platform::MemoryLine& line) override;
    void onHostPoll(std::int64_t tickMs, platform::MemoryLine& line) override;

private:
    std::mutex m_mutex;
    const int m_periodMs;
    const int m_spacingMs;
    Record m_record;
    std::int64_t m_nextAt;  // tick of the next record not yet scheduled
};

}  // namespace sim
