/*
 * These tests check how COM numbers map to conventional Linux serial devices and how a port name
 * resolves through a program's stored mapping in a settings store.
 */
#include <gtest/gtest.h>

#include <climits>

#include "common/platform/PortNames.h"
#include "common/platform/SettingsStore.h"

namespace {

using platform::MemorySettingsStore;

// Numbers below 1 are treated as 1. INT_MAX maps to ttyS2147483646 without overflowing when 1 is
// subtracted.
TEST(PortNames, NumbersMapToConventionalDevicesAndSafeForOddNumbers) {
    struct Case {
        int port;
        const char* key;
        const char* device;
    };
    const Case cases[] = {
        {1, "COM1", "/dev/ttyS0"},
        {3, "COM3", "/dev/ttyS2"},
        {255, "COM255", "/dev/ttyS254"},
        {0, "COM1", "/dev/ttyS0"},
        {-4, "COM1", "/dev/ttyS0"},
        {INT_MIN, "COM1", "/dev/ttyS0"},
        {INT_MAX, "COM2147483647", "/dev/ttyS2147483646"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::portMapKey(c.port), c.key) << c.port;
        EXPECT_EQ(platform::defaultDeviceForPort(c.port), c.device) << c.port;
    }
}

// Names match without regard to case, surrounding spaces or leading zeros. A blank mapping or
// another program's mapping falls back to the default device. Numbers outside 1 to 255 and
// malformed names are kept unchanged as paths.
TEST(PortNames, ResolveUsesTheProgramsMappingOrTheNameAsAPath) {
    MemorySettingsStore store;
    store.writeText("kvl485", "COM3", "/dev/ttyUSB0");
    store.writeText("kvl485", "COM4", "   ");
    store.writeText("test", "COM2", "/dev/pts/7");

    struct Case {
        const char* name;
        const char* device;
    };
    const Case cases[] = {
        {"COM3", "/dev/ttyUSB0"},
        {"com3", "/dev/ttyUSB0"},
        {" cOm3 ", "/dev/ttyUSB0"},
        {"COM4", "/dev/ttyS3"},
        {"COM2", "/dev/ttyS1"},
        {"COM1", "/dev/ttyS0"},
        {"COM003", "/dev/ttyUSB0"},
        {"COM255", "/dev/ttyS254"},
        {"COM0", "COM0"},
        {"COM256", "COM256"},
        {"COM-1", "COM-1"},
        {"COM", "COM"},
        {"COM3x", "COM3x"},
        {"COM1234", "COM1234"},
        {"/dev/ttyACM0", "/dev/ttyACM0"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::resolvePortName(store, "kvl485", c.name), QString::fromUtf8(c.device))
            << c.name;
    EXPECT_EQ(platform::resolvePortName(store, "kvl485", QStringLiteral("COM３")),
              QStringLiteral("COM３"))
        << "only ASCII digits number a port";
    // Lookup by number uses the named program's mapping, here the "test" entry for COM2.
    EXPECT_EQ(platform::deviceForPort(store, "test", 2), "/dev/pts/7");
}

}  // namespace
