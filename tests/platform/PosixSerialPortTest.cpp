/*
 * These tests run PosixSerialPort against a pseudo-terminal whose master the fixture holds while
 * the port opens the slave. They check carrying data, purging, line settings, exclusive opening
 * and behaviour after the peer goes away. Pure helpers are also tested directly: the input-flag
 * choice for parity checking, the raw-mode flags and the decoder for parity-marked input.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "common/platform/Bytes.h"
#include "common/platform/PosixSerialPort.h"

using platform::Bytes;
using platform::LineSettings;
using platform::Parity;
using platform::PosixSerialPort;
using platform::ReadResult;
using platform::StopBits;

namespace {

constexpr int kWaitMs = 2000;

// A pseudo-terminal pair: the test holds the master, the port opens the slave.
class PosixSerialPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        // O_NOCTTY keeps the master from becoming the test process's controlling terminal. grantpt
        // and unlockpt must succeed before the slave can be opened.
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(m_master, 0);
        ASSERT_EQ(grantpt(m_master), 0);
        ASSERT_EQ(unlockpt(m_master), 0);
        m_slave = QString::fromLocal8Bit(ptsname(m_master));
    }
    void TearDown() override { closeMaster(); }
    // Resetting to -1 keeps TearDown from closing the descriptor again after a test has closed it
    // early.
    void closeMaster() {
        if (m_master >= 0) ::close(m_master);
        m_master = -1;
    }

    void masterWrite(const Bytes& bytes) {
        ASSERT_EQ(::write(m_master, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // Reads what the port sent until count bytes came or the line stayed quiet.
    Bytes masterRead(std::size_t count) {
        // The loop stops at count bytes, after 2 s of silence, or on end of file or error. Any of
        // these can leave fewer bytes than asked for.
        Bytes got;
        while (got.size() < count) {
            pollfd wait{m_master, POLLIN, 0};
            if (poll(&wait, 1, kWaitMs) <= 0) break;
            std::uint8_t buffer[256];
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n <= 0) break;
            got.insert(got.end(), buffer, buffer + n);
        }
        return got;
    }
    // Reading stops at the first call that brings no byte within 2 s.
    Bytes portRead(PosixSerialPort& port, std::size_t count) {
        Bytes got;
        std::uint8_t byte = 0;
        while (got.size() < count && port.readByte(byte, kWaitMs) == ReadResult::Byte)
            got.push_back(byte);
        return got;
    }

    int m_master = -1;
    QString m_slave;
};

Bytes everyByteValue() {
    Bytes all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
    return all;
}

TEST_F(PosixSerialPortTest, CarriesEveryByteValueBothWaysUnchanged) {
    PosixSerialPort port;
    ASSERT_TRUE(port.open(m_slave)) << port.lastError().toStdString();
    // A pseudo-terminal is detected here, which is what lets setLine accept that parity and modem
    // lines are refused.
    EXPECT_TRUE(port.isPseudoTerminal());

    // The link's usual line: even parity with checking, modem lines on. The
    // pseudo-terminal refuses parity and modem lines; the port accepts that.
    LineSettings line;
    line.parity = Parity::Even;
    line.dtrOn = true;
    line.rtsOn = true;
    ASSERT_TRUE(port.setLine(line)) << port.lastError().toStdString();
    ASSERT_TRUE(port.setDtr(false));
    ASSERT_TRUE(port.setRts(true));

    const Bytes all = everyByteValue();
    for (std::uint8_t byte : all) ASSERT_TRUE(port.writeByte(byte));
    EXPECT_EQ(masterRead(all.size()), all);

    masterWrite(all);
    EXPECT_EQ(portRead(port, all.size()), all);
    std::uint8_t byte = 0;
    // Once all 256 bytes are read, an untimed read finds nothing and returns at once.
    EXPECT_EQ(port.readByte(byte), ReadResult::Nothing);
}

TEST_F(PosixSerialPortTest, PurgeInputDiscardsWhatIsWaiting) {
    PosixSerialPort port;
    ASSERT_TRUE(port.open(m_slave));
    // One write arrives as a whole: once its first byte is readable, so are the rest.
    masterWrite({0x01, 0x02, 0x03, 0x04});
    // Only the first byte is taken. Once it was readable the other three were too, so the purge
    // has something to drop. The 0x68 read afterwards proves 0x02 to 0x04 are gone.
    ASSERT_EQ(portRead(port, 1), Bytes{0x01});
    port.purgeInput();
    port.purgeOutput();
    port.clearErrors();
    masterWrite({0x68});
    EXPECT_EQ(portRead(port, 1), Bytes{0x68});
}

TEST_F(PosixSerialPortTest, LineSettingsAreCheckedAndKeptWherePossible) {
    PosixSerialPort port;
    ASSERT_TRUE(port.open(m_slave));
    struct Case {
        int baud;
        int dataBits;
        StopBits stop;
        bool accepted;
        bool noted;
    };
    // In the accepted rows, 1.5 stop bits is the only one that sets a note, and it reads back as
    // two. The refused rows are data bits of 9 and 4 and rates of 0, negative or too large; each
    // must set an error.
    const Case cases[] = {
        {1200, 8, StopBits::One, true, false},   {9600, 5, StopBits::Two, true, false},
        {14400, 8, StopBits::One, true, false},  {19200, 7, StopBits::OneAndHalf, true, true},
        {110, 6, StopBits::One, true, false},    {1200, 9, StopBits::One, false, false},
        {1200, 4, StopBits::One, false, false},  {0, 8, StopBits::One, false, false},
        {-9600, 8, StopBits::One, false, false}, {99999999, 8, StopBits::One, false, false},
    };
    for (const Case& c : cases) {
        LineSettings wanted;
        wanted.baud = c.baud;
        wanted.dataBits = c.dataBits;
        wanted.stopBits = c.stop;
        wanted.parity = Parity::Odd;
        EXPECT_EQ(port.setLine(wanted), c.accepted) << c.baud << " " << c.dataBits;
        if (!c.accepted) {
            EXPECT_FALSE(port.lastError().isEmpty());
            continue;
        }
        EXPECT_EQ(port.note(),
                  c.noted ? QStringLiteral("1.5 位停止位不受支持，已按 2 位设置") : QString());
        // A pseudo-terminal keeps rate and stop bits; it forces 8 bits without parity.
        LineSettings now;
        ASSERT_TRUE(port.getLine(now));
        EXPECT_EQ(now.baud, c.baud);
        EXPECT_EQ(now.stopBits, c.stop == StopBits::One ? StopBits::One : StopBits::Two);
        // The parity check is still reported on, although the pseudo-terminal drops parity itself.
        EXPECT_TRUE(now.parityCheck);
    }
}

TEST_F(PosixSerialPortTest, DeviceIsHeldExclusively) {
    PosixSerialPort first;
    PosixSerialPort second;
    ASSERT_TRUE(first.open(m_slave));
    // While the first port holds the slave, a second open fails with an error that names the
    // device. After close, the same object can open it.
    EXPECT_FALSE(second.open(m_slave));
    EXPECT_TRUE(second.lastError().contains(m_slave)) << second.lastError().toStdString();
    EXPECT_FALSE(second.isOpen());
    first.close();
    EXPECT_TRUE(second.open(m_slave)) << second.lastError().toStdString();
}

TEST_F(PosixSerialPortTest, TimedReadWaitsOutItsTimeEvenWhenThePeerIsGone) {
    using Clock = std::chrono::steady_clock;
    PosixSerialPort port;
    ASSERT_TRUE(port.open(m_slave));
    std::uint8_t byte = 0;
    // The wait must run its full 120 ms both with the master open and after it is closed.
    for (bool peerGone : {false, true}) {
        if (peerGone) closeMaster();
        const auto start = Clock::now();
        EXPECT_EQ(port.readByte(byte, 120), ReadResult::Nothing) << peerGone;
        // Returning early would make callers that loop on it spin.
        EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(120)) << peerGone;
    }
    EXPECT_EQ(port.readByte(byte), ReadResult::Nothing);
    // A write to a vanished peer closes the port (so the next request opens it again)
    // and later calls give the same reason.
    EXPECT_FALSE(port.writeByte(0x68));
    EXPECT_FALSE(port.isOpen());
    const QString reason = port.lastError();
    EXPECT_TRUE(reason.contains(m_slave)) << reason.toStdString();
    LineSettings line;
    EXPECT_FALSE(port.setLine(line));
    EXPECT_EQ(port.lastError(), reason);
}

TEST(PosixSerialPort, RefusesWhatIsNoSerialPortAndCallsOnAClosedPort) {
    QTemporaryDir dir;
    QFile plain(dir.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // The names cover an empty name, a missing path, a regular file and a directory. Each must be
    // refused with an error.
    const QString names[] = {"", dir.filePath("missing"), plain.fileName(), dir.path()};
    PosixSerialPort port;
    for (const QString& name : names) {
        EXPECT_FALSE(port.open(name)) << name.toStdString();
        EXPECT_FALSE(port.isOpen());
        EXPECT_FALSE(port.lastError().isEmpty());
    }
    std::uint8_t byte = 0;
    LineSettings line;
    // On a port never opened, every call that reports a result fails or gives Error. Purging and
    // closing simply return.
    EXPECT_FALSE(port.writeByte(0x68));
    EXPECT_EQ(port.readByte(byte), ReadResult::Error);
    EXPECT_EQ(port.readByte(byte, 1000), ReadResult::Error);
    EXPECT_FALSE(port.getLine(line));
    EXPECT_FALSE(port.setLine(line));
    EXPECT_FALSE(port.setDtr(true));
    EXPECT_FALSE(port.setRts(true));
    EXPECT_FALSE(port.drain());
    port.purgeInput();
    port.purgeOutput();
    port.close();
}

// With parity checking a failed byte is marked, never replaced by 0 (no INPCK
// without PARMRK) nor dropped (IGNPAR); ISTRIP would cut the eighth bit.
TEST(PosixSerialPort, InputFlagsKeepBytesThatFailTheirParityCheck) {
    // With checking on, INPCK and PARMRK are set while IGNPAR and ISTRIP are cleared. With it off,
    // all four are cleared. Unrelated flags such as IXOFF are kept either way.
    const struct {
        tcflag_t current;
        bool check;
        tcflag_t expected;
    } cases[] = {
        {0, true, INPCK | PARMRK},
        {INPCK, true, INPCK | PARMRK},
        {IGNPAR | ISTRIP | IXOFF, true, INPCK | PARMRK | IXOFF},
        {INPCK | PARMRK | IGNPAR, false, 0},
        {ISTRIP | IXOFF, false, IXOFF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::inputModeFlags(c.current, c.check), c.expected) << c.current;
}

// Flags another program may have left on a device: every one the link depends on
// is set on opening, whatever was there.
TEST_F(PosixSerialPortTest, OpeningSetsEveryFlagTheLinkDependsOn) {
    // A separate descriptor on the slave sets the unwanted flags before the port opens, then reads
    // the result back after open.
    const int before = ::open(m_slave.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(before, 0);
    termios left{};
    ASSERT_EQ(tcgetattr(before, &left), 0);
    left.c_cflag |= CRTSCTS | HUPCL;
    // With CLOCAL and CREAD cleared, open is forced to set them again rather than find them
    // already set.
    left.c_cflag &= ~static_cast<tcflag_t>(CLOCAL | CREAD);
    left.c_iflag |= IXON | IXOFF | IXANY | ICRNL | ISTRIP;
    left.c_oflag |= OPOST | ONLCR;
    left.c_lflag |= ICANON | ECHO | ISIG;
    tcsetattr(before, TCSANOW, &left);

    PosixSerialPort port;
    ASSERT_TRUE(port.open(m_slave)) << port.lastError().toStdString();
    termios now{};
    ASSERT_EQ(tcgetattr(before, &now), 0);
    ::close(before);
    const struct {
        const char* name;
        tcflag_t flags;
        tcflag_t mask;
        bool on;
    } cases[] = {
        {"CRTSCTS", now.c_cflag, CRTSCTS, false}, {"CLOCAL", now.c_cflag, CLOCAL, true},
        {"CREAD", now.c_cflag, CREAD, true},      {"IXON", now.c_iflag, IXON, false},
        {"IXOFF", now.c_iflag, IXOFF, false},     {"IXANY", now.c_iflag, IXANY, false},
        {"ICRNL", now.c_iflag, ICRNL, false},     {"ISTRIP", now.c_iflag, ISTRIP, false},
        {"OPOST", now.c_oflag, OPOST, false},     {"ICANON", now.c_lflag, ICANON, false},
        {"ECHO", now.c_lflag, ECHO, false},       {"ISIG", now.c_lflag, ISIG, false},
    };
    for (const auto& c : cases) EXPECT_EQ((c.flags & c.mask) != 0, c.on) << c.name;

    // The same holds for the flags themselves, as a real port gets them.
    termios all{};
    // Every bit is on except CLOCAL and CREAD. rawLineFlags must set those two and clear the
    // flow-control, output-processing and local-mode bits.
    all.c_cflag = ~tcflag_t{0} & ~static_cast<tcflag_t>(CLOCAL | CREAD);
    all.c_iflag = ~tcflag_t{0};
    all.c_oflag = ~tcflag_t{0};
    all.c_lflag = ~tcflag_t{0};
    platform::rawLineFlags(all);
    EXPECT_EQ(all.c_cflag & (CRTSCTS | CLOCAL | CREAD), CLOCAL | CREAD);
    EXPECT_EQ(all.c_iflag & (IXON | IXOFF | IXANY), 0u);
    EXPECT_EQ(all.c_oflag & OPOST, 0u);
    EXPECT_EQ(all.c_lflag & (ICANON | ECHO | ISIG), 0u);
    // With VMIN and VTIME both zero, a read returns at once with whatever is waiting.
    EXPECT_EQ(all.c_cc[VMIN], 0);
    EXPECT_EQ(all.c_cc[VTIME], 0);
}

TEST_F(PosixSerialPortTest, AFrameWrittenInOneGoArrivesWhole) {
    PosixSerialPort port;
    ASSERT_TRUE(port.open(m_slave));
    ASSERT_TRUE(port.writeBytes(everyByteValue()));
    EXPECT_EQ(masterRead(256), everyByteValue());
    // The master has already read all 256 bytes, so the output drains within 100 ms.
    EXPECT_TRUE(port.drainWithin(100, {}));
}

// The raw rows follow the PARMRK encoding. 0xFF 0xFF is a literal 0xFF. 0xFF 0x00 X is byte X with
// a parity error. A lone 0xFF gives nothing yet. For example, FF 00 FF FF FF yields 0xFF with an
// error, then a plain 0xFF.
TEST(PosixSerialPort, ParityMarksAreReadBackIntoTheBytesAsTheyCame) {
    const struct {
        Bytes raw;
        Bytes bytes;
        std::vector<bool> errors;
    } cases[] = {
        {{0x68, 0x41}, {0x68, 0x41}, {false, false}},
        {{0xFF, 0xFF}, {0xFF}, {false}},
        {{0xFF, 0x00, 0x37, 0x16}, {0x37, 0x16}, {true, false}},
        {{0xFF, 0x00, 0x00}, {0x00}, {true}},
        {{0xFF, 0x00, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF}, {true, false}},
        {{0xFF}, {}, {}},  // the rest of the sequence comes with the next read
    };
    for (const auto& c : cases) {
        platform::ParityMarkDecoder decoder;
        Bytes bytes;
        std::vector<bool> errors;
        for (const std::uint8_t raw : c.raw) {
            // feed returns a value only when a byte is complete. Marker bytes and an unfinished
            // sequence yield nothing.
            if (const auto out = decoder.feed(raw)) {
                bytes.push_back(out->value);
                errors.push_back(out->parityError);
            }
        }
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(errors, c.errors);
    }
}

}  // namespace
