/*
 * Provides the clocks. SystemClock reads the steady clock and really sleeps. VirtualClock moves
 * its tick only through sleeps and advance, and derives UTC from a start time plus the tick.
 * OwnClock keeps an offset over an inner clock's UTC. The wake-aware sleepUntilMs sleeps in slices
 * so that a raised wake signal is noticed.
 */
#include "Clock.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace platform {

std::int64_t SystemClock::tickMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SystemClock::sleepMs(std::int64_t ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

QDateTime SystemClock::nowUtc() { return QDateTime::currentDateTimeUtc(); }

bool Clock::sleepUntilMs(std::int64_t tick, const WakeSignal& wake) {
    constexpr std::int64_t kLookMs = 50;
    for (;;) {
        if (wake.raised()) return false;
        const std::int64_t now = tickMs();
        if (now >= tick) return true;
        // Sleeps in slices of at most 50 ms: a target 120 ms away takes 50, 50 and 20 ms, with the
        // wake signal checked before each slice.
        sleepUntilMs(std::min(tick, now + kLookMs));
    }
}

VirtualClock::VirtualClock(QDateTime startUtc) : m_utcAtZero(std::move(startUtc)) {}

// Read at every step of every wait, so without the lock.
std::int64_t VirtualClock::tickMs() {
    return m_tick.load(std::memory_order_acquire);
}

void VirtualClock::sleepMs(std::int64_t ms) {
    if (ms <= 0) return;
    std::lock_guard lock(m_mutex);
    m_tick += ms;
    m_slept += ms;
}

void VirtualClock::sleepUntilMs(std::int64_t tick) {
    std::lock_guard lock(m_mutex);
    const std::int64_t now = m_tick.load(std::memory_order_relaxed);
    // A target already passed does nothing, so the tick never moves back.
    if (tick <= now) return;
    m_slept += tick - now;
    m_tick.store(tick, std::memory_order_release);
}

bool VirtualClock::sleepUntilMs(std::int64_t tick, const WakeSignal& wake) {
    if (wake.raised()) return false;
    sleepUntilMs(tick);
    return true;
}

// Unlike sleepMs, advance moves only the tick, so sleptMs reports time spent sleeping and nothing
// else.
void VirtualClock::advance(std::int64_t ms) {
    if (ms <= 0) return;
    std::lock_guard lock(m_mutex);
    m_tick += ms;
}

std::int64_t VirtualClock::sleptMs() const {
    std::lock_guard lock(m_mutex);
    return m_slept;
}

QDateTime VirtualClock::nowUtc() {
    std::lock_guard lock(m_mutex);
    return m_utcAtZero.addMSecs(m_tick.load(std::memory_order_relaxed));
}

bool VirtualClock::setSystemUtc(const QDateTime& utc) {
    if (!utc.isValid()) return false;
    std::lock_guard lock(m_mutex);
    // Rebases the start so that nowUtc at the current tick equals utc: at tick 5000, the start
    // becomes utc minus 5 s.
    m_utcAtZero = utc.toUTC().addMSecs(-m_tick.load(std::memory_order_relaxed));
    return true;
}

QDateTime OwnClock::nowUtc() {
    const QDateTime inner = m_inner.nowUtc();
    std::lock_guard lock(m_mutex);
    return inner.addMSecs(m_offsetMs);
}

bool OwnClock::setSystemUtc(const QDateTime& utc) {
    if (!utc.isValid()) return false;
    const QDateTime inner = m_inner.nowUtc();
    std::lock_guard lock(m_mutex);
    // Only the offset changes; the inner clock is left alone.
    m_offsetMs = inner.msecsTo(utc);
    return true;
}

}  // namespace platform
