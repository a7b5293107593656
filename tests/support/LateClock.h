#pragma once

#include "common/platform/Clock.h"

namespace testing_support {

// A virtual clock that wakes a few milliseconds late from every sleep, as a busy
// machine does: waits paced from a fixed start stay on time, waits that follow
// the last wake-up drift by that much each.
class LateClock final : public platform::Clock {
public:
    explicit LateClock(int lateMs) : m_late(lateMs) {}
    std::int64_t tickMs() override { return inner.tickMs(); }
    void sleepMs(std::int64_t ms) override {
        if (ms > 0) inner.sleepMs(ms + m_late);
    }
    void sleepUntilMs(std::int64_t tick) override {
        if (tick > inner.tickMs()) inner.sleepUntilMs(tick + m_late);
    }
    QDateTime nowUtc() override { return inner.nowUtc(); }
    bool setSystemUtc(const QDateTime& utc) override { return inner.setSystemUtc(utc); }

    platform::VirtualClock inner;

private:
    int m_late;
};

}  // namespace testing_support
