// A device that sends on its own schedule, on the memory line (virtual clock)
// and on a pseudo-terminal, and the registry of devices that are not meters.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <QFile>

#include "common/platform/Clock.h"
#include "common/platform/MemoryLine.h"
#include "sim/PeriodicDevice.h"
#include "sim/Persona.h"
#include "sim/PtyMeterServer.h"

namespace sim_test {
namespace {

using platform::Bytes;

const Bytes kTick = {'T', 'I', 'C', 'K', '\r', '\n'};

class UnpromptedDeviceTest : public ::testing::Test {
protected:
    UnpromptedDeviceTest() {
        m_line.attach(m_device.get());
        m_line.hostPort().open(QStringLiteral("sim"));
    }
    // Members are destroyed in reverse order, so m_device goes before m_line. Detaching first
    // keeps the line from pointing at a destroyed device.
    ~UnpromptedDeviceTest() override { m_line.attach(nullptr); }

    // Returns only bytes already queued. A reader with no timeout does not advance the virtual
    // clock.
    Bytes readArrived() {
        Bytes out;
        std::uint8_t b = 0;
        while (m_line.hostPort().readByte(b) == platform::ReadResult::Byte) out.push_back(b);
        return out;
    }

    // Declared first because the line and the device are both built with it.
    platform::VirtualClock m_clock;
    platform::MemoryLine m_line{m_clock};
    std::unique_ptr<platform::LineDevice> m_device =
        sim::findDeviceKind(QStringLiteral("ticker"))->make(m_clock);
};

// Each read waits up to 3000 ticks and wakes as soon as a record is sent. Bytes 0 to 5 arrive at
// tick 1000 and bytes 6 to 11 at tick 2000.
TEST_F(UnpromptedDeviceTest, ARecordEverySecondWakesAWaitingRead) {
    const std::int64_t start = m_clock.tickMs();
    std::vector<std::pair<std::uint8_t, std::int64_t>> got;
    std::uint8_t b = 0;
    while (got.size() < 12 && m_line.hostPort().readByte(b, 3000) == platform::ReadResult::Byte)
        got.emplace_back(b, m_clock.tickMs() - start);
    ASSERT_EQ(got.size(), 12u);
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].first, kTick[i % 6]);
        EXPECT_EQ(got[i].second, i < 6 ? 1000 : 2000);
    }
    // What the host sends gets no answer; the records keep their schedule.
    m_line.hostPort().writeByte(0x68);
    // From 2000 the clock moves to 2999, before the next record is due. The host's 0x68 has drawn
    // no reply.
    m_clock.advance(999);
    EXPECT_TRUE(readArrived().empty());
    // At 3000 exactly one record arrives, still on the one-second schedule.
    m_clock.advance(1);
    EXPECT_EQ(readArrived(), kTick);
}

// Sixty seconds without reading would produce 60 records, but the line keeps only the newest
// kMaxBacklog of them.
TEST_F(UnpromptedDeviceTest, AnUnreadLineKeepsOnlyTheLastRecords) {
    m_clock.advance(60000);
    const Bytes arrived = readArrived();
    EXPECT_EQ(arrived.size(), kTick.size() * sim::PeriodicDevice::kMaxBacklog);
    // After the backlog is drained, the next second brings exactly one record.
    m_clock.advance(1000);
    EXPECT_EQ(readArrived(), kTick);
}

TEST(DeviceRegistryTest, TickerIsListedAndUnknownNamesAreNot) {
    EXPECT_TRUE(sim::findDeviceKind(QStringLiteral("ticker")));
    EXPECT_FALSE(sim::findDeviceKind(QStringLiteral("meter-that-is-not")));
}

int openRaw(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY);
    if (fd < 0) return fd;
    termios line{};
    tcgetattr(fd, &line);
    cfmakeraw(&line);
    tcsetattr(fd, TCSANOW, &line);
    return fd;
}

TEST(PtyDeviceTest, ServesADeviceThatSpeaksUnprompted) {
    platform::SystemClock clock;
    // Sends the TICK record every 50 ms of real time. The lambda ignores its time argument.
    sim::PeriodicDevice device(clock, 50, [](std::int64_t) { return kTick; });
    sim::PtyMeterServer server(device, clock);
    QString slave, error;
    ASSERT_TRUE(server.start(&slave, &error)) << error.toStdString();
    const int fd = openRaw(slave);
    ASSERT_GE(fd, 0);
    Bytes got;
    // Collects at least two records from the real pty, giving up after two seconds of silence.
    while (got.size() < 2 * kTick.size()) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0) break;
        std::uint8_t buffer[64];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        got.insert(got.end(), buffer, buffer + n);
    }
    ::close(fd);
    server.stop();
    ASSERT_GE(got.size(), 2 * kTick.size());
    // Checking i % 6 requires the first byte read to start a record and every record to arrive
    // whole.
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], kTick[i % 6]) << i;
}

}  // namespace
}  // namespace sim_test
