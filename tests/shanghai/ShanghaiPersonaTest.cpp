// The simulated Shanghai meter on its own: framing, address matching, password,
// replies with bit 7 cleared and the faults.
#include <gtest/gtest.h>

#include "ShanghaiFixture.h"

namespace {

using namespace shanghai_test;

class ShanghaiPersona : public ShanghaiFixture {
protected:
    QString answer(const char* request) { return HexText(meter.answer(Hex(request))); }
};

TEST_F(ShanghaiPersona, AnswersItsAddressAndBroadcastOnly) {
    // Read address at FF x6: the reply carries the meter's own address, code 14.
    EXPECT_EQ(answer("68 FF FF FF FF FF FF 68 94 00 5E 16"),
              "FE FE 68 78 56 34 41 12 FF 68 14 00 38 16");
    EXPECT_EQ(answer("68 78 56 34 41 12 FF 68 93 00 B7 16"),
              "FE FE 68 78 56 34 41 12 FF 68 13 03 3C 38 34 E2 16");
    // Another meter's address, or a DL/T 645 broadcast: silent.
    EXPECT_EQ(answer("68 01 68 24 FF FF FF 68 99 00 F3 16"), "");
    EXPECT_EQ(answer("68 99 99 99 99 99 99 68 94 00 FA 16"), "");
}

TEST_F(ShanghaiPersona, WritesNeedThePasswordAndTheirLength) {
    // D9 with eight energy bytes writes, with none clears; both answer 59.
    EXPECT_EQ(answer("68 FF FF FF FF FF FF 68 D9 0B 4C A6 83 89 67 45 33 BC 3A 33 33 E7 16"),
              "FE FE 68 78 56 34 41 12 FF 68 59 00 7D 16");
    EXPECT_EQ(HexText(*meter.item(0xF099)), "56 34 12 00 89 07 00 00");
    EXPECT_EQ(answer("68 FF FF FF FF FF FF 68 D9 03 4C A6 83 1B 16"),
              "FE FE 68 78 56 34 41 12 FF 68 59 00 7D 16");
    EXPECT_EQ(HexText(*meter.item(0xF099)), "00 00 00 00 00 00 00 00");
    // Wrong password (000000) or a wrong length: silent, nothing changed.
    EXPECT_EQ(answer("68 FF FF FF FF FF FF 68 D6 03 33 33 33 3C 16"), "");
    EXPECT_EQ(answer("68 FF FF FF FF FF FF 68 D6 04 4C A6 83 33 4C 16"), "");
    EXPECT_FALSE(meter.item(0xF0D6));
    // The address write changes the address the meter answers with.
    EXPECT_EQ(answer("68 FF FF FF FF FF FF 68 D4 09 4C A6 83 34 35 36 37 38 32 5C 16"),
              "FE FE 68 01 02 03 04 05 FF 68 54 00 32 16");
    EXPECT_EQ(meter.address(), "FF0504030201");
}

TEST_F(ShanghaiPersona, HandlesEveryControlCodeOfBothScreens) {
    for (const std::uint8_t read : {0x94, 0x99, 0x93, 0xA4, 0x9B, 0x97, 0x98, 0xA5, 0xA6, 0xA9,
                                    0xA7, 0xAA, 0xAB, 0xAC, 0xAD, 0xA8}) {
        Bytes request = Hex("68 FF FF FF FF FF FF 68 00 00");
        request[8] = read;
        std::uint8_t sum = 0;
        for (const std::uint8_t b : request) sum = static_cast<std::uint8_t>(sum + b);
        request.push_back(sum);
        request.push_back(0x16);
        const Bytes reply = meter.answer(request);
        ASSERT_GE(reply.size(), 14u) << int(read);  // FE FE, then the frame
        EXPECT_EQ(reply[10], read & 0x7F) << int(read);
    }
}

TEST_F(ShanghaiPersona, FaultsApplyToTheShanghaiReplies) {
    sim::Fault fault;
    fault.badChecksum = true;
    meter.setNextFault(fault);
    line.hostPort().open({});
    EXPECT_EQ(comm.SendFrame(Hex("FE FE 68 FF FF FF FF FF FF 68 94 00 5E 16 16")), true);
    EXPECT_EQ(HexText(comm.ReceiveFrame()), "FE FE 68 78 56 34 41 12 FF 68 14 00 39 16");
}

}  // namespace
