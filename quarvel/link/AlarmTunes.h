#pragma once

namespace platform {
class Sound;
}

namespace quarvel {

// Tune 1 (time-out): a rising scale; tune 2 (bad reply): two alternating tones.
// Ten tones of 100 ms each, blocking. Other pattern numbers play nothing.
void PlayAlarmTune(platform::Sound& sound, int pattern);

}  // namespace quarvel
