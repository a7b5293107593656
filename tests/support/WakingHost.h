#pragma once

#include <atomic>

#include "common/platform/Clock.h"
#include "common/platform/WakeSignal.h"
#include "tests/support/RecordingHost.h"

namespace testing_support {

// A recording host whose Stop comes from outside the pass and wakes its waits.
class WakingHost : public RecordingHost {
public:
    bool stopRequested() const override { return RecordingHost::stopRequested() || wake.raised(); }
    const platform::WakeSignal* stopWake() const override { return &wake; }
    platform::WakeSignal wake;
};

// A virtual clock that counts how a wait was slept: in steps (plain sleeps) or
// whole, on a wake signal.
class SleepCountingClock final : public platform::Clock {
public:
    std::int64_t tickMs() override { return inner.tickMs(); }
    void sleepMs(std::int64_t ms) override { inner.sleepMs(ms); }
    void sleepUntilMs(std::int64_t tick) override {
        ++steps;
        inner.sleepUntilMs(tick);
    }
    bool sleepUntilMs(std::int64_t tick, const platform::WakeSignal& wake) override {
        ++wholeWaits;
        return inner.sleepUntilMs(tick, wake);
    }
    QDateTime nowUtc() override { return inner.nowUtc(); }
    bool setSystemUtc(const QDateTime& utc) override { return inner.setSystemUtc(utc); }

    platform::VirtualClock inner;
    int steps = 0;
    int wholeWaits = 0;
};

}  // namespace testing_support
