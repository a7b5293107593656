// The "zhejiang" and "jiangsu" simulated meters on their own: where their shapes
// differ from each other and from the Anhui meter.
#include <algorithm>

#include "SinglePhaseFixture.h"

namespace {

using namespace singlephase_test;

// The reply frame from its first 0x68, or empty for silence.
QString Answer(sim::MeterSim& meter, const char* request) {
    const Bytes reply = meter.answer(Hex(request));
    auto start = std::find(reply.begin(), reply.end(), 0x68);
    return HexText(Bytes(start, reply.end()));
}

// The length byte of a read reply.
int ReplyLength(sim::MeterSim& meter, const char* request) {
    const Bytes reply = meter.answer(Hex(request));
    auto start = std::find(reply.begin(), reply.end(), 0x68);
    return reply.end() - start > 9 ? start[9] : -1;
}

const char* const kNumberAtBroadcast = "68 99 99 99 99 99 99 68 01 02 65 F3 C1 16";
const char* const kBlockRead = "68 01 00 00 00 00 00 68 01 02 52 C3 E9 16";

class ZhejiangPersona : public SinglePhaseFixture {
protected:
    ZhejiangPersona() : SinglePhaseFixture("zhejiang") {}
};

class JiangsuPersona : public SinglePhaseFixture {
protected:
    JiangsuPersona() : SinglePhaseFixture("jiangsu") {}
};

TEST_F(ZhejiangPersona, AnswersTheNumberAtTheBroadcastAddressAndBlocksOfTwentyBytes) {
    EXPECT_EQ(Answer(meter, kNumberAtBroadcast),
              "68 01 00 00 00 00 00 68 81 08 65 F3 34 33 33 33 33 33 E5 16");
    EXPECT_EQ(ReplyLength(meter, kBlockRead), 22);  // identifier and 20 bytes
    EXPECT_EQ(meter.passwordScheme(), sim::PasswordScheme::EightDigits);
    EXPECT_EQ(meter.item(0xE000)->size(), 14u);
    EXPECT_EQ(meter.item(0xE0B9)->size(), 4u);
    EXPECT_FALSE(meter.item(0xE0BA));
}

TEST_F(JiangsuPersona, KeepsThreeTariffsLevelPasswordsAndASilentDisplayCommand) {
    // Other meters stay silent to reads at the broadcast address.
    EXPECT_EQ(Answer(meter, kNumberAtBroadcast), "");
    EXPECT_EQ(ReplyLength(meter, kBlockRead), 18);  // identifier and 16 bytes
    EXPECT_EQ(Answer(meter, "68 99 99 99 99 99 99 68 0F 01 38 AE 16"), "");
    EXPECT_EQ(Answer(meter, "68 01 00 00 00 00 00 68 0F 08 34 46 5C 7B 34 55 55 55 6C 16"),
              "68 01 00 00 00 00 00 68 8F 04 34 55 55 55 97 16");
    EXPECT_EQ(meter.password(1), "222222");
    EXPECT_EQ(meter.password(0), "482913");
    // The starting readings take the clear password (level 0) only.
    EXPECT_EQ(Answer(meter,
                     "68 01 00 00 00 00 00 68 04 1A 4C F4 34 46 5C 7B 33 33 33 33 33 33 33 33 33 "
                     "33 33 33 33 33 33 33 33 33 33 33 7C 16"),
              "68 01 00 00 00 00 00 68 C4 01 37 CD 16");
    EXPECT_EQ(meter.item(0xC115)->size(), 3u);
    EXPECT_EQ(meter.item(0xD12B)->size(), 16u);
}

}  // namespace
