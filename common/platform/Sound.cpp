/*
 * A silent tone just sleeps its duration on the clock, ignoring frequency.
 */
#include "Sound.h"

#include "Clock.h"

namespace platform {

void SilentSound::tone(int, int durationMs) { m_clock.sleepMs(durationMs); }

}  // namespace platform
