/*
 * Checks the single-phase frame builder and reply checkers as plain functions on fixed bytes for
 * meter 000000001234. SinglePhaseFrame returns a 62-byte buffer holding the frame followed by
 * zeros. In the length-51 case with no data it returns an empty buffer. CheckReadReplySP and
 * CheckWriteReplySP return an empty string when a reply is accepted, and the refusal's status text
 * otherwise.
 */
#include <gtest/gtest.h>

#include "prollen/link/SinglePhase.h"

namespace {

using platform::Bytes;
using namespace prollen;

const QString kMeter = QStringLiteral("000000001234");

TEST(SinglePhaseFrames, CarryTheAddressInTextOrder) {
    struct Case {
        int kind;
        std::uint8_t control;
        std::uint8_t length;
        Bytes data;
        Bytes frame;
    };
    // In each expected frame the address goes out as typed, the data bytes are sent with 0x33
    // added (0x10, 0x90 become 0x43, 0xC3), and then comes the byte sum from the first 0x68 mod
    // 256 and 0x16. For the relay case, 0x68+0x12+0x34+0x68+0x1A+0x03+0x44+0x14+0x34 = 0x1BF gives
    // BF.
    const Case cases[] = {
        // Read 9010.
        {1,
         0x01,
         2,
         {0x10, 0x90},
         {0x68, 0x00, 0x00, 0x00, 0x00, 0x12, 0x34, 0x68, 0x01, 0x02, 0x43, 0xC3, 0x1F, 0x16}},
        // Relay close flag 01 without a password.
        {4,
         0x1A,
         3,
         {0x11, 0xE1, 0x01},
         {0x68, 0x00, 0x00, 0x00, 0x00, 0x12, 0x34, 0x68, 0x1A, 0x03, 0x44, 0x14, 0x34, 0xBF,
          0x16}},
        // Kind 6 (the address write) goes to the broadcast address, its data as given.
        {6,
         0x0A,
         6,
         {0x00, 0x00, 0x00, 0x00, 0x12, 0x34},
         {0x68, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x68, 0x0A, 0x06, 0x33, 0x33, 0x33, 0x33, 0x45,
          0x67, 0xEE, 0x16}},
    };
    for (const auto& c : cases) {
        // Kind 6 replaces the meter address with 99s but keeps the data order given, 00 00 00 00
        // 12 34 becoming 33 33 33 33 45 67.
        const Bytes buffer = SinglePhaseFrame(c.kind, c.control, c.length, c.data, kMeter);
        ASSERT_EQ(buffer.size(), 62u);
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + c.frame.size()), c.frame);
        // Everything behind 0x16 is 0x00.
        for (std::size_t i = c.frame.size(); i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0x00);
    }
    // A length of 51 with no data yields no frame at all.
    EXPECT_TRUE(SinglePhaseFrame(4, 0x04, 51, {}, kMeter).empty());
    // Write kinds 1 and 3 share control 0x1A, while kind 4 uses 0x04.
    EXPECT_EQ(SinglePhaseWriteControl(1), 0x1A);
    EXPECT_EQ(SinglePhaseWriteControl(3), 0x1A);
    EXPECT_EQ(SinglePhaseWriteControl(4), 0x04);
}

Bytes padded(Bytes reply, std::size_t size) {
    // Error replies are padded with zeros to the length of a normal reply, so the checker sees the
    // count it would read.
    reply.resize(size, 0x00);
    return reply;
}

TEST(SinglePhaseReplies, PassOnlyWholeConfirmingRepliesFromTheMeter) {
    enum class Kind { Read, Write };
    struct Case {
        const char* what;
        Kind kind;
        QString address;
        Bytes reply;
        QString status;  // empty: passes
    };
    // The reply echoes DI C020 as 53 F3 and carries one data byte 0x38. Its checksum at index 13
    // is 0x318 mod 256 = 0x18.
    const Bytes readC020{0x68, 0x00, 0x00, 0x00, 0x00, 0x12, 0x34, 0x68,
                         0x81, 0x03, 0x53, 0xF3, 0x38, 0x18, 0x16};
    Bytes badSum = readC020;
    badSum[13] = 0x19;
    // A read expects control 0x81 and an error reply has 0xC1; a write sent with 0x1A expects 0x9A
    // and an error has 0xDA. The address 9999AAAAAAAA accepts any bytes where it holds AA, while
    // the 99 pairs must match.
    const Case cases[] = {
        {"read", Kind::Read, kMeter, readC020, {}},
        {"read, multi-function address order",
         Kind::Read,
         kMeter,
         {0x68, 0x34, 0x12, 0x00, 0x00, 0x00, 0x00, 0x68, 0x81, 0x03, 0x53, 0xF3, 0x38, 0x18, 0x16},
         QStringLiteral("地址域不正确")},
        {"read, AA pairs answered by the meter's own address",
         Kind::Read,
         QStringLiteral("9999AAAAAAAA"),
         {0x68, 0x99, 0x99, 0x12, 0x34, 0x56, 0x78, 0x68, 0x81, 0x03, 0x53, 0xF3, 0x38, 0x18, 0x16},
         {}},
        {"read, bad checksum", Kind::Read, kMeter, badSum, QStringLiteral("校验和不正确")},
        {"read, error reply 0xC1", Kind::Read, kMeter,
         padded({0x68, 0x00, 0x00, 0x00, 0x00, 0x12, 0x34, 0x68, 0xC1, 0x01, 0x35, 0x0D, 0x16}, 15),
         QStringLiteral("电表返回错误应答：数据标识错")},
        {"write",
         Kind::Write,
         kMeter,
         {0x68, 0x00, 0x00, 0x00, 0x00, 0x12, 0x34, 0x68, 0x9A, 0x02, 0x44, 0x14, 0x0A, 0x16},
         {}},
        {"write, bad checksum",
         Kind::Write,
         kMeter,
         {0x68, 0x00, 0x00, 0x00, 0x00, 0x12, 0x34, 0x68, 0x9A, 0x02, 0x44, 0x14, 0x0B, 0x16},
         QStringLiteral("校验和不正确")},
        {"write, error reply 0xDA", Kind::Write, kMeter,
         padded({0x68, 0x00, 0x00, 0x00, 0x00, 0x12, 0x34, 0x68, 0xDA, 0x01, 0x37, 0x28, 0x16}, 14),
         QStringLiteral("电表返回错误应答：密码错")},
        {"write, confirmed with another control",
         Kind::Write,
         kMeter,
         {0x68, 0x00, 0x00, 0x00, 0x00, 0x12, 0x34, 0x68, 0x84, 0x02, 0x44, 0x14, 0xF4, 0x16},
         QStringLiteral("返回控制码不正确")},
        {"write, another identifier echoed",
         Kind::Write,
         kMeter,
         {0x68, 0x00, 0x00, 0x00, 0x00, 0x12, 0x34, 0x68, 0x9A, 0x02, 0x45, 0x14, 0x0B, 0x16},
         QStringLiteral("数据标识不正确")},
    };
    for (const auto& c : cases) {
        const int count = static_cast<int>(c.reply.size());
        QString status;
        switch (c.kind) {
            case Kind::Read:
                // Read check for DI C020 with one data byte.
                status = CheckReadReplySP(c.reply, count, c.address, 0xC020, 1);
                break;
            case Kind::Write:
                // Write check for control 0x1A and DI E111, which is echoed as 44 14.
                status = CheckWriteReplySP(c.reply, count, c.address, 0x1A, 0xE111);
                break;
        }
        EXPECT_EQ(status, c.status) << c.what;
    }
}

}  // namespace
