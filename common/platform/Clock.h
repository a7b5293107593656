#pragma once

#include <QDateTime>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "WakeSignal.h"

namespace platform {

// Time services: a millisecond tick, a sleep for every wait, the system clock in UTC.
class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds on a monotonic counter; only differences matter.
    virtual std::int64_t tickMs() = 0;
    // Sleeps without spinning the processor. Non-positive values return at once.
    virtual void sleepMs(std::int64_t ms) = 0;
    // Sleeps until tickMs() reaches `tick` (at once when it has). Pacing waits for
    // deadlines counted from a fixed start, so one late wake-up is not carried on
    // into every later wait.
    virtual void sleepUntilMs(std::int64_t tick) { sleepMs(tick - tickMs()); }
    // The same, ended early when `wake` is raised: true once the tick is reached,
    // false when woken. This one looks at the signal every 50 ms.
    virtual bool sleepUntilMs(std::int64_t tick, const WakeSignal& wake);
    // The system clock in universal time.
    virtual QDateTime nowUtc() = 0;
    // Sets the system clock; false with a reason in lastError() when refused.
    virtual bool setSystemUtc(const QDateTime& utc) = 0;
    virtual QString lastError() const { return {}; }
};

// The real clock of this machine.
class SystemClock final : public Clock {
public:
    std::int64_t tickMs() override;
    void sleepMs(std::int64_t ms) override;
    // An absolute sleep on the monotonic clock (clock_nanosleep, TIMER_ABSTIME).
    void sleepUntilMs(std::int64_t tick) override;
    // One wait on the signal's descriptor until the tick.
    bool sleepUntilMs(std::int64_t tick, const WakeSignal& wake) override;
    QDateTime nowUtc() override;
    bool setSystemUtc(const QDateTime& utc) override;
    QString lastError() const override { return m_lastError; }

private:
    QString m_lastError;
};

// A clock for tests: time moves only when someone sleeps or calls advance(),
// so a two-second time-out takes microseconds and is exact.
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(QDateTime startUtc = QDateTime(QDate(2026, 3, 31), QTime(17, 30, 5),
                                                         Qt::UTC));
    std::int64_t tickMs() override;
    void sleepMs(std::int64_t ms) override;
    void sleepUntilMs(std::int64_t tick) override;
    // Time jumps to the tick unless the signal is already raised.
    bool sleepUntilMs(std::int64_t tick, const WakeSignal& wake) override;
    QDateTime nowUtc() override;
    bool setSystemUtc(const QDateTime& utc) override;

    void advance(std::int64_t ms);
    // Total of all sleeps, for tests that check how long something waited.
    std::int64_t sleptMs() const;

private:
    mutable std::mutex m_mutex;  // held for every change; the tick is read without it
    std::atomic<std::int64_t> m_tick{0};
    std::int64_t m_slept = 0;
    QDateTime m_utcAtZero;
};

// A clock whose system time is the program's own: ticks and sleeps are those of the
// clock it wraps, and setting the system time moves only this clock's UTC (kept as
// an offset), never the host's. Demo mode and the command line set this one.
class OwnClock final : public Clock {
public:
    explicit OwnClock(Clock& inner) : m_inner(inner) {}
    std::int64_t tickMs() override { return m_inner.tickMs(); }
    void sleepMs(std::int64_t ms) override { m_inner.sleepMs(ms); }
    void sleepUntilMs(std::int64_t tick) override { m_inner.sleepUntilMs(tick); }
    bool sleepUntilMs(std::int64_t tick, const WakeSignal& wake) override {
        return m_inner.sleepUntilMs(tick, wake);
    }
    QDateTime nowUtc() override;
    bool setSystemUtc(const QDateTime& utc) override;

private:
    Clock& m_inner;
    std::mutex m_mutex;
    std::int64_t m_offsetMs = 0;
};

}  // namespace platform
