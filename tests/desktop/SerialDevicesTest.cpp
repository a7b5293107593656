/*
 * Checks how serial devices are named and how failures are reported on POSIX. It covers the order
 * of devices found under a fake device root, the texts openFailureText builds for each errno, and
 * how PosixSerialPort and CCommunication behave when a device is missing, busy or goes away.
 * Device nodes are stood in for by empty files in a temporary directory. A live device is a
 * pseudo-terminal reached through a symbolic link, and the Adapter class can close and reopen it
 * to imitate unplugging.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdlib>

#include "common/platform/Clock.h"
#include "common/platform/PortNames.h"
#include "common/platform/PosixSerialPort.h"
#include "common/platform/SettingsStore.h"
#include "common/platform/Sound.h"
#include "quarvel/link/Communication.h"
#include "support/RecordingHost.h"

namespace {

// Makes an empty file (or a link to one) standing in for a device node.
void touch(const QString& path) {
    // Opening for writing creates the file, which is closed when file goes out of scope.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

TEST(SerialDevices, PresentDevicesListStableUsbNamesFirstThenEachKindInNumberOrder) {
    QTemporaryDir dev;
    ASSERT_TRUE(dev.isValid());
    const QString root = dev.path();
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("serial/by-id")));
    // Created out of order, and mixed with names that are not serial devices (tty0, ttyprintk,
    // console, sda), which must not appear in the result.
    for (const char* name : {"ttyS10", "ttyS2", "ttyS0", "ttyACM0", "ttyUSB1", "ttyUSB0", "tty0",
                             "ttyprintk", "console", "sda"})
        touch(root + QLatin1Char('/') + QLatin1String(name));
    touch(root + QStringLiteral("/serial/by-id/usb-FTDI_FT232R_A1-if00-port0"));
    touch(root + QStringLiteral("/serial/by-id/usb-1a86_USB2.0-Serial-if00-port0"));

    // by-id names come first in name order, then ttyUSB, ttyACM and ttyS, each sorted by number,
    // so ttyS10 follows ttyS2.
    const QStringList expected{
        root + QStringLiteral("/serial/by-id/usb-1a86_USB2.0-Serial-if00-port0"),
        root + QStringLiteral("/serial/by-id/usb-FTDI_FT232R_A1-if00-port0"),
        root + QStringLiteral("/ttyUSB0"),
        root + QStringLiteral("/ttyUSB1"),
        root + QStringLiteral("/ttyACM0"),
        root + QStringLiteral("/ttyS0"),
        root + QStringLiteral("/ttyS2"),
        root + QStringLiteral("/ttyS10"),
    };
    // Both lists are joined into one string so a mismatch prints them whole.
    EXPECT_EQ(platform::presentSerialDevices(root).join('\n').toStdString(),
              expected.join('\n').toStdString());

    // A machine without by-id folder or any serial device offers nothing.
    QTemporaryDir empty;
    EXPECT_TRUE(platform::presentSerialDevices(empty.path()).isEmpty());

    EXPECT_FALSE(platform::deviceMissing(root + QStringLiteral("/ttyUSB0")));
    EXPECT_TRUE(platform::deviceMissing(root + QStringLiteral("/ttyUSB7")));
    // A name that is not a path, like COM3, is not reported missing.
    EXPECT_FALSE(platform::deviceMissing(QStringLiteral("COM3")));
}

TEST(SerialDevices, OpenFailureNamesTheDeviceTheReasonAndWhatToDo) {
    struct Case {
        int error;
        const char* group;
        QStringList says;
    };
    // Each case is an errno, the group passed in, and parts the text must contain.
    const Case cases[] = {
        {ENOENT, "", {"/dev/ttyUSB0 不存在", "“通信设置”", "--demo"}},
        {EACCES,
         "dialout",
         {"/dev/ttyUSB0", "没有打开", "权限", "dialout 组", "usermod -aG dialout"}},
        {EACCES, "", {"dialout 组"}},  // no group known: the usual one
        {EBUSY, "", {"/dev/ttyUSB0 正被其它程序使用"}},
        {EIO, "", {"/dev/ttyUSB0", "--demo"}},
    };
    for (const Case& c : cases) {
        const QString text = platform::openFailureText(QStringLiteral("/dev/ttyUSB0"), c.error,
                                                       QString::fromLatin1(c.group));
        for (const QString& part : c.says)
            EXPECT_TRUE(text.contains(part)) << c.error << ": " << text.toStdString();
        // Each program names only its own settings screen.
        EXPECT_FALSE(text.contains(QStringLiteral("端口设置"))) << text.toStdString();
        // The fourth argument names the settings screen to mention, and it replaces the default
        // name instead of being added to it.
        const QString prollen =
            platform::openFailureText(QStringLiteral("/dev/ttyUSB0"), c.error,
                                      QString::fromLatin1(c.group), QStringLiteral("端口设置"));
        EXPECT_FALSE(prollen.contains(QStringLiteral("通信设置"))) << prollen.toStdString();
        if (c.error == ENOENT) EXPECT_TRUE(prollen.contains(QStringLiteral("“端口设置”")));
    }

    // The port itself gives these reasons.
    QTemporaryDir dev;
    platform::PosixSerialPort port;
    const QString missing = dev.path() + QStringLiteral("/ttyUSB0");
    // missing was never created, so open fails with ENOENT, and lastError equals the text
    // openFailureText builds for that.
    EXPECT_FALSE(port.open(missing));
    EXPECT_EQ(port.lastError(), platform::openFailureText(missing, ENOENT, {}));
    // Later calls on the closed port still say why it is closed.
    EXPECT_FALSE(port.writeByte(0x68));
    EXPECT_EQ(port.lastError(), platform::openFailureText(missing, ENOENT, {}));
}

// A pseudo-terminal reached through a link that stands for the adapter's stable name.
class Adapter {
public:
    explicit Adapter(const QString& link) : m_link(link) { plugIn(); }
    ~Adapter() { pullOut(); }
    void plugIn() {
        // grantpt and unlockpt must both succeed before the slave side that ptsname names can be
        // opened.
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(m_master, 0);
        ASSERT_EQ(grantpt(m_master), 0);
        ASSERT_EQ(unlockpt(m_master), 0);
        // Removing the old link first lets plugIn run again after pullOut, because QFile::link
        // returns false when the link name already exists.
        QFile::remove(m_link);
        ASSERT_TRUE(QFile::link(QString::fromLocal8Bit(ptsname(m_master)), m_link));
    }
    void pullOut() {
        // Closing the master is what the slave side sees as the adapter going away; setting -1
        // makes a second call, such as from the destructor, do nothing.
        if (m_master >= 0) ::close(m_master);
        m_master = -1;
    }

private:
    QString m_link;
    int m_master = -1;
};

TEST(SerialDevices, InUseByAnotherProgramIsSaidSo) {
    QTemporaryDir dev;
    const QString link = dev.path() + QStringLiteral("/ttyUSB0");
    Adapter adapter(link);
    platform::PosixSerialPort first, second;
    ASSERT_TRUE(first.open(link)) << first.lastError().toStdString();
    // A second open of the same device must fail with the busy text.
    EXPECT_FALSE(second.open(link));
    EXPECT_TRUE(second.lastError().contains(QStringLiteral("正被其它程序使用")))
        << second.lastError().toStdString();
}

TEST(SerialDevices, AdapterPulledOutMidPassEndsItWithAMessageAndTheNextPassReopens) {
    QTemporaryDir dev;
    const QString link = dev.path() + QStringLiteral("/ttyUSB0");
    Adapter adapter(link);

    platform::PosixSerialPort port;
    platform::SystemClock clock;
    platform::MemorySettingsStore settings;
    settings.writeInt(QStringLiteral("kvl485"), QStringLiteral("COMPORT"), 3);
    // Port 3 is selected and COM3 maps to the link, so comm opens the pseudo-terminal.
    settings.writeText(QStringLiteral("kvl485"), QStringLiteral("COM3"), link);
    testing_support::RecordingHost host;
    platform::SilentSound sound(clock);
    quarvel::CCommunication comm(port, clock, settings, host, sound);

    const platform::Bytes request{0x68, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                                  0x68, 0x01, 0x02, 0x43, 0xC3, 0x0A, 0x16};
    ASSERT_TRUE(comm.SendFrame(request));
    // A successful send posts no message to the host.
    EXPECT_TRUE(host.messages.isEmpty());

    adapter.pullOut();
    // The read that follows ends (silence from a vanished peer) instead of hanging,
    // and the next request says the device went away.
    EXPECT_TRUE(comm.ReceiveFrame().empty());
    EXPECT_FALSE(comm.SendFrame(request));
    // Exactly one message, naming the link and saying the device was disconnected.
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_TRUE(host.messages.front().contains(link)) << host.messages.front().toStdString();
    EXPECT_TRUE(host.messages.front().contains(QStringLiteral("已断开")))
        << host.messages.front().toStdString();
    // The failure also closed the port.
    EXPECT_FALSE(port.isOpen());

    // Plugged in again: the next pass opens it without a restart.
    adapter.plugIn();
    host.clear();
    // The next send reopens the port through the recreated link.
    EXPECT_TRUE(comm.SendFrame(request));
    EXPECT_TRUE(host.messages.isEmpty()) << host.messages.join('\n').toStdString();
    EXPECT_TRUE(port.isOpen());
}

}  // namespace
