// The network ports against a real ser2net in front of a pseudo-terminal whose
// other end the test holds, and the connection faults a user meets.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "common/platform/Bytes.h"
#include "common/platform/NetworkPortName.h"
#include "common/platform/NetworkSerialPort.h"
#include "sim/Ser2netServer.h"

using platform::Bytes;
using platform::LineSettings;
using platform::NetworkPortAddress;
using platform::NetworkSerialPort;
using platform::Parity;
using platform::ReadResult;
using platform::StopBits;

namespace net_test {
namespace {

// Every name in the table, including the malformed ones and the unknown scheme, must still count
// as network-shaped for looksLikeNetworkPortName. Only the valid rows must parse, and every failed
// parse must leave a non-empty error. The kind, host and port of the invalid rows are never read.
TEST(NetworkPortNames, AcceptsHostAndPortAndRefusesEverythingElse) {
    struct Case {
        const char* name;
        bool valid;
        NetworkPortAddress::Kind kind;
        const char* host;
        int port;
    };
    using K = NetworkPortAddress::Kind;
    // The rows show several rules. The scheme is matched without regard to case. A bracketed IPv6
    // host comes back without its brackets. The port must be 1 to 65535 and all digits. Spaces, a
    // trailing path, an unclosed bracket and any scheme other than tcp and rfc2217 are refused.
    const Case cases[] = {
        {"tcp://127.0.0.1:4001", true, K::RawTcp, "127.0.0.1", 4001},
        {"RFC2217://meters-lab.example:2001", true, K::Rfc2217, "meters-lab.example", 2001},
        {"rfc2217://[::1]:65535", true, K::Rfc2217, "::1", 65535},
        {"tcp://host", false, K::RawTcp, "", 0},
        {"tcp://host:", false, K::RawTcp, "", 0},
        {"tcp://:4001", false, K::RawTcp, "", 0},
        {"tcp://host:0", false, K::RawTcp, "", 0},
        {"tcp://host:65536", false, K::RawTcp, "", 0},
        {"tcp://host:4001a", false, K::RawTcp, "", 0},
        {"tcp://ho st:4001", false, K::RawTcp, "", 0},
        {"tcp://host:4001 ", false, K::RawTcp, "", 0},
        {"tcp://host:4001/x", false, K::RawTcp, "", 0},
        {"tcp://[::1:4001", false, K::RawTcp, "", 0},
        {"telnet://host:23", false, K::RawTcp, "", 0},
    };
    for (const Case& c : cases) {
        QString error;
        const auto address = platform::parseNetworkPortName(QString::fromUtf8(c.name), &error);
        EXPECT_TRUE(platform::looksLikeNetworkPortName(QString::fromUtf8(c.name))) << c.name;
        // This is an ASSERT and not an EXPECT because the lines below dereference address, which
        // is only valid when the parse succeeded.
        ASSERT_EQ(address.has_value(), c.valid) << c.name;
        if (!c.valid) {
            EXPECT_FALSE(error.isEmpty()) << c.name;
            continue;
        }
        EXPECT_EQ(address->kind, c.kind) << c.name;
        EXPECT_EQ(address->host.toStdString(), c.host) << c.name;
        EXPECT_EQ(address->port, c.port) << c.name;
    }
    // A colon alone does not make a network name: the by-id path contains one and must still be
    // treated as a device.
    for (const char* device : {"/dev/ttyS0", "COM3", "/dev/serial/by-id/usb-FTDI:x", "meter"})
        EXPECT_FALSE(platform::looksLikeNetworkPortName(QString::fromUtf8(device))) << device;
}

// The 选择 list of a device: devices present, the stored network ports once each,
// then the entry that asks for an address.
TEST(NetworkPortNames, DeviceListOffersStoredNetworkPortsAndTheEntryForANewOne) {
    // The expected list works like this. The present device comes first. The stored /dev/ttyS1 is
    // not present, so it is dropped. The stored network names are trimmed, so the trailing space
    // is gone, and they are kept once each in stored order. The fixed entry for a new address
    // comes last.
    const QStringList choices = platform::deviceChoicesWithNetwork(
        {QStringLiteral("/dev/ttyUSB0")},
        {QStringLiteral("/dev/ttyS1"), QStringLiteral("rfc2217://meters.lab:4001"),
         QStringLiteral("tcp://10.0.0.7:4002 "), QStringLiteral("rfc2217://meters.lab:4001")});
    EXPECT_EQ(choices.join(QLatin1Char('|')).toStdString(),
              "/dev/ttyUSB0|rfc2217://meters.lab:4001|tcp://10.0.0.7:4002|网络串口…");
}

// A pseudo-terminal whose slave ser2net opens and whose master the test reads and writes.
class PtyEnd {
public:
    // If openpty fails, both descriptors stay -1 and m_path stays empty. Ser2netPort::SetUp
    // catches that through path().isEmpty().
    PtyEnd() {
        if (openpty(&m_master, &m_slave, nullptr, nullptr, nullptr) != 0) return;
        termios line{};
        tcgetattr(m_slave, &line);
        // Raw mode on the slave stops the terminal line discipline from echoing, buffering by line
        // or translating CR and NL in the bytes that pass between ser2net and the test.
        cfmakeraw(&line);
        tcsetattr(m_slave, TCSANOW, &line);
        // The master is non-blocking, so the read() after a successful poll cannot hang if the
        // data is already gone.
        fcntl(m_master, F_SETFL, O_NONBLOCK);
        m_path = QString::fromLocal8Bit(ttyname(m_slave));
    }
    ~PtyEnd() {
        if (m_master >= 0) ::close(m_master);
        if (m_slave >= 0) ::close(m_slave);
    }
    QString path() const { return m_path; }
    // ser2net applies line settings to the slave, so the slave's current termios is where the RFC
    // 2217 test checks the rate, the parity choice and the stop bits.
    termios line() const {
        termios now{};
        tcgetattr(m_slave, &now);
        return now;
    }
    // This succeeds only if one write() call takes the whole buffer; a short write counts as
    // failure.
    bool write(const Bytes& bytes) {
        return ::write(m_master, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }
    // What arrives within ms, up to count bytes.
    Bytes read(std::size_t count, int ms) {
        Bytes got;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        // The 20 ms poll keeps the deadline checked while nothing arrives. With ms = 2000 the loop
        // polls at most about 100 times and returns whatever it gathered, possibly fewer than
        // count bytes.
        while (got.size() < count && std::chrono::steady_clock::now() < end) {
            pollfd wait{m_master, POLLIN, 0};
            if (poll(&wait, 1, 20) <= 0) continue;
            std::uint8_t buffer[512];
            const ssize_t n = ::read(m_master, buffer, sizeof(buffer));
            if (n > 0) got.insert(got.end(), buffer, buffer + n);
        }
        return got;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_path;
};

// The port is read one byte at a time, with 50 ms per readByte call, until count bytes arrive or
// ms has elapsed. Because the last call may start just before the limit, the total can run past ms
// by up to 50 ms.
Bytes readPort(NetworkSerialPort& port, std::size_t count, int ms) {
    Bytes got;
    QElapsedTimer timer;
    timer.start();
    while (got.size() < count && timer.elapsed() < ms) {
        std::uint8_t byte = 0;
        if (port.readByte(byte, 50) == ReadResult::Byte) got.push_back(byte);
    }
    return got;
}

// The result is 0x00 to 0xFF in order. It includes 0xFF, which the Telnet framing used by RFC 2217
// doubles on the wire, and 0x00, so both must survive the round trip.
Bytes everyByteValue() {
    Bytes all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
    return all;
}

// The parameter picks the ser2net mode passed to server.start: false for raw TCP, true for RFC
// 2217, as the instantiation names below show.
class Ser2netPort : public ::testing::TestWithParam<bool> {
protected:
    // A missing ser2net skips the test instead of failing it. The pseudo-terminal must exist
    // before the server can be pointed at its slave.
    void SetUp() override {
        if (sim::ser2netProgram().isEmpty())
            GTEST_SKIP() << "ser2net is not installed (apt-get install ser2net)";
        ASSERT_FALSE(pty.path().isEmpty());
        QString error;
        ASSERT_TRUE(server.start(pty.path(), GetParam(), &error)) << error.toStdString();
    }
    // Opening alone does not count. The default line settings must also be accepted. The server
    // log goes into the failure message to show why a connection failed.
    bool openPort() {
        const bool opened = port.open(server.url());
        EXPECT_TRUE(opened) << port.lastError().toStdString() << server.log().toStdString();
        return opened && port.setLine(LineSettings{});
    }

    // Members are destroyed in reverse order: port, stop, server, pty. The connection closes
    // before the server stops, and the server stops before the pseudo-terminal it holds is closed.
    PtyEnd pty;
    sim::Ser2netServer server;
    // This is atomic because a separate thread sets it while the port polls it during a read.
    std::atomic<bool> stop{false};
    // stop is declared first, so it already exists when the port's first callback reads it. The
    // second callback gives the connect time-out in milliseconds, as the timings in the fault
    // tests bear out.
    NetworkSerialPort port{{[this] { return stop.load(); }, [] { return 2000; }}};
};

TEST_P(Ser2netPort, CarriesEveryByteValueBothWaysUnchanged) {
    ASSERT_TRUE(openPort()) << port.lastError().toStdString();
    // Meter-side frames carry FF (address, values); Telnet doubles it on the wire.
    const Bytes frame{0x68, 0xFF, 0xFF, 0x12, 0x00, 0x00, 0x00,
                      0x68, 0x01, 0x02, 0x43, 0xC3, 0xFF, 0x16};
    // Writing one byte at a time, including each 0xFF, checks that the escaping on the way out
    // leaves the pseudo-terminal end with exactly the original frame.
    for (const std::uint8_t byte : frame) ASSERT_TRUE(port.writeByte(byte));
    EXPECT_EQ(pty.read(frame.size(), 2000), frame);
    ASSERT_TRUE(pty.write(everyByteValue()));
    EXPECT_EQ(readPort(port, 256, 3000), everyByteValue());
    for (const std::uint8_t byte : everyByteValue()) ASSERT_TRUE(port.writeByte(byte));
    EXPECT_EQ(pty.read(256, 3000), everyByteValue());
    // The modem lines switch (a pseudo-terminal cannot show them) and the data still flows.
    EXPECT_TRUE(port.setDtr(true));
    EXPECT_TRUE(port.setRts(true));
    EXPECT_TRUE(port.setRts(false));
    EXPECT_TRUE(port.drain());
    port.purgeInput();
    ASSERT_TRUE(port.writeByte(0x16));
    EXPECT_EQ(pty.read(1, 2000), Bytes{0x16});
}

TEST_P(Ser2netPort, ServerKilledMidPassEndsTheReadAndTheNextOpenReconnects) {
    ASSERT_TRUE(openPort());
    // The port number is kept so the restarted server listens at the same address the port used
    // before.
    const int serverPort = server.port();
    server.kill();
    QElapsedTimer timer;
    timer.start();
    std::uint8_t byte = 0;
    // The read asks to wait 3000 ms but must return Error within 1000 ms. The closed connection
    // has to end the wait early instead of being waited out.
    EXPECT_EQ(port.readByte(byte, 3000), ReadResult::Error);
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_TRUE(port.lastError().contains(QStringLiteral("已断开")))
        << port.lastError().toStdString();
    // After the disconnect the port has closed itself, so a write fails at once without any
    // attempt to reconnect.
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(port.writeByte(0x68));

    QString error;
    ASSERT_TRUE(server.start(pty.path(), GetParam(), &error, serverPort)) << error.toStdString();
    // A fresh open against the restarted server must work on the same port object that saw the
    // failure.
    ASSERT_TRUE(openPort());
    ASSERT_TRUE(port.writeByte(0x68));
    EXPECT_EQ(pty.read(1, 2000), Bytes{0x68});
}

TEST_P(Ser2netPort, StopEndsAWaitForTheReplyAtOnce) {
    ASSERT_TRUE(openPort());
    // This thread raises stop after 100 ms while the main thread sits in a 5000 ms read.
    std::thread stopper([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop = true;
    });
    QElapsedTimer timer;
    timer.start();
    std::uint8_t byte = 0;
    // Stop gives Nothing, not Error. It ends the wait without treating the link as broken, which
    // is why the port is still open afterwards.
    EXPECT_EQ(port.readByte(byte, 5000), ReadResult::Nothing);
    const qint64 elapsed = timer.elapsed();
    stopper.join();
    EXPECT_LT(elapsed, 1000);  // far below the 5 s wait
    EXPECT_TRUE(port.isOpen());
}

// Each Ser2netPort test runs twice, once per mode. The test names get the suffix raw or rfc2217.
INSTANTIATE_TEST_SUITE_P(RawAndRfc2217, Ser2netPort, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "rfc2217" : "raw"; });

// The subclass exists only so the test below can be instantiated with RFC 2217 alone; raw mode
// does not carry line settings to the server.
class Rfc2217Port : public Ser2netPort {};

// The kernel keeps a pseudo-terminal at 8 data bits and clears PARENB whatever
// is asked; the rate, the odd/even choice and the stop bits show what ser2net set.
TEST_P(Rfc2217Port, LineSettingsReachTheMetersTerminal) {
    // The port is opened directly, without openPort, so the first settings it applies are the ones
    // under test. An empty note() means setLine reported nothing changed or ignored.
    ASSERT_TRUE(port.open(server.url())) << port.lastError().toStdString();
    LineSettings line;
    line.baud = 9600;
    line.dataBits = 7;
    line.parity = Parity::Odd;
    line.stopBits = StopBits::Two;
    ASSERT_TRUE(port.setLine(line)) << port.lastError().toStdString();
    EXPECT_TRUE(port.note().isEmpty());
    termios now = pty.line();
    EXPECT_EQ(cfgetospeed(&now), static_cast<speed_t>(B9600));
    EXPECT_TRUE(now.c_cflag & PARODD);
    EXPECT_TRUE(now.c_cflag & CSTOPB);

    // A rate change (Changsha's, Prollen's 更改通讯速率) re-applies the settings.
    line.baud = 2400;
    // Each checked bit is flipped from the first set, so a stale value left from the first setLine
    // would fail the checks below.
    line.dataBits = 8;
    line.parity = Parity::Even;
    line.stopBits = StopBits::One;
    ASSERT_TRUE(port.setLine(line)) << port.lastError().toStdString();
    now = pty.line();
    EXPECT_EQ(cfgetospeed(&now), static_cast<speed_t>(B2400));
    EXPECT_FALSE(now.c_cflag & PARODD);
    EXPECT_FALSE(now.c_cflag & CSTOPB);
    // Frames go on at the new rate.
    ASSERT_TRUE(port.writeByte(0x68));
    // This byte shows the connection survived the change of rate.
    EXPECT_EQ(pty.read(1, 2000), Bytes{0x68});
}

// The suite is instantiated with the single value true, so it always runs over RFC 2217.
INSTANTIATE_TEST_SUITE_P(Telnet, Rfc2217Port, ::testing::Values(true));

// On raw TCP the first setLine after each open sets note() to kRawTcpNote, and a second setLine in
// the same opening leaves it empty. The two passes show that reopening restores the note. This
// port uses the default constructor, with no stop callback.
TEST(NetworkPortRaw, NotesOncePerOpeningThatTheServerOwnsTheLine) {
    if (sim::ser2netProgram().isEmpty())
        GTEST_SKIP() << "ser2net is not installed (apt-get install ser2net)";
    PtyEnd pty;
    sim::Ser2netServer server;
    QString error;
    ASSERT_TRUE(server.start(pty.path(), false, &error)) << error.toStdString();
    NetworkSerialPort port;
    for (int opening = 0; opening < 2; ++opening) {
        ASSERT_TRUE(port.open(server.url())) << port.lastError().toStdString();
        ASSERT_TRUE(port.setLine(LineSettings{}));
        EXPECT_EQ(port.note().toStdString(), platform::kRawTcpNote.toStdString());
        ASSERT_TRUE(port.setLine(LineSettings{}));
        EXPECT_TRUE(port.note().isEmpty());
    }
}

TEST(NetworkPortRaw, Rfc2217ToARawPortFailsClearlyWithinTheTimeOut) {
    if (sim::ser2netProgram().isEmpty())
        GTEST_SKIP() << "ser2net is not installed (apt-get install ser2net)";
    PtyEnd pty;
    sim::Ser2netServer server;
    QString error;
    ASSERT_TRUE(server.start(pty.path(), false, &error)) << error.toStdString();
    NetworkSerialPort port({{}, [] { return 500; }});
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(port.open(QStringLiteral("rfc2217://127.0.0.1:%1").arg(server.port())));
    EXPECT_LT(timer.elapsed(), 1500);
    EXPECT_TRUE(port.lastError().contains(QStringLiteral("tcp://")))
        << port.lastError().toStdString();
}

// A port on 127.0.0.1 that takes no connection: its accept queue is full, so the
// kernel drops further SYNs as a host that does not answer does. (Addresses
// outside may be answered by a proxy where the tests run.)
class SilentListener {
public:
    // Binding to port 0 lets the kernel choose a free port, and getsockname reads it back into
    // port. The non-blocking connects made from the filler sockets take up the accept queue that
    // listen(…, 0) allows.
    SilentListener() {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::listen(m_listener, 0);
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size);
        port = ntohs(address.sin_port);
        for (int& filler : m_fillers) {
            filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        }
        // The pause gives the filler handshakes time to finish before a test connects.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~SilentListener() {
        // The fillers are closed before the listener.
        for (const int filler : m_fillers) ::close(filler);
        ::close(m_listener);
    }
    int port = 0;

private:
    int m_listener = -1;
    int m_fillers[3] = {-1, -1, -1};
};

// Faults that need no serial server: nothing listening, a host that never answers, Stop.
TEST(NetworkPortFaults, RefusedUnreachableAndStoppedConnectsEndInBoundedTime) {
    // freeTcpPort gives a port with nothing listening. The refusal arrives at once, well inside
    // the 3000 ms time-out, and the error must carry the refused-connection wording.
    NetworkSerialPort refused({{}, [] { return 3000; }});
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(refused.open(QStringLiteral("tcp://127.0.0.1:%1").arg(sim::freeTcpPort())));
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_TRUE(refused.lastError().contains(QStringLiteral("拒绝连接")))
        << refused.lastError().toStdString();

    SilentListener silent;
    // This uses a 300 ms time-out. An elapsed time of at least 250 ms and under 1000 ms shows the
    // time-out ended the connect, not an early refusal. The rfc2217 scheme fails here before any
    // protocol exchange.
    NetworkSerialPort unreachable({{}, [] { return 300; }});
    timer.restart();
    EXPECT_FALSE(unreachable.open(QStringLiteral("rfc2217://127.0.0.1:%1").arg(silent.port)));
    EXPECT_GE(timer.elapsed(), 250);
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_TRUE(unreachable.lastError().contains(QStringLiteral("不可达")))
        << unreachable.lastError().toStdString();

    std::atomic<bool> stop{false};
    // The connect time-out is 10000 ms and stop is raised after 100 ms. open must give up shortly
    // after that and leave the port closed.
    NetworkSerialPort stopped({[&stop] { return stop.load(); }, [] { return 10000; }});
    std::thread stopper([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop = true;
    });
    timer.restart();
    EXPECT_FALSE(stopped.open(QStringLiteral("tcp://127.0.0.1:%1").arg(silent.port)));
    const qint64 elapsed = timer.elapsed();
    stopper.join();
    // Stop is looked at every 20 ms; the bound leaves room for a loaded machine,
    // and is far below the 10 s time-out.
    EXPECT_LT(elapsed, 1000);
    EXPECT_FALSE(stopped.isOpen());
}

}  // namespace
}  // namespace net_test
