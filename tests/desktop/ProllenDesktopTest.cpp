/*
 * Drives the Prollen port settings screen over an in-memory clock, line, settings store and
 * recording host, so no real device is involved. The store is seeded with a COM2 path in a
 * temporary directory that is never created. opening() fills m_devices, controls() offers the
 * device choices per port, and confirm() writes back, which shows which ports get stored and which
 * stay unwritten.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "common/platform/Clock.h"
#include "common/platform/MemoryLine.h"
#include "common/platform/NetworkPortName.h"
#include "common/platform/PortNames.h"
#include "common/platform/SettingsStore.h"
#include "prollen/app/screens/PortSettings.h"
#include "prollen/link/ProllenComm.h"
#include "tests/support/RecordingHost.h"

namespace {

TEST(ProllenPortSettings, DevicesOfEachPortAreOfferedMarkedAndStored) {
    platform::VirtualClock clock;
    platform::MemoryLine line{clock};
    platform::MemorySettingsStore store;
    testing_support::RecordingHost host;
    prollen::CProllenComm comm{line.hostPort(), clock, store, host};
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("ttyACM4"));
    // The file is never created, so COM2 under section "test" points at a missing device.
    store.writeText(QStringLiteral("test"), QStringLiteral("COM2"), missing);

    prollen::CPortSettings screen(comm);
    screen.opening();
    // COM1 has no stored entry, so opening() falls back to the platform default for port 1, while
    // COM2 keeps its stored path even though it is missing.
    EXPECT_EQ(screen.m_devices[0], platform::defaultDeviceForPort(1));
    EXPECT_EQ(screen.m_devices[1], missing);
    QStringList captions;
    for (const screen::Control& c : screen.controls()) {
        // Only the serial device group holds the per-port choosers; other controls are skipped.
        if (c.group != QStringLiteral("串口设备")) continue;
        captions << c.caption;
        EXPECT_EQ(c.choices,
                  platform::presentSerialDevices() + QStringList{platform::kNetworkPortChoice});
        if (c.caption == QStringLiteral("COM2")) {
            // The missing device stays selectable and is flagged in the unit text.
            EXPECT_EQ(c.unit, QStringLiteral("(不存在)"));
        }
    }
    EXPECT_EQ(captions, (QStringList{"COM1", "COM2", "COM3", "COM4"}));

    // 确定 stores a changed device and leaves the conventional ones unwritten.
    screen.m_devices[3] = QStringLiteral("/dev/serial/by-id/usb-FTDI_A1-if00-port0");
    // Queues one false answer for the host to give during confirm(), so no real question is shown.
    host.answers = {false};
    screen.confirm();
    EXPECT_EQ(store.readText(QStringLiteral("test"), QStringLiteral("COM4"), {}),
              QStringLiteral("/dev/serial/by-id/usb-FTDI_A1-if00-port0"));
    EXPECT_EQ(store.readText(QStringLiteral("test"), QStringLiteral("COM2"), {}), missing);
    // COM1 was left at its default, so confirm() writes no key for it.
    EXPECT_FALSE(store.contains(QStringLiteral("test"), QStringLiteral("COM1")));
}

}  // namespace
