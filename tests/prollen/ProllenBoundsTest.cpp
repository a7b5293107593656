#include "ProllenFixture.h"

namespace prollen_test {
namespace {

// A load-record reply with L = 7: echoed identifier 12 D1, one more byte, four data bytes.
const Bytes kBlockReply{0x68, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x68, 0x81, 0x07,
                        0x45, 0x04, 0x34, 0xD3, 0x33, 0x34, 0x35, 0xA9, 0x16};
const Bytes kShortBlockRequest{0x68, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x68, 0x01, 0x03,
                               0x45, 0x04, 0x34, 0xB6, 0x16, 0x00, 0x00, 0x00, 0x00};

TEST_F(LinkFixture, ReadBlockTakesTheLengthByteButNothingPastWhatArrived) {
    meter.arm(concat({0xFE, 0xFE}, kBlockReply), 19);
    Bytes out;
    ASSERT_TRUE(comm.ReadBlock({0x12, 0xD1, 0x01}, true, out));
    EXPECT_EQ(line.hostWritten(), kShortBlockRequest);
    // L = 7 from offset 13 would reach one byte past the end byte: that byte never came.
    EXPECT_EQ(out, (Bytes{0xD3, 0x33, 0x34, 0x35, 0xA9, 0x16}));
    EXPECT_EQ(host.trafficLines.back().bytes, kBlockReply);

    // The long form sends seven selector bytes and four 0x00; the reply echoes 10 D1.
    line.clearHistory();
    Bytes echo10 = kBlockReply;
    echo10[10] = 0x43;
    echo10[17] = 0xA7;
    meter.arm(echo10, 23);
    ASSERT_TRUE(comm.ReadBlock({0x10, 0xD1, 0x01, 0x30, 0x12, 0x18, 0x03}, false, out));
    const Bytes sent = line.hostWritten();
    ASSERT_EQ(sent.size(), 23u);
    EXPECT_EQ(sent[9], 0x07);
    EXPECT_EQ(Bytes(sent.begin() + 19, sent.end()), Bytes(4, 0x00));
}

TEST_F(LinkFixture, ReceiveVariableStopsAtItsBufferWhateverTheLineSends) {
    struct Case {
        const char* name;
        Bytes reply;
        int spacingMs;
    };
    // Length byte 0xFF and no end byte in a 400-byte reply, arriving at once.
    Bytes oversized =
        concat({0x68, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x68, 0x81, 0xFF}, Bytes(390, 0x55));
    // A meter that keeps talking: 2000 bytes, one per ms, never 0x16.
    Bytes endless =
        concat({0x68, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x68, 0x81, 0x03}, Bytes(1990, 0x77));
    const Case cases[] = {{"oversized", oversized, 0}, {"endless", endless, 1}};
    for (const auto& c : cases) {
        meter.arm(c.reply, 19, 5, c.spacingMs);
        Bytes out;
        // Neither frame is whole (no end byte where the length byte puts it): refused.
        EXPECT_FALSE(comm.ReadBlock({0x11, 0xD1, 0x01}, true, out)) << c.name;
        EXPECT_EQ(host.trafficLines.back().bytes.size(), 300u) << c.name;
        EXPECT_TRUE(out.empty()) << c.name;
        clock.advance(5000);
    }
}

TEST_F(LinkFixture, ReceiveVariableWaitsForALateEndByteWithinTheReplyWait) {
    // L says 3 but the frame goes on until its 0x16.
    Bytes longer{0x68, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x68, 0x81, 0x03,
                 0x45, 0x04, 0x34, 0x01, 0x02, 0x03, 0x04, 0x16, 0x99};
    meter.arm(longer, 19);
    Bytes reply;
    comm.BuildFrame(1, 0x01, 3, {0x11, 0xD1, 0x01});
    comm.SendFrame(comm.FrameBuffer(), 19);
    EXPECT_EQ(comm.ReceiveVariable(reply), 18);
    EXPECT_EQ(reply.size(), 300u);
    EXPECT_EQ(reply[17], 0x16);
    EXPECT_EQ(reply[18], 0x00);

    // A reply cut short: refused after waiting the reply wait for the end.
    clock.advance(1000);
    Bytes cut(kBlockReply.begin(), kBlockReply.begin() + 15);
    meter.arm(cut, 19);
    Bytes out;
    const auto start = clock.tickMs();
    EXPECT_FALSE(comm.ReadBlock({0x12, 0xD1, 0x01}, true, out));
    EXPECT_EQ(host.lastStatus(), QStringLiteral("应答帧长度不正确"));
    EXPECT_TRUE(out.empty());
    EXPECT_GT(clock.tickMs() - start, 3000);
    EXPECT_LT(clock.tickMs() - start, 6000);
}

TEST_F(LinkFixture, ReadBlockFailsWithoutALengthByteOrAReply) {
    meter.arm({0x68, 0x66, 0x55, 0x44, 0x16}, 19);
    Bytes out{1, 2, 3};
    EXPECT_FALSE(comm.ReadBlock({0x11, 0xD1, 0x01}, true, out));
    EXPECT_EQ(host.lastStatus(), QStringLiteral("应答帧长度不正确"));
    EXPECT_TRUE(out.empty());

    host.clear();
    EXPECT_FALSE(comm.ReadBlock({0x11, 0xD1, 0x01}, true, out));
    EXPECT_EQ(host.status,
              (QStringList{QString(), QStringLiteral("超时!"), QStringLiteral("无应答")}));
}

TEST_F(LinkFixture, TheLongestWriteSendsItsWholeFrameAndTwoZeros) {
    // 44 value bytes fill the 62-byte frame buffer; the two trailing 0x00 follow it.
    meter.arm({0x68, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x68, 0x84, 0x00, 0x01, 0x16, 0x00}, 64);
    EXPECT_TRUE(comm.WriteData(0xC030, 44, Bytes(44, 0x00)));
    const Bytes sent = line.hostWritten();
    ASSERT_EQ(sent.size(), 64u);
    EXPECT_EQ(sent[9], 50);      // L
    EXPECT_EQ(sent[61], 0x16);  // the end byte at the buffer's last position
    EXPECT_EQ(Bytes(sent.begin() + 62, sent.end()), Bytes(2, 0x00));
    EXPECT_EQ(host.trafficLines.front().bytes, sent);
}

TEST_F(LinkFixture, ReadsAndWritesRefusedForTheirLengthSayWhy) {
    const struct {
        bool write;
        int length;
        QString status;
    } cases[] = {
        {true, 45, QStringLiteral("数据长度 45 超出范围：写数据最多 44 字节")},
        {true, -1, QStringLiteral("数据长度 -1 超出范围：写数据最多 44 字节")},
        {false, 254, QStringLiteral("数据长度 254 超出范围：读数据最多 253 字节")},
        {false, -3, QStringLiteral("数据长度 -3 超出范围：读数据最多 253 字节")},
    };
    for (const auto& c : cases) {
        host.clear();
        Bytes out;
        EXPECT_FALSE(c.write ? comm.WriteData(0xC030, c.length, {})
                             : comm.ReadData(0x901F, c.length, out));
        EXPECT_EQ(host.lastStatus(), c.status) << c.length;
        EXPECT_TRUE(line.hostWritten().empty());
    }
}

}  // namespace
}  // namespace prollen_test
