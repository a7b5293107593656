// The demo line of each program: the simulated meter takes the persona of the
// screen that opens (the catalog's beforeOpen), and Prollen's demo meter follows
// the stored DEVICE and passwords.
#include <gtest/gtest.h>

#include "common/platform/Clock.h"
#include "common/platform/SettingsStore.h"
#include "common/screen/Screen.h"
#include "prollen/app/screens/ProllenLink.h"
#include "prollen/link/ProllenComm.h"
#include "quarvel/link/CommandCycle.h"
#include "quarvel/link/Communication.h"
#include "quarvel/shell/QuarvelLink.h"
#include "sim/MeterSim.h"
#include "sim/Persona.h"
#include "tests/support/RecordingHost.h"

namespace sim_test {
namespace {

using platform::Bytes;

// A catalog of three entries naming the Anhui persona, a second persona and none.
class PersonaCatalog : public screen::ScreenCatalog {
public:
    std::vector<screen::ScreenEntry> entries() override {
        std::vector<screen::ScreenEntry> out(3);
        out[0].caption = QStringLiteral("综合信息(&Z)");
        out[0].persona = QStringLiteral("anhui");
        out[1].caption = QStringLiteral("其它");
        out[1].persona = QStringLiteral("test-three-byte-c117");
        out[2].caption = QStringLiteral("无");
        return out;
    }
};

void installThreeByteC117(sim::MeterSim& meter) {
    meter.setItem(0xC117, {0x00, 0x01, 0x15});
}

class QuarvelDemoTest : public ::testing::Test {
protected:
    QuarvelDemoTest() {
        sim::registerPersona({QStringLiteral("test-three-byte-c117"), {}, installThreeByteC117});
        link.followPersonas(catalog);
        link.comm().OpenPort();
    }

    // Reads C117 from any meter and returns the data after the identifier.
    Bytes readC117() {
        const Bytes header = quarvel::BuildAddressHeader(QStringLiteral("AAAAAAAAAAAA"));
        if (!link.comm().SendFrame(
                quarvel::BuildRequest(header, 0x01, {0x17, 0xC1}, quarvel::CycleSettings{})))
            return {};
        const Bytes reply = link.comm().CheckReply();
        return reply.size() > 14 ? Bytes(reply.begin() + 12, reply.end() - 2) : Bytes{};
    }

    platform::VirtualClock clock;
    platform::MemorySettingsStore settings;
    testing_support::RecordingHost host;
    quarvel::QuarvelLink link{quarvel::QuarvelLink::Line::SimulatedMeter, settings, host, clock,
                              false};
    PersonaCatalog catalog;
};

TEST_F(QuarvelDemoTest, OpeningAScreenSwitchesTheMeterToItsPersona) {
    const auto entries = catalog.entries();
    EXPECT_EQ(link.meter()->persona(), QStringLiteral("anhui"));
    EXPECT_EQ(readC117(), (Bytes{0x33, 0x34}));

    catalog.entryOpening(entries[1]);
    EXPECT_EQ(link.meter()->persona(), QStringLiteral("test-three-byte-c117"));
    EXPECT_EQ(readC117(), (Bytes{0x33, 0x34, 0x48}));

    // No persona named: the program's default.
    catalog.entryOpening(entries[2]);
    EXPECT_EQ(link.meter()->persona(), QStringLiteral("anhui"));
    EXPECT_EQ(readC117(), (Bytes{0x33, 0x34}));
}

TEST_F(QuarvelDemoTest, ScreensOfTheSamePersonaKeepWhatWasWritten) {
    const auto entries = catalog.entries();
    link.meter()->setItem(0xC117, {0x08, 0x15});
    catalog.entryOpening(entries[0]);
    catalog.entryOpening(entries[2]);
    EXPECT_EQ(readC117(), (Bytes{0x3B, 0x48}));
    // An unknown persona leaves the meter as it is.
    EXPECT_FALSE(link.usePersona(QStringLiteral("no-such-persona")));
    EXPECT_EQ(link.meter()->persona(), QStringLiteral("anhui"));
}

TEST(QuarvelRealLineTest, UsePersonaDoesNothingOffTheDemoLine) {
    platform::VirtualClock clock;
    platform::MemorySettingsStore settings;
    testing_support::RecordingHost host;
    quarvel::QuarvelLink link(quarvel::QuarvelLink::Line::System, settings, host, clock, false);
    EXPECT_TRUE(link.usePersona(QStringLiteral("anhui")));
    EXPECT_EQ(link.meter(), nullptr);
}

class ProllenDemoTest : public ::testing::Test {
protected:
    void set(const char* key, const QString& value) {
        settings.writeText(prollen::kSection, QString::fromLatin1(key), value);
    }

    platform::VirtualClock clock;
    platform::MemorySettingsStore settings;
    testing_support::RecordingHost host;
    prollen::ProllenLink link{prollen::ProllenLink::Line::SimulatedMeter, settings, host, clock};
};

TEST_F(ProllenDemoTest, MeterFollowsTheStoredAddressAndPasswords) {
    ASSERT_TRUE(link.comm().OpenPort());
    Bytes energy;
    ASSERT_TRUE(link.comm().ReadData(0x9010, 4, energy));  // default DEVICE: twelve digits 9

    // As 从站设置 stores them, after the link was made.
    set("DEVICE", QStringLiteral("000000001234"));
    set("PASSWORD1", QStringLiteral("135790"));
    set("PASSWORD2", QStringLiteral("640285"));
    set("PASSWORD3", QStringLiteral("718264"));

    ASSERT_TRUE(link.comm().ReadData(0x9010, 4, energy));
    EXPECT_EQ(energy, (Bytes{0x33, 0x45, 0x67, 0x33}));
    EXPECT_EQ(link.meter()->address(), QStringLiteral("000000001234"));
    // Written under PASSWORD2.
    EXPECT_TRUE(link.comm().WriteData(0xC117, 2, {0x08, 0x15}));
    EXPECT_EQ(link.meter()->item(0xC117), (Bytes{0x08, 0x15}));
    // Demand reset under PASSWORD3 and meter clear under PASSWORD1 take effect.
    link.comm().ResetDemand();
    link.comm().ClearMeter();
    clock.advance(5000);
    EXPECT_EQ(link.meter()->item(0xA010), (Bytes{0x00, 0x00, 0x00}));
    EXPECT_EQ(link.meter()->item(0x9010), (Bytes{0x00, 0x00, 0x00, 0x00}));
}

TEST_F(ProllenDemoTest, PasswordChangeWorksWithTheStoredSuperiorPassword) {
    ASSERT_TRUE(link.comm().OpenPort());
    set("PASSWORD1", QStringLiteral("135790"));
    // 编程 (class 1) under the class-0 password the user sees in 从站设置.
    settings.writeInt(prollen::kSection, QStringLiteral("PASSCLASS"), 1);
    set("SURPERPASS", QStringLiteral("135790"));
    set("NEWPASS", QStringLiteral("246802"));
    EXPECT_TRUE(link.comm().ChangePassword());
    EXPECT_EQ(settings.readText(prollen::kSection, QStringLiteral("PASSWORD2"), {}),
              QStringLiteral("246802"));
    EXPECT_TRUE(link.comm().WriteData(0xC117, 2, {0x08, 0x15}));
}

}  // namespace
}  // namespace sim_test
