#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "common/platform/Clock.h"
#include "common/platform/WakeSignal.h"
#include "tests/support/LateClock.h"

namespace {

using platform::WakeSignal;

// The real clock sleeps the whole wait in one go, and a raise from another thread
// ends it at once; a raise that was cleared ends nothing.
TEST(WakeSignal, EndsARealSleepOnlyWhileRaised) {
    platform::SystemClock clock;
    WakeSignal wake;

    wake.raise();
    std::int64_t start = clock.tickMs();
    EXPECT_FALSE(clock.sleepUntilMs(start + 20000, wake));
    EXPECT_LT(clock.tickMs() - start, 5000);

    wake.clear();
    start = clock.tickMs();
    EXPECT_TRUE(clock.sleepUntilMs(start + 120, wake));
    EXPECT_GE(clock.tickMs(), start + 120);

    start = clock.tickMs();
    std::thread stopper([&wake] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        wake.raise();
    });
    EXPECT_FALSE(clock.sleepUntilMs(start + 20000, wake));
    const std::int64_t slept = clock.tickMs() - start;
    stopper.join();
    EXPECT_GE(slept, 90);
    EXPECT_LT(slept, 5000);
    EXPECT_TRUE(wake.raised());
}

// Clocks without a sleep of their own: the virtual one jumps to the tick unless
// raised; any other looks at the signal between steps.
TEST(WakeSignal, OtherClocksKeepTheirTime) {
    WakeSignal wake;
    platform::VirtualClock virtualClock;
    EXPECT_TRUE(virtualClock.sleepUntilMs(5000, wake));
    EXPECT_EQ(virtualClock.tickMs(), 5000);
    EXPECT_EQ(virtualClock.sleptMs(), 5000);

    testing_support::LateClock late(3);
    platform::Clock& stepping = late;
    EXPECT_TRUE(stepping.sleepUntilMs(200, wake));
    EXPECT_GE(late.tickMs(), 200);

    wake.raise();
    EXPECT_FALSE(virtualClock.sleepUntilMs(9000, wake));
    EXPECT_EQ(virtualClock.tickMs(), 5000);
    const std::int64_t before = late.tickMs();
    EXPECT_FALSE(stepping.sleepUntilMs(before + 1000, wake));
    EXPECT_EQ(late.tickMs(), before);
}

}  // namespace
