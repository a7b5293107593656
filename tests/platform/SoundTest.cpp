#include <gtest/gtest.h>

#include "common/platform/Clock.h"
#include "common/platform/SoundDevice.h"

namespace {

TEST(SystemSound, MissingDeviceTakesEachTonesTimeSilently) {
    platform::VirtualClock clock;
    auto sound = platform::makeSoundOnDevice(clock, "qp_no_such_sound_device");
    sound->tone(768, 100);
    sound->tone(0, 50);
    sound->tone(-1, -1);
    sound->tone(1000000, 30);
    sound->tone(1536, 0);
    EXPECT_EQ(clock.sleptMs(), 180);

    // The default device may or may not exist here; a tone must simply return.
    platform::makeSystemSound(clock)->tone(1000, 10);
}

}  // namespace
