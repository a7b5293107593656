#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "common/platform/Clock.h"
#include "common/platform/MemoryLine.h"
#include "sim/MeterSim.h"

namespace sim_test {

using platform::Bytes;

// A meter on a memory line with a virtual clock starting 2026-03-31 17:30:05 UTC
// (meter time 2026-04-01 01:30:05, a Wednesday).
class SimTest : public ::testing::Test {
protected:
    SimTest() {
        m_line.attach(&m_meter);
        m_line.hostPort().open(QStringLiteral("sim"));
    }

    void send(const Bytes& bytes) {
        for (std::uint8_t b : bytes) m_line.hostPort().writeByte(b);
    }

    // Sends a request and returns everything the meter sends within the next five seconds.
    Bytes exchange(const Bytes& request) {
        send(request);
        m_clock.advance(5000);
        Bytes out;
        std::uint8_t b = 0;
        while (m_line.hostPort().readByte(b) == platform::ReadResult::Byte) out.push_back(b);
        return out;
    }

    // Sends a request and reads the reply byte by byte as it arrives; each entry is
    // the byte and its arrival tick counted from the request's last byte.
    std::vector<std::pair<std::uint8_t, std::int64_t>> timedExchange(const Bytes& request) {
        send(request);
        const std::int64_t sentAt = m_clock.tickMs();
        std::vector<std::pair<std::uint8_t, std::int64_t>> out;
        std::uint8_t b = 0;
        while (m_line.hostPort().readByte(b, 5000) == platform::ReadResult::Byte)
            out.emplace_back(b, m_clock.tickMs() - sentAt);
        return out;
    }

    platform::VirtualClock m_clock;
    platform::MemoryLine m_line{m_clock};
    sim::MeterSim m_meter{m_clock};
};

}  // namespace sim_test
