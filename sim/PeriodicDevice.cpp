#include "PeriodicDevice.h"

#include <algorithm>

#include "common/platform/Clock.h"

namespace sim {

PeriodicDevice::PeriodicDevice(platform::Clock& clock, int periodMs, Record record,
                               int byteSpacingMs)
    : m_periodMs(std::max(1, periodMs)),
      m_spacingMs(std::max(0, byteSpacingMs)),
      m_record(std::move(record)),
      m_nextAt(clock.tickMs() + m_periodMs) {}

void PeriodicDevice::onHostByte(std::uint8_t, std::int64_t, platform::MemoryLine&) {}

void PeriodicDevice::onHostPoll(std::int64_t tickMs, platform::MemoryLine& line) {
    std::lock_guard lock(m_mutex);
    // Records older than the backlog were lost while nobody read the line.
    const std::int64_t oldest = tickMs - std::int64_t{kMaxBacklog} * m_periodMs;
    if (m_nextAt <= oldest) m_nextAt += ((oldest - m_nextAt) / m_periodMs + 1) * m_periodMs;
    // Everything due, and the next record ahead so a waiting read wakes for it.
    while (m_nextAt <= tickMs + m_periodMs) {
        const bool ahead = m_nextAt > tickMs;
        line.deliverToHost(m_record ? m_record(m_nextAt) : Bytes{}, m_nextAt, m_spacingMs);
        m_nextAt += m_periodMs;
        if (ahead) break;
    }
}

}  // namespace sim
