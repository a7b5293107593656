#include <alsa/asoundlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <numbers>
#include <vector>

#include "Clock.h"
#include "SoundDevice.h"

namespace platform {

namespace {

constexpr unsigned kRate = 44100;
constexpr int kChunkFrames = 1024;
constexpr unsigned kLatencyUs = 100000;
constexpr double kAmplitude = 0.3 * 32767;
// A short fade at both ends keeps the tone from clicking.
constexpr std::int64_t kFadeFrames = kRate / 200;
// Writes in a row that may fail and be recovered before the tone is given up.
constexpr int kWriteAttempts = 3;

void silentAlsaError(const char*, int, const char*, int, const char*, ...) {}

// ALSA prints every failure to stderr; with no sound card that would be a line per tone.
void quietAlsa() {
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(&silentAlsaError); });
}

class AlsaSound final : public Sound {
public:
    AlsaSound(Clock& clock, std::string device) : m_clock(clock), m_device(std::move(device)) {}
    ~AlsaSound() override {
        if (m_pcm) snd_pcm_close(m_pcm);
    }
    AlsaSound(const AlsaSound&) = delete;
    AlsaSound& operator=(const AlsaSound&) = delete;

    void tone(int frequencyHz, int durationMs) override {
        if (durationMs <= 0) return;
        std::lock_guard lock(m_mutex);
        const std::int64_t frames = static_cast<std::int64_t>(durationMs) * kRate / 1000;
        const std::int64_t played = play(frequencyHz, frames);
        // Whatever could not be played still takes its time, silently.
        if (played < frames) m_clock.sleepMs(((frames - played) * 1000 + kRate - 1) / kRate);
    }

private:
    bool ready() {
        if (m_pcm || m_tried) return m_pcm != nullptr;
        m_tried = true;
        quietAlsa();
        snd_pcm_t* pcm = nullptr;
        // Opened without blocking so a busy device fails instead of hanging the tone.
        if (snd_pcm_open(&pcm, m_device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
            return false;
        if (snd_pcm_nonblock(pcm, 0) < 0 ||
            snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kRate,
                               1, kLatencyUs) < 0) {
            snd_pcm_close(pcm);
            return false;
        }
        m_pcm = pcm;
        return true;
    }

    // Plays the tone and returns how many frames went out.
    std::int64_t play(int frequencyHz, std::int64_t frames) {
        if (!ready() || snd_pcm_prepare(m_pcm) < 0) return 0;
        // A frequency the device cannot carry is played as silence of the same length.
        const double step = frequencyHz > 0 && frequencyHz < static_cast<int>(kRate / 2)
                                ? 2 * std::numbers::pi * frequencyHz / kRate
                                : 0.0;
        std::vector<std::int16_t> chunk(kChunkFrames);
        std::int64_t done = 0;
        while (done < frames) {
            const int count = static_cast<int>(std::min<std::int64_t>(kChunkFrames, frames - done));
            for (int i = 0; i < count; ++i) {
                const std::int64_t at = done + i;
                const double fade = std::min({1.0, static_cast<double>(at) / kFadeFrames,
                                              static_cast<double>(frames - 1 - at) / kFadeFrames});
                chunk[i] = static_cast<std::int16_t>(kAmplitude * fade * std::sin(step * at));
            }
            if (!write(chunk.data(), count)) {
                snd_pcm_drop(m_pcm);
                return done;
            }
            done += count;
        }
        snd_pcm_drain(m_pcm);
        return frames;
    }

    bool write(const std::int16_t* data, int count) {
        int failures = 0;
        while (count > 0) {
            const snd_pcm_sframes_t written = snd_pcm_writei(m_pcm, data, count);
            if (written > 0) {
                data += written;
                count -= static_cast<int>(written);
                failures = 0;
                continue;
            }
            if (++failures > kWriteAttempts) return false;
            if (written < 0 && snd_pcm_recover(m_pcm, static_cast<int>(written), 1) < 0)
                return false;
        }
        return true;
    }

    Clock& m_clock;
    std::string m_device;
    std::mutex m_mutex;
    snd_pcm_t* m_pcm = nullptr;
    bool m_tried = false;
};

}  // namespace

std::unique_ptr<Sound> makeSoundOnDevice(Clock& clock, const std::string& device) {
    return std::make_unique<AlsaSound>(clock, device);
}

std::unique_ptr<Sound> makeSystemSound(Clock& clock) {
    return makeSoundOnDevice(clock, "default");
}

}  // namespace platform
