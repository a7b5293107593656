/*
 * These tests drive MemoryLine, an in-memory serial line run by a VirtualClock. A byte queued for
 * the host becomes readable only once the clock reaches its tick, and bytes leave the queue in the
 * order they were queued. A timed read moves the clock forward, and sleptMs counts that wait,
 * while advance() does not count. An attached LineDevice hears each written byte at the current
 * tick and can queue replies. Switches make opening or writing fail.
 */
#include <gtest/gtest.h>

#include "common/platform/Clock.h"
#include "common/platform/MemoryLine.h"

using platform::Bytes;
using platform::MemoryLine;
using platform::ReadResult;
using platform::VirtualClock;

namespace {

// Answers every byte it hears with the byte plus one, a fixed time later.
class EchoDevice final : public platform::LineDevice {
public:
    explicit EchoDevice(int delayMs) : m_delayMs(delayMs) {}
    // The device records the tick at which it heard the byte and queues byte + 1 for m_delayMs
    // later. The cast wraps 0xFF to 0x00.
    void onHostByte(std::uint8_t byte, std::int64_t tickMs, MemoryLine& line) override {
        heardAt.push_back(tickMs);
        line.deliverToHost(static_cast<std::uint8_t>(byte + 1), tickMs + m_delayMs);
    }
    std::vector<std::int64_t> heardAt;

private:
    int m_delayMs;
};

class MemoryLineTest : public ::testing::Test {
protected:
    // Each test starts with the host port already open on COM1, so the later open in the fault
    // test is the second one counted.
    void SetUp() override { ASSERT_TRUE(port().open("COM1")); }
    platform::SerialPort& port() { return m_line.hostPort(); }

    VirtualClock m_clock;
    // m_line is declared after m_clock, so it is constructed with a clock that already exists.
    MemoryLine m_line{m_clock};
};

TEST_F(MemoryLineTest, BytesBecomeReadableAtTheirTickAndInOrder) {
    // The first byte is due at tick 100 and each following byte 10 ms later: 0x11 at 110 and 0x16
    // at 120.
    m_line.deliverToHost(Bytes{0x68, 0x11, 0x16}, 100, 10);
    // Due at 50 but queued last, this byte becomes readable only after the three before it. At
    // tick 120 all four are readable.
    m_line.deliverToHost(0x99, 50);  // scheduled earlier, still queued behind the others
    std::uint8_t byte = 0;
    EXPECT_EQ(port().readByte(byte), ReadResult::Nothing);
    m_clock.advance(99);
    EXPECT_EQ(port().readByte(byte), ReadResult::Nothing);
    m_clock.advance(1);
    ASSERT_EQ(port().readByte(byte), ReadResult::Byte);
    EXPECT_EQ(byte, 0x68);
    EXPECT_EQ(port().readByte(byte), ReadResult::Nothing) << "next byte is due at 110";
    m_clock.advance(20);
    Bytes got;
    while (port().readByte(byte) == ReadResult::Byte) got.push_back(byte);
    EXPECT_EQ(got, (Bytes{0x11, 0x16, 0x99}));
    // hostRead() keeps every byte the host has read so far, in order.
    EXPECT_EQ(m_line.hostRead(), (Bytes{0x68, 0x11, 0x16, 0x99}));
    // Untimed reads never wait, and advance() is not counted as sleep.
    EXPECT_EQ(m_clock.sleptMs(), 0);
}

TEST_F(MemoryLineTest, TimedReadSleepsExactlyUntilTheByteOrTheTimeOut) {
    struct Case {
        std::int64_t byteAt;  // -1: nothing scheduled
        int timeoutMs;
        ReadResult result;
        std::int64_t slept;
    };
    // Worked cases: a byte at 150 with a 500 ms time-out sleeps 150. A byte at 500 still arrives
    // because the limit is inclusive. A byte at 501 gives Nothing after 500 ms. A negative
    // time-out behaves like zero and does not sleep.
    const Case cases[] = {
        {150, 500, ReadResult::Byte, 150},    {500, 500, ReadResult::Byte, 500},
        {501, 500, ReadResult::Nothing, 500}, {-1, 30, ReadResult::Nothing, 30},
        {0, 500, ReadResult::Byte, 0},        {-1, 0, ReadResult::Nothing, 0},
        {-1, -5, ReadResult::Nothing, 0},
    };
    for (const Case& c : cases) {
        VirtualClock clock;
        MemoryLine line(clock);
        ASSERT_TRUE(line.hostPort().open("COM1"));
        if (c.byteAt >= 0) line.deliverToHost(0x42, c.byteAt);
        std::uint8_t byte = 0;
        EXPECT_EQ(line.hostPort().readByte(byte, c.timeoutMs), c.result) << c.byteAt;
        EXPECT_EQ(clock.sleptMs(), c.slept) << c.byteAt;
        if (c.result == ReadResult::Byte) {
            EXPECT_EQ(byte, 0x42);
        }
    }
}

TEST_F(MemoryLineTest, DeviceHearsEachByteWhenWrittenAndAnswersLater) {
    EchoDevice device(20);
    m_line.attach(&device);
    m_clock.advance(5);
    // The writes happen at ticks 5 and 8, so the replies are due at 25 and 28. Each timed read
    // moves the clock to exactly those ticks.
    ASSERT_TRUE(port().writeByte(0x10));
    m_clock.advance(3);
    ASSERT_TRUE(port().writeByte(0x20));
    EXPECT_EQ(device.heardAt, (std::vector<std::int64_t>{5, 8}));
    std::uint8_t byte = 0;
    ASSERT_EQ(port().readByte(byte, 100), ReadResult::Byte);
    EXPECT_EQ(byte, 0x11);
    EXPECT_EQ(m_clock.tickMs(), 25);
    ASSERT_EQ(port().readByte(byte, 100), ReadResult::Byte);
    EXPECT_EQ(byte, 0x21);
    EXPECT_EQ(m_clock.tickMs(), 28);
    EXPECT_EQ(m_line.hostWritten(), (Bytes{0x10, 0x20}));
    // The device is detached because it is a local that dies before the fixture's line.
    m_line.attach(nullptr);
}

TEST_F(MemoryLineTest, PurgeDropsOnlyWhatHasArrived) {
    m_line.deliverToHost(0x01, 10);
    m_line.deliverToHost(0x02, 20);
    m_line.deliverToHost(0x03, 50);
    m_clock.advance(20);
    // At tick 20 the bytes due at 10 and 20 have arrived, since due ticks count inclusively, so
    // the purge drops them. The byte due at 50 stays queued, and the read then sleeps until tick
    // 50.
    port().purgeInput();
    EXPECT_EQ(m_line.pendingToHost(), 1u);
    EXPECT_EQ(m_line.inputPurges(), 1);
    std::uint8_t byte = 0;
    ASSERT_EQ(port().readByte(byte, 1000), ReadResult::Byte);
    EXPECT_EQ(byte, 0x03);
    EXPECT_EQ(m_clock.tickMs(), 50);
}

TEST_F(MemoryLineTest, LineStateAndFaultsAreReported) {
    platform::LineSettings settings;
    settings.baud = 9600;
    settings.dtrOn = true;
    ASSERT_TRUE(port().setLine(settings));
    EXPECT_EQ(m_line.lineSettings(), settings);
    // dtr() follows dtrOn from the settings, and RTS stays off until setRts turns it on.
    EXPECT_TRUE(m_line.dtr());
    EXPECT_FALSE(m_line.rts());
    ASSERT_TRUE(port().setRts(true));
    EXPECT_TRUE(m_line.rts());

    EchoDevice device(0);
    m_line.attach(&device);
    m_line.setWriteFails(true);
    EXPECT_FALSE(port().writeByte(0x68));
    EXPECT_FALSE(port().lastError().isEmpty());
    EXPECT_TRUE(device.heardAt.empty()) << "a refused byte never reaches the line";
    m_line.setWriteFails(false);
    m_line.attach(nullptr);

    m_line.setOpenFails(true);
    // Turning on open failures leaves the port reported as closed.
    EXPECT_FALSE(port().isOpen());
    EXPECT_FALSE(port().open("COM2"));
    EXPECT_FALSE(port().lastError().isEmpty());
    std::uint8_t byte = 0;
    EXPECT_FALSE(port().writeByte(0x68));
    EXPECT_EQ(port().readByte(byte), ReadResult::Error);
    EXPECT_EQ(port().readByte(byte, 100), ReadResult::Error);
    EXPECT_FALSE(port().setLine(settings));
    // Every call on the closed port fails at once, without using virtual time.
    EXPECT_EQ(m_clock.sleptMs(), 0) << "a closed port does not wait";
    m_line.setOpenFails(false);
    EXPECT_TRUE(port().open("COM2"));
    EXPECT_EQ(m_line.openedDevice(), "COM2");
    // The count of 2 is the SetUp open plus this one. The refused open is not counted.
    EXPECT_EQ(m_line.openCount(), 2);
}

}  // namespace
