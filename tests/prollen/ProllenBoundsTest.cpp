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

    // The long form sends seven selector bytes and four 0x00.
    line.clearHistory();
    meter.arm(kBlockReply, 23);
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
        ASSERT_TRUE(comm.ReadBlock({0x11, 0xD1, 0x01}, true, out)) << c.name;
        EXPECT_EQ(host.trafficLines.back().bytes.size(), 300u) << c.name;
        EXPECT_EQ(out.size(), static_cast<std::size_t>(c.reply[9])) << c.name;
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

    // A reply cut short: everything that came, after waiting the reply wait for the end.
    clock.advance(1000);
    Bytes cut(kBlockReply.begin(), kBlockReply.begin() + 15);
    meter.arm(cut, 19);
    Bytes out;
    const auto start = clock.tickMs();
    ASSERT_TRUE(comm.ReadBlock({0x11, 0xD1, 0x01}, true, out));
    EXPECT_EQ(out, (Bytes{0xD3, 0x33}));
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

}  // namespace
}  // namespace prollen_test
