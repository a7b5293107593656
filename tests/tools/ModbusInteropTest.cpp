// The Modbus reader against an independent RTU slave (libmodbus) on a
// pseudo-terminal, in real time.
#include <gtest/gtest.h>

#include <QProcess>

#include "common/platform/Clock.h"
#include "common/platform/SerialPort.h"
#include "common/platform/SettingsStore.h"
#include "common/platform/Sound.h"
#include "quarvel/link/Communication.h"
#include "quarvel/link/Modbus.h"
#include "quarvel/tools/modbus/Modbus1.h"
#include "tests/anhui/AnHuiFixture.h"
#include "tests/support/RecordingHost.h"

namespace {

using platform::Bytes;

// Starts the libmodbus slave as a child process and points the link at the pseudo-terminal it
// announces. serverArguments must be set before SetUp runs, as the derived fixture does in its
// constructor.
class LibmodbusSlave : public ::testing::Test {
protected:
    void SetUp() override {
#ifndef MODBUS_RTU_SERVER_PATH
        // Without the server path compiled in, every test of this fixture is skipped instead of
        // failing.
        GTEST_SKIP() << "libmodbus (libmodbus-dev) was not found when the tests were built";
#else
        server.start(QStringLiteral(MODBUS_RTU_SERVER_PATH), serverArguments);
        ASSERT_TRUE(server.waitForStarted(5000));
        // The server's first line of output is its pseudo-terminal path, and the test requires it
        // to begin with /dev/.
        ASSERT_TRUE(server.waitForReadyRead(5000));
        const QString path = QString::fromLocal8Bit(server.readLine()).trimmed();
        ASSERT_TRUE(path.startsWith(QStringLiteral("/dev/"))) << path.toStdString();
        const QString section = quarvel::kSection;
        // All settings are written before OpenPort is called, so the link opens on that path at
        // 9600 bit/s.
        settings.writeInt(section, QStringLiteral("COMPORT"), 1);
        settings.writeText(section, QStringLiteral("COM1"), path);
        settings.writeInt(section, QStringLiteral("BAUD"), 9600);
        settings.writeInt(section, QStringLiteral("CHECK"), 1);
        settings.writeInt(section, QStringLiteral("ZJYS"), 1);
        settings.writeInt(section, QStringLiteral("RECEIVEDELAY"), 20);
        settings.writeInt(section, QStringLiteral("MMDDSJ"), 1000);
        settings.writeInt(section, QStringLiteral("MLYS"), 0);
        ASSERT_TRUE(comm.OpenPort()) << port->lastError().toStdString();
#endif
    }
    void TearDown() override {
        if (server.state() != QProcess::NotRunning) {
            // Closing the server's standard input comes first; a server still running 3 s later is
            // killed.
            server.closeWriteChannel();
            if (!server.waitForFinished(3000)) server.kill();
        }
    }

    QStringList serverArguments;
    QProcess server;
    platform::SystemClock clock;
    // comm is built from the members declared above it. C++ constructs members in declaration
    // order, so those members must stay above comm and binding.
    std::unique_ptr<platform::SerialPort> port = platform::makeSystemSerialPort();
    platform::MemorySettingsStore settings;
    testing_support::RecordingHost host;
    platform::SilentSound sound{clock};
    quarvel::CCommunication comm{*port, clock, settings, host, sound};
    quarvel::CommBinding binding{comm};
};

// Ticking every item leads to one request for 0x3E = 62 registers, two per float for 31 items. The
// reply carries 124 data bytes after the slave, function and byte count, then the CRC.
TEST_F(LibmodbusSlave, AllItemsAreReadWithOneRequest) {
    quarvel::CModbus1 screen;
    screen.opening();
    anhui_test::ScreenDriver driver(screen);
    for (int i = 0; i < quarvel::CModbus1::kItemCount; ++i)
        driver.tick(QString::fromUtf8(quarvel::CModbus1::kItems[i].caption)) = true;
    driver.press(QStringLiteral("抄  读"));
    const char* expected[] = {
        "10.500000",  "10.250000",  "10.750000",  "18.250000",  "18.500000",     "18.125000",
        "125.500000", "126.250000", "124.750000", "3.875000",   "1.250000",      "1.375000",
        "1.250000",   "820.500000", "270.250000", "275.500000", "274.750000",    "3.968750",
        "1.312500",   "1.343750",   "1.312500",   "978.000000", "977.500000",    "979.000000",
        "978.500000", "50.000000",  "50.000000",  "49.968750",  "123456.500000", "54321.250000",
        "4.125000",
    };
    for (int i = 0; i < quarvel::CModbus1::kItemCount; ++i) {
        const QString caption = QString::fromUtf8(quarvel::CModbus1::kItems[i].caption);
        EXPECT_EQ(driver.text(caption + QStringLiteral("值")), QString::fromUtf8(expected[i]))
            << caption.toStdString();
    }
    EXPECT_EQ(host.lastStatus(), QStringLiteral("校验和正确!"));
    // Exactly one line out and one line back shows that no second request was sent.
    ASSERT_EQ(host.trafficLines.size(), 2u);
    EXPECT_EQ(host.trafficLines[0].bytes, (Bytes{0x01, 0x03, 0x04, 0x21, 0x00, 0x3E, 0x95, 0x20}));
    EXPECT_EQ(host.trafficLines[1].bytes.size(), 3u + 124u + 2u);
}

TEST_F(LibmodbusSlave, AFrameWrappedInTheMeterPreambleIsIgnoredByAStandardSlave) {
    // What the reader sent before the mend: FE FE FE FE in front of the RTU frame.
    const Bytes wrapped{0xFE, 0xFE, 0xFE, 0xFE, 0x01, 0x03, 0x04, 0x33, 0x00, 0x02, 0x35, 0x34};
    // The slave does not answer the wrapped frame, so ReceiveFrame comes back empty; the bare
    // request that follows gets an accepted reply.
    ASSERT_TRUE(comm.SendFrame(wrapped));
    EXPECT_TRUE(comm.ReceiveFrame().empty());
    // The bare frame is answered.
    ASSERT_TRUE(comm.SendFrame(quarvel::ModbusReadRequest(0x01, 0x0433, 2)));
    const quarvel::ModbusReply reply = quarvel::CheckModbusReply(comm.ReceiveFrame(), 0x01, 2);
    ASSERT_EQ(reply.verdict, quarvel::ModbusVerdict::Accepted);
    // 40 78 00 00 decodes to 3.875: exponent field 0x80 gives 2^1, times a fraction of 1.9375.
    EXPECT_EQ(reply.frame, (Bytes{0x01, 0x03, 0x04, 0x40, 0x78, 0x00, 0x00, 0x6F, 0xEA}));
}

// A slave that takes a gap of more than 1.5 character times (1.7 ms at 9600
// bit/s) inside a request as its end, as the Modbus RTU standard has it.
class StandardTimingSlave : public LibmodbusSlave {
protected:
    // The argument is set in the constructor because the base SetUp, which runs later, passes
    // serverArguments to the server.
    StandardTimingSlave() { serverArguments = {QStringLiteral("1719")}; }
};

// ZJYS is raised after OpenPort, yet the screen's request still arrives whole. SendFrame with the
// same bytes is paced by that delay, and this slave drops it.
TEST_F(StandardTimingSlave, TheRequestGoesOutInOneWriteAtTheDefaultByteDelay) {
    // The default ZJYS of 10 ms: paced byte by byte, every gap would end the request.
    settings.writeInt(quarvel::kSection, QStringLiteral("ZJYS"), 10);
    quarvel::CModbus1 screen;
    screen.opening();
    anhui_test::ScreenDriver driver(screen);
    driver.tick(QStringLiteral("有功总功率")) = true;
    driver.press(QStringLiteral("抄  读"));
    EXPECT_EQ(driver.text(QStringLiteral("有功总功率值")), QStringLiteral("3.875000"));
    EXPECT_EQ(host.lastStatus(), QStringLiteral("校验和正确!"));
    ASSERT_EQ(host.trafficLines.size(), 2u);
    EXPECT_EQ(host.trafficLines[0].bytes, (Bytes{0x01, 0x03, 0x04, 0x33, 0x00, 0x02, 0x35, 0x34}));

    // The same request paced by the byte delay is dropped by this slave.
    host.clear();
    ASSERT_TRUE(comm.SendFrame(quarvel::ModbusReadRequest(0x01, 0x0433, 2)));
    EXPECT_TRUE(comm.ReceiveFrame().empty());
}

}  // namespace
