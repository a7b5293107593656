/*
 * Sets up, for each Prollen test, a simulated meter answering as 112233445566 on an in-memory
 * line, plus a settings store, a recording host and the link built on them. SetUp connects the
 * meter to the line, stores DEVICE and opens the port. It then clears the host and line history,
 * so each test sees only its own traffic and messages. The set, text and number helpers work on
 * the "test" section, where missing keys come back as "-" and -1. silentFault and withZeros build
 * a meter fault with no reply and the zero-padded frames the screens put on the line.
 */
#pragma once

#include <gtest/gtest.h>

#include "common/platform/Clock.h"
#include "common/platform/MemoryLine.h"
#include "common/platform/SettingsStore.h"
#include "prollen/link/ProllenComm.h"
#include "sim/MeterSim.h"
#include "sim/prollen_meter.h"
#include "tests/support/RecordingHost.h"

namespace prollen_test {

using platform::Bytes;

// The link against the simulated meter 112233445566 over an in-memory line with
// a virtual clock; DEVICE names the meter and the port is open.
class SimFixture : public ::testing::Test {
protected:
    // An ASSERT here stops the test if the meter or the port cannot be prepared.
    void SetUp() override {
        ASSERT_TRUE(sim::SetUpProllenMeter(meter, QStringLiteral("112233445566")));
        line.attach(&meter);
        set("DEVICE", QStringLiteral("112233445566"));
        ASSERT_TRUE(comm.OpenPort());
        // Clearing after OpenPort drops the open's own messages and bytes before the test starts.
        host.clear();
        line.clearHistory();
    }
    void set(const char* key, const QString& value) {
        store.writeText(QStringLiteral("test"), QString::fromLatin1(key), value);
    }
    void set(const char* key, int value) {
        store.writeInt(QStringLiteral("test"), QString::fromLatin1(key), value);
    }
    // "-" marks a missing key, so a test can tell an absent key from an empty one.
    QString text(const char* key) {
        return store.readText(QStringLiteral("test"), QString::fromLatin1(key),
                              QStringLiteral("-"));
    }
    // -1 marks a missing key.
    int number(const char* key) {
        return store.readInt(QStringLiteral("test"), QString::fromLatin1(key), -1);
    }

    // Members are built in declaration order: the clock comes before the line and meter that take
    // it, and comm comes last because it takes the line's host port, the store and the host.
    platform::VirtualClock clock;
    platform::MemoryLine line{clock};
    sim::MeterSim meter{clock};
    platform::MemorySettingsStore store;
    testing_support::RecordingHost host;
    prollen::CProllenComm comm{line.hostPort(), clock, store, host};
};

inline sim::Fault silentFault() {
    sim::Fault fault;
    fault.silent = true;
    return fault;
}

// Appends zeros count times; for example, a 14-byte frame with 3 zeros becomes 17 bytes.
inline Bytes withZeros(Bytes frame, int zeros) {
    frame.insert(frame.end(), static_cast<std::size_t>(zeros), 0x00);
    return frame;
}

}  // namespace prollen_test
