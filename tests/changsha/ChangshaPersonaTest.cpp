// The changsha persona of the simulated meter, on its own.
#include "ChangshaFixture.h"

namespace changsha_test {
namespace {

class ChangshaPersonaTest : public ChangshaFixture {
protected:
    // The meter's answer to a request (control, data without the offset) sent to
    // `address`; empty when it stays silent.
    Bytes ask(const Bytes& address, std::uint8_t control, const Bytes& data) {
        Bytes frame{0x68};
        frame.insert(frame.end(), address.begin(), address.end());
        frame.push_back(0x68);
        frame.push_back(control);
        frame.push_back(static_cast<std::uint8_t>(data.size()));
        for (const std::uint8_t b : data) frame.push_back(static_cast<std::uint8_t>(b + 0x33));
        std::uint8_t sum = 0;
        for (const std::uint8_t b : frame) sum = static_cast<std::uint8_t>(sum + b);
        frame.push_back(sum);
        frame.push_back(0x16);
        return meter.answer(frame);
    }
    const Bytes own = Hex("34 12 00 00 00 00");
    const Bytes broadcast = Hex("99 99 99 99 99 99");
};

TEST_F(ChangshaPersonaTest, AnswersTheAddressReadOnTheBroadcastAddress) {
    EXPECT_EQ(ask(broadcast, 0x0D, {}),
              Hex("FE FE 68 34 12 00 00 00 00 68 8D 06 67 45 33 33 33 33 21 16"));
}

TEST_F(ChangshaPersonaTest, ItemsHaveThisSuitesShapes) {
    const struct {
        std::uint16_t di;
        std::size_t bytes;
    } shapes[] = {{0xC117, 3},  {0xC115, 1},  {0xC21A, 24}, {0xC023, 7}, {0xE2A0, 8},  {0xE2F9, 8},
                  {0xE300, 8},  {0xE309, 8},  {0xB371, 2},  {0xB377, 3}, {0xE701, 4},  {0xE709, 4},
                  {0xE31F, 20}, {0xE3CF, 20}, {0xC610, 3},  {0xC619, 3}, {0x903F, 20}, {0xC3AA, 3}};
    for (const auto& s : shapes) {
        const std::optional<Bytes> item = meter.item(s.di);
        ASSERT_TRUE(item) << std::hex << s.di;
        EXPECT_EQ(item->size(), s.bytes) << std::hex << s.di;
    }
}

TEST_F(ChangshaPersonaTest, RunStatusTakesZeroToTwoWithTheEightDigitPassword) {
    const Bytes password = Hex("78 56 34 12");
    Bytes data = Hex("11 11");
    data.insert(data.end(), password.begin(), password.end());
    data.push_back(0x03);
    EXPECT_EQ(ask(own, 0x04, data), Hex("FE FE 68 34 12 00 00 00 00 68 C4 01 34 0F 16"));
    data.back() = 0x02;
    EXPECT_EQ(ask(own, 0x04, data)[10], 0x84);
    EXPECT_EQ(meter.item(0x1111), Hex("02"));
    data[2] = 0x79;  // wrong password
    EXPECT_EQ(ask(own, 0x04, data)[10], 0xC4);
}

TEST_F(ChangshaPersonaTest, RateChangeRefusesSlowRatesAndThenHearsOnlyTheNewRate) {
    // 600 bit/s with the permanent bit: refused, FF on the line.
    EXPECT_EQ(ask(own, 0x0C, Hex("05")), Hex("FE FE 68 34 12 00 00 00 00 68 8C 01 FF A2 16"));
    EXPECT_EQ(meter.baudRate(), 1200);
    // Before any change the meter answers whatever rate the host runs at.
    platform::LineSettings line2400;
    line2400.baud = 2400;
    meter.onLineSettings(line2400);
    EXPECT_FALSE(ask(own, 0x01, Hex("13 C3")).empty());
    // 9600 permanent: accepted and echoed; the meter then answers only at 9600.
    EXPECT_EQ(ask(own, 0x0C, Hex("41")), Hex("FE FE 68 34 12 00 00 00 00 68 8C 01 74 17 16"));
    EXPECT_EQ(meter.baudRate(), 9600);
    EXPECT_TRUE(ask(own, 0x01, Hex("13 C3")).empty());
    platform::LineSettings line9600;
    line9600.baud = 9600;
    meter.onLineSettings(line9600);
    EXPECT_FALSE(ask(own, 0x01, Hex("13 C3")).empty());
}

}  // namespace
}  // namespace changsha_test
