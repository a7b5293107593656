#pragma once

#include <memory>

namespace platform {

class Clock;

// Tones on the sound card (the PC speaker of old). A tone blocks for its duration.
class Sound {
public:
    virtual ~Sound() = default;
    virtual void tone(int frequencyHz, int durationMs) = 0;
};

// Plays tones through ALSA's default device; with no sound device the tone
// takes its time silently on the given clock and nothing fails.
std::unique_ptr<Sound> makeSystemSound(Clock& clock);

// Takes the tone's time on the clock without a sound (tests, headless runs).
class SilentSound final : public Sound {
public:
    explicit SilentSound(Clock& clock) : m_clock(clock) {}
    void tone(int frequencyHz, int durationMs) override;

private:
    Clock& m_clock;
};

}  // namespace platform
