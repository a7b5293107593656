/*
 * Checks the hand-over between catalog screens. Closing the special-functions entry stores its
 * device address, padded to twelve characters, as the shared address, and the info screen then
 * sends that address to the simulated meter. The fixture builds one CCommunication from a virtual
 * clock, an in-memory line with MeterSim attached, memory settings, a recording host and a silent
 * sound. The screens reach it through CommBinding. Member order matters, since each field is built
 * from those declared above it.
 */
#include <gtest/gtest.h>

#include "common/platform/Clock.h"
#include "common/platform/MemoryLine.h"
#include "common/platform/SettingsStore.h"
#include "common/platform/Sound.h"
#include "quarvel/link/Communication.h"
#include "quarvel/shell/QuarvelScreens.h"
#include "sim/MeterSim.h"
#include "tests/support/RecordingHost.h"

namespace {

// The catalog's Anhui screens on the in-memory line with the simulated meter.
class HandOverTest : public ::testing::Test {
protected:
    // Attaches the meter before any test sends, and zeroes these two settings in the section the
    // communication reads; the destructor detaches the meter before the members are destroyed.
    HandOverTest() {
        line.attach(&meter);
        for (const char* key : {"MLYS", "RECEIVEDELAY"})
            settings.writeInt(QStringLiteral("kvl485"), QString::fromLatin1(key), 0);
    }
    ~HandOverTest() override { line.attach(nullptr); }

    const screen::ScreenEntry& entry(const QString& caption) {
        // Kept in a member so the returned reference stays valid after the call returns, until the
        // next call replaces the vector.
        entries = screens.entries();
        for (const screen::ScreenEntry& e : entries)
            if (e.caption == caption) return e;
        ADD_FAILURE() << "no entry " << caption.toStdString();
        // On a missing caption the failure is recorded and the first entry is returned, so the
        // caller still has a reference.
        return entries.front();
    }
    static QString* textOf(screen::Screen& s, const QString& caption) {
        // Returns the pointer that the screen's control binds for that caption, so writing through
        // it sets the screen's field; returns nullptr if no control has that caption.
        for (const screen::Control& c : s.controls())
            if (c.caption == caption) return c.text;
        return nullptr;
    }
    static bool* tickOf(screen::Screen& s, const QString& caption) {
        for (const screen::Control& c : s.controls())
            if (c.caption == caption) return c.checked;
        return nullptr;
    }

    platform::VirtualClock clock;
    platform::MemoryLine line{clock};
    sim::MeterSim meter{clock};
    platform::MemorySettingsStore settings;
    testing_support::RecordingHost host;
    platform::SilentSound sound{clock};
    quarvel::CCommunication comm{line.hostPort(), clock, settings, host, sound};
    quarvel::CommBinding binding{comm};
    quarvel::QuarvelScreens screens;
    std::vector<screen::ScreenEntry> entries;
};

TEST_F(HandOverTest, ClosingSpecialFunctionsHandsTheAddressToTheOtherScreens) {
    // Before 特殊功能 was ever closed the shared address is empty.
    EXPECT_TRUE(screens.sharedAddress().isEmpty());

    const screen::ScreenEntry& special = entry(quarvel::kSpecialCaption);
    screen::Screen* shown = special.open();
    shown->opening();
    QString* address = textOf(*shown, QStringLiteral("设备地址"));
    ASSERT_NE(address, nullptr);
    *address = QStringLiteral("1234");
    special.closed(shown);
    // Padded to twelve characters with A in front.
    EXPECT_EQ(screens.sharedAddress(), QStringLiteral("AAAAAAAA1234"));

    const screen::ScreenEntry& info = entry(quarvel::kInfoCaption);
    screen::Screen* infoScreen = info.open();
    infoScreen->opening();
    bool* date = tickOf(*infoScreen, QStringLiteral("当前日期"));
    ASSERT_NE(date, nullptr);
    *date = true;
    // The handler is called directly on this thread, with no dialog around it.
    for (const screen::Button& b : infoScreen->buttons())
        if (b.caption == QStringLiteral("读数据")) b.handler();
    ASSERT_FALSE(meter.requests().empty());
    // Address pairs on the wire, last pair first: 34 12 AA AA AA AA.
    const platform::Bytes request = meter.requests().front();
    // Only the first eight bytes of the first request are compared.
    EXPECT_EQ(platform::Bytes(request.begin(), request.begin() + 8),
              (platform::Bytes{0x68, 0x34, 0x12, 0xAA, 0xAA, 0xAA, 0xAA, 0x68}));
}

}  // namespace
