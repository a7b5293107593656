#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <utility>
#include <vector>

#include "common/platform/Clock.h"
#include "common/platform/MemoryLine.h"
#include "common/platform/SettingsStore.h"
#include "common/platform/Sound.h"
#include "quarvel/link/Communication.h"
#include "tests/support/RecordingHost.h"

// Readable failure messages for texts.
inline void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }

namespace link_test {

// Records every tone and takes its time on the clock, like the real sound.
class RecordingSound final : public platform::Sound {
public:
    explicit RecordingSound(platform::Clock& clock) : m_clock(clock) {}
    void tone(int frequencyHz, int durationMs) override {
        tones.emplace_back(frequencyHz, durationMs);
        m_clock.sleepMs(durationMs);
    }
    std::vector<std::pair<int, int>> tones;

private:
    platform::Clock& m_clock;
};

// The link on an in-memory line with a virtual clock, bound as g_comm.
class LinkFixture : public ::testing::Test {
protected:
    LinkFixture() {
        quarvel::g_replyOk = 0;
        quarvel::g_alarmBeep = 0;
    }
    ~LinkFixture() override { quarvel::g_alarmBeep = 0; }

    void set(const char* key, int value) {
        settings.writeInt(quarvel::kSection, QString::fromLatin1(key), value);
    }
    std::int64_t now() { return clock.tickMs(); }
    // Schedules reply bytes relative to now.
    void reply(const platform::Bytes& bytes, std::int64_t afterMs, int spacingMs = 0) {
        line.deliverToHost(bytes, now() + afterMs, spacingMs);
    }

    platform::VirtualClock clock;
    platform::MemoryLine line{clock};
    platform::MemorySettingsStore settings;
    testing_support::RecordingHost host;
    RecordingSound sound{clock};
    quarvel::CCommunication comm{line.hostPort(), clock, settings, host, sound};
    quarvel::CommBinding binding{comm};
};

// A read reply of D41F from the wildcard address carrying the data bytes 12 34.
inline const platform::Bytes kReadReply{0x68, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0x68,
                                        0x81, 0x04, 0x52, 0x07, 0x45, 0x67, 0x56, 0x16};

}  // namespace link_test
