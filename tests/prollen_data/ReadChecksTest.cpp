/*
 * Arms the fixture's meter with hand-made reply frames. It checks that comm.ReadData and
 * comm.ReadBlock refuse each faulty one with its own status and an emptied output, then accept the
 * good reply with the expected data. Faulty frames are made by changing one byte, and changed()
 * recomputes the checksum so that byte is the only fault.
 */
#include "tests/prollen/ProllenFixture.h"

namespace prollen_test {
namespace {

// The reply of meter 112233445566 to a read of 9010: 12.34 (four bytes).
const Bytes kReply9010{0x68, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x68, 0x81,
                       0x06, 0x43, 0xC3, 0x67, 0x45, 0x33, 0x33, 0xD4, 0x16};
// Its error reply: control C1, status 02 (unknown identifier).
const Bytes kError9010{0x68, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11,
                       0x68, 0xC1, 0x01, 0x35, 0x2C, 0x16};
// A load-record reply to the selector 12 D1 01: L = 7, four data bytes.
const Bytes kBlock12{0x68, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x68, 0x81, 0x07,
                     0x45, 0x04, 0x34, 0xD3, 0x33, 0x34, 0x35, 0xA9, 0x16};

// The frame with byte i changed and its checksum made right again.
Bytes changed(Bytes frame, std::size_t i, std::uint8_t value) {
    frame[i] = value;
    // The checksum is the 8-bit sum, wrapping at 256, of every byte before the last two, which are
    // the checksum itself and the end byte.
    std::uint8_t sum = 0;
    for (std::size_t k = 0; k + 2 < frame.size(); ++k) sum = static_cast<std::uint8_t>(sum + frame[k]);
    frame[frame.size() - 2] = sum;
    return frame;
}

struct Refusal {
    const char* name;
    Bytes reply;
    QString status;
};

TEST_F(LinkFixture, ReadDataRefusesChecksumErrorReplyForeignAddressAndIdentifier) {
    Bytes badSum = kReply9010;
    // Index 16 is the checksum of the 18-byte reply, so only the sum is wrong here.
    badSum[16] = 0xD5;
    const Refusal cases[] = {
        {"checksum", badSum, QStringLiteral("校验和不正确")},
        {"error reply", kError9010, QStringLiteral("电表返回错误应答：数据标识错")},
        {"foreign address", changed(kReply9010, 1, 0x67), QStringLiteral("地址域不正确")},
        {"foreign identifier", changed(kReply9010, 10, 0x44), QStringLiteral("数据标识不正确")},
        {"other control", changed(kReply9010, 8, 0x84), QStringLiteral("控制码不正确")},
        {"length byte", changed(kReply9010, 9, 0x05), QStringLiteral("数据长度域不正确")},
        {"error reply, bad checksum",
         Bytes{0x68, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x68, 0xC1, 0x01, 0x35, 0x2D, 0x16},
         QStringLiteral("校验和不正确")},
    };
    for (const auto& c : cases) {
        host.clear();
        meter.arm(c.reply, 15);
        // out starts non-empty so the empty check shows that a refused read clears it.
        Bytes out{1};
        EXPECT_FALSE(comm.ReadData(0x9010, 4, out)) << c.name;
        EXPECT_EQ(host.lastStatus(), c.status) << c.name;
        EXPECT_TRUE(out.empty()) << c.name;
        clock.advance(1000);
    }
    // Nothing else changed on the wire: the same 15 bytes per request.
    line.clearHistory();
    // 15 is the size of the ReadData request, as the bytes checked below show.
    meter.arm(kReply9010, 15);
    Bytes out;
    ASSERT_TRUE(comm.ReadData(0x9010, 4, out));
    // out holds the four data bytes after the identifier as they came on the line, still carrying
    // the +0x33 on each byte.
    EXPECT_EQ(out, (Bytes{0x67, 0x45, 0x33, 0x33}));
    EXPECT_EQ(line.hostWritten(), (Bytes{0x68, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x68, 0x01,
                                         0x02, 0x43, 0xC3, 0x3E, 0x16, 0x00}));
}

TEST_F(LinkFixture, ReadBlockRefusesChecksumErrorReplyForeignAddressAndIdentifier) {
    Bytes badSum = kBlock12;
    // Index 17 is the checksum of the 19-byte block reply.
    badSum[17] = 0xAA;
    const Refusal cases[] = {
        {"checksum", badSum, QStringLiteral("校验和不正确")},
        {"error reply", changed(kError9010, 10, 0x34), QStringLiteral("电表返回错误应答：非法数据")},
        {"foreign address", changed(kBlock12, 6, 0x12), QStringLiteral("地址域不正确")},
        {"foreign identifier", changed(kBlock12, 10, 0x44), QStringLiteral("数据标识不正确")},
    };
    for (const auto& c : cases) {
        host.clear();
        meter.arm(c.reply, 19);
        Bytes out{1};
        EXPECT_FALSE(comm.ReadBlock({0x12, 0xD1, 0x01}, true, out)) << c.name;
        EXPECT_EQ(host.lastStatus(), c.status) << c.name;
        EXPECT_TRUE(out.empty()) << c.name;
        clock.advance(5000);
    }
    meter.arm(kBlock12, 19);
    Bytes out;
    ASSERT_TRUE(comm.ReadBlock({0x12, 0xD1, 0x01}, true, out));
    // Unlike ReadData, the block output runs from the byte after the three selector bytes through
    // the checksum and end byte of the frame.
    EXPECT_EQ(out, (Bytes{0xD3, 0x33, 0x34, 0x35, 0xA9, 0x16}));
}

}  // namespace
}  // namespace prollen_test
