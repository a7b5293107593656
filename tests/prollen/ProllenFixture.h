#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "common/platform/Clock.h"
#include "common/platform/MemoryLine.h"
#include "common/platform/SettingsStore.h"
#include "prollen/link/ProllenComm.h"
#include "tests/support/RecordingHost.h"

namespace prollen_test {

using platform::Bytes;

// A far end that answers with a scripted reply once the host has written a
// given number of bytes, and notes the DTR level at every byte it hears.
class ScriptedMeter : public platform::LineDevice {
public:
    void arm(Bytes reply, int afterBytes, int delayMs = 5, int spacingMs = 0) {
        m_reply = std::move(reply);
        m_remaining = afterBytes;
        m_delayMs = delayMs;
        m_spacingMs = spacingMs;
    }
    void onHostByte(std::uint8_t, std::int64_t tickMs, platform::MemoryLine& line) override {
        dtrAtWrite.push_back(line.dtr());
        if (m_remaining > 0 && --m_remaining == 0)
            line.deliverToHost(m_reply, tickMs + m_delayMs, m_spacingMs);
    }
    std::vector<bool> dtrAtWrite;

private:
    Bytes m_reply;
    int m_remaining = 0;
    int m_delayMs = 0;
    int m_spacingMs = 0;
};

// The link over an in-memory line with a virtual clock, DEVICE 112233445566,
// the port open, history and host records cleared.
class LinkFixture : public ::testing::Test {
protected:
    void SetUp() override {
        line.attach(&meter);
        store.writeText(QStringLiteral("test"), QStringLiteral("DEVICE"),
                        QStringLiteral("112233445566"));
        ASSERT_TRUE(comm.OpenPort());
        host.clear();
        line.clearHistory();
    }
    void set(const char* key, const QString& value) {
        store.writeText(QStringLiteral("test"), QString::fromLatin1(key), value);
    }
    void set(const char* key, int value) {
        store.writeInt(QStringLiteral("test"), QString::fromLatin1(key), value);
    }
    // Ticks of the bytes read by the host, in order.
    std::vector<std::int64_t> readTicks() const {
        std::vector<std::int64_t> ticks;
        for (const auto& e : line.history())
            if (e.toHost) ticks.push_back(e.tickMs);
        return ticks;
    }
    std::vector<std::int64_t> writeTicks() const {
        std::vector<std::int64_t> ticks;
        for (const auto& e : line.history())
            if (!e.toHost) ticks.push_back(e.tickMs);
        return ticks;
    }

    platform::VirtualClock clock;
    platform::MemoryLine line{clock};
    platform::MemorySettingsStore store;
    testing_support::RecordingHost host;
    ScriptedMeter meter;
    prollen::CProllenComm comm{line.hostPort(), clock, store, host};
};

// Frames of the meter 112233445566 (address bytes 66 55 44 33 22 11 on the wire).
inline const Bytes kRead901F{0x68, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11,
                             0x68, 0x01, 0x02, 0x52, 0xC3, 0x4D, 0x16};
inline const Bytes kReply901F{0x68, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x68, 0x81,
                              0x06, 0x52, 0xC3, 0xAB, 0x89, 0x67, 0x45, 0xB1, 0x16};

inline Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace prollen_test
