// The Anhui persona's tariff, display and nameplate items and its clock offset, on their own.
#include <QtGlobal>

#include "SettingsFixture.h"
#include "sim/Persona.h"

namespace anhui_settings_test {
namespace {

// The write helper builds its frame by hand and hands it straight to meter.answer, so the
// persona's write handling is tested without any screen.
class AnhuiPersonaTest : public anhui_test::AnHuiFixture {
protected:
    // A write of `value` to `di` with password 482913 at level 1; the reply's control code.
    std::uint8_t write(std::uint16_t di, const Bytes& value) {
        // Identifier low byte first, then level 1 and the password 482913 low byte first.
        Bytes data = {static_cast<std::uint8_t>(di & 0xFF),
                      static_cast<std::uint8_t>(di >> 8),
                      0x01,
                      0x13,
                      0x29,
                      0x48};
        data.insert(data.end(), value.begin(), value.end());
        Bytes frame = {0x68, 0x01, 0x00, 0x00, 0x00,
                       0x00, 0x00, 0x68, 0x04, static_cast<std::uint8_t>(data.size())};
        // Every data byte is sent with 0x33 added; the length byte counts the data without the
        // header.
        for (const std::uint8_t b : data) frame.push_back(static_cast<std::uint8_t>(b + 0x33));
        std::uint8_t sum = 0;
        // The checksum is the sum, modulo 256, of every byte from the first 0x68 on; 0x16 closes
        // the frame.
        for (const std::uint8_t b : frame) sum = static_cast<std::uint8_t>(sum + b);
        frame.push_back(sum);
        frame.push_back(0x16);
        const Bytes reply = meter.answer(frame);
        const int start = quarvel::CCommunication::FindFrameStart(reply);
        // Returns 0 when no frame start is found or the reply is too short to hold a control code;
        // otherwise returns the byte eight past the start. The tests expect 0x84 for an accepted
        // write and 0xC4 for a refused one.
        return start < 0 || reply.size() < static_cast<std::size_t>(start) + 9
                   ? 0
                   : reply[static_cast<std::size_t>(start) + 8];
    }
};

TEST_F(AnhuiPersonaTest, BlockWritesKeepTheSinglesAndRefuseOtherLengths) {
    Bytes holidays(30, 0x00);
    holidays[0] = 0x01;
    // A 30-byte write to the block also sets its first single item from the first three bytes and
    // leaves the neighbouring block untouched.
    EXPECT_EQ(write(0xC43F, holidays), 0x84);
    EXPECT_EQ(meter.item(0xC431), (Bytes{0x01, 0x00, 0x00}));
    EXPECT_EQ(meter.item(0xC43F), holidays);
    EXPECT_EQ(meter.item(0xC42F), Bytes(30, 0x00));  // the other blocks are their own
    EXPECT_EQ(write(0xC43F, Bytes(27, 0x00)), 0xC4);
    // C32F holds 36 bytes, so a 30-byte write is refused, while C3AF holds 30.
    EXPECT_EQ(write(0xC32F, Bytes(30, 0x00)), 0xC4);
    EXPECT_EQ(meter.item(0xC32F)->size(), 36u);
    EXPECT_EQ(meter.item(0xC3AF)->size(), 30u);
}

TEST_F(AnhuiPersonaTest, NameplateTakesBytesSixteenToFiftyOneOrTheWholeRecord) {
    const Bytes before = *meter.item(0xD406);
    ASSERT_EQ(before.size(), 60u);
    // A 36-byte write replaces bytes 16 to 51, since 16 + 36 = 52; a 60-byte write replaces the
    // whole record, and a 35-byte write is refused and changes nothing.
    EXPECT_EQ(write(0xD406, Bytes(36, 0x11)), 0x84);
    Bytes expected = before;
    std::fill(expected.begin() + 16, expected.begin() + 52, 0x11);
    EXPECT_EQ(meter.item(0xD406), expected);
    EXPECT_EQ(write(0xD406, Bytes(60, 0x22)), 0x84);
    EXPECT_EQ(meter.item(0xD406), Bytes(60, 0x22));
    EXPECT_EQ(write(0xD406, Bytes(35, 0x33)), 0xC4);
    EXPECT_EQ(meter.item(0xD406), Bytes(60, 0x22));
}

TEST_F(AnhuiPersonaTest, ClockRunsOffByTheChosenSeconds) {
    const QDateTime utc = clock.nowUtc();
    // The offset is read when the persona is applied, so it is set just before that call and
    // removed right after it.
    qputenv("METERSIM_CLOCK_OFFSET", "-90");
    ASSERT_TRUE(sim::applyPersona(meter, QStringLiteral("anhui")));
    qunsetenv("METERSIM_CLOCK_OFFSET");
    EXPECT_EQ(meter.meterTime().toUTC(), utc.addSecs(-90));
    // Advancing the test clock by 1000 moves the meter by one second, from −90 to −89.
    clock.advance(1000);
    EXPECT_EQ(meter.meterTime().toUTC(), utc.addSecs(-89));
    // Applying the persona again without the variable puts the meter back on the test clock.
    ASSERT_TRUE(sim::applyPersona(meter, QStringLiteral("anhui")));
    EXPECT_EQ(meter.meterTime().toUTC(), clock.nowUtc());
}

}  // namespace
}  // namespace anhui_settings_test
