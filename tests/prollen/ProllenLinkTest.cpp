#include <QTemporaryFile>

#include "ProllenFixture.h"

namespace prollen_test {
namespace {

TEST_F(LinkFixture, ReadDataSendsFifteenBytesAndTakesEighteen) {
    // The meter's own FE preamble comes before the reply and is skipped.
    meter.arm(concat({0xFE, 0xFE, 0xFE}, kReply901F), 15);
    Bytes out;
    ASSERT_TRUE(comm.ReadData(0x901F, 4, out));
    EXPECT_EQ(line.hostWritten(), concat(kRead901F, {0x00}));
    EXPECT_EQ(out, (Bytes{0xAB, 0x89, 0x67, 0x45}));  // still +0x33
    EXPECT_EQ(host.status, QStringList{QString()});
    ASSERT_EQ(host.trafficLines.size(), 2u);
    EXPECT_FALSE(host.trafficLines[0].received);
    EXPECT_EQ(host.trafficLines[0].bytes, concat(kRead901F, {0x00}));
    EXPECT_TRUE(host.trafficLines[1].received);
    EXPECT_EQ(host.trafficLines[1].bytes, kReply901F);
    // DTR high while sending, high again after the receive.
    EXPECT_EQ(meter.dtrAtWrite, std::vector<bool>(15, true));
    EXPECT_TRUE(line.dtr());
}

TEST_F(LinkFixture, ReadDataRejectsBadReplies) {
    struct Case {
        const char* name;
        Bytes reply;
        QString status;
    };
    Bytes wrongAddress = kReply901F;
    wrongAddress[3] = 0x45;
    Bytes badStart = kReply901F;
    badStart[7] = 0x69;
    Bytes badEnd = kReply901F;
    badEnd[17] = 0x17;
    // Two bytes short but ending in 0x16: positions that got nothing must not pass.
    Bytes shortReply(kReply901F.begin(), kReply901F.begin() + 14);
    shortReply.push_back(0x4A);
    shortReply.push_back(0x16);
    const Case cases[] = {
        {"address", wrongAddress, QStringLiteral("地址域不正确")},
        {"start", badStart, QStringLiteral("帧起始符不正确")},
        {"end", badEnd, QStringLiteral("结束符不正确")},
        {"short", shortReply, QStringLiteral("结束符不正确")},
    };
    for (const auto& c : cases) {
        host.clear();
        meter.arm(c.reply, 15);
        Bytes out;
        EXPECT_FALSE(comm.ReadData(0x901F, 4, out)) << c.name;
        EXPECT_EQ(host.lastStatus(), c.status) << c.name;
        EXPECT_TRUE(out.empty()) << c.name;
        clock.advance(1000);  // let anything left over arrive before the next purge
    }
}

TEST_F(LinkFixture, SilenceTimesOutAfterTheReplyWait) {
    const auto start = clock.tickMs();
    Bytes out;
    EXPECT_FALSE(comm.ReadData(0x901F, 4, out));
    const auto waited = clock.tickMs() - start;
    // Reads of 30 ms until more than 3000 ms have passed.
    EXPECT_GT(waited, 3000);
    EXPECT_LE(waited, 3030);
    EXPECT_EQ(host.status, (QStringList{QString(), QStringLiteral("超时!"), QStringLiteral("超时!"),
                                        QStringLiteral("无应答")}));

    // CMLDDSJ not 0 makes MLDDSJ the wait.
    set("CMLDDSJ", 1);
    set("MLDDSJ", QStringLiteral("500"));
    const auto second = clock.tickMs();
    comm.ReadData(0x901F, 4, out);
    EXPECT_GT(clock.tickMs() - second, 500);
    EXPECT_LE(clock.tickMs() - second, 530);

    // Bytes before the start byte do not extend the wait: a stream of FE times out too.
    set("CMLDDSJ", 0);
    meter.arm(Bytes(400, 0xFE), 15, 5, 10);
    const auto third = clock.tickMs();
    EXPECT_FALSE(comm.ReadData(0x901F, 4, out));
    EXPECT_LE(clock.tickMs() - third, 3030);
}

TEST_F(LinkFixture, ReceivePausesPerByteAndSendPausesOnlyWhenSet) {
    meter.arm(kReply901F, 15);
    Bytes out;
    ASSERT_TRUE(comm.ReadData(0x901F, 4, out));
    auto sent = writeTicks();
    EXPECT_EQ(sent.front(), sent.back());  // CZJYS = 0: no send pause
    auto got = readTicks();
    ASSERT_EQ(got.size(), 18u);
    for (std::size_t i = 2; i < got.size(); ++i) EXPECT_EQ(got[i] - got[i - 1], 15) << i;

    // CZJYS = 1: ZJYS both ways; CMLYS = 1: MLYS after the receive.
    set("CZJYS", 1);
    set("ZJYS", QStringLiteral("7"));
    set("CMLYS", 1);
    set("MLYS", QStringLiteral("250"));
    line.clearHistory();
    meter.arm(kReply901F, 15, 200);
    const auto start = clock.tickMs();
    ASSERT_TRUE(comm.ReadData(0x901F, 4, out));
    sent = writeTicks();
    for (std::size_t i = 1; i < sent.size(); ++i) EXPECT_EQ(sent[i] - sent[i - 1], 7);
    got = readTicks();
    for (std::size_t i = 2; i < got.size(); ++i) EXPECT_EQ(got[i] - got[i - 1], 7);
    // The reply comes 200 ms after the last byte written, before its own pause.
    EXPECT_EQ(clock.tickMs() - start, 14 * 7 + 200 + 17 * 7 + 250);
}

TEST_F(LinkFixture, PreambleGoesOutFiftyMsBeforeTheFrame) {
    set("PRECHAR", 1);
    comm.BuildFrame(1, 0x01, 2, {0x1F, 0x90});
    ASSERT_EQ(comm.SendFrame(comm.FrameBuffer(), 15), 15);
    EXPECT_EQ(line.hostWritten(), concat({0xFE, 0xFE, 0xFE, 0xFE}, concat(kRead901F, {0x00})));
    const auto ticks = writeTicks();
    EXPECT_EQ(ticks[3], ticks[0]);
    EXPECT_EQ(ticks[4] - ticks[3], 50);
    // The traffic line shows the frame only.
    EXPECT_EQ(host.trafficLines.back().bytes, concat(kRead901F, {0x00}));
}

TEST_F(LinkFixture, WriteDataAcceptsEndByteAtLastOrNextToLast) {
    const Bytes request{0x68, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x68, 0x04, 0x08,
                        0x63, 0xF3, 0x34, 0x83, 0xA6, 0x4C, 0x45, 0x67, 0xEC, 0x16};
    const Bytes accepted{0x68, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x68, 0x84, 0x00, 0xB9, 0x16};
    // A twelve-byte reply: the end byte stands at the next-to-last of 13 places.
    meter.arm(accepted, 22);
    ASSERT_TRUE(comm.WriteData(0xC030, 2, {0x12, 0x34}));
    EXPECT_EQ(line.hostWritten(), concat(request, {0x00, 0x00}));
    EXPECT_EQ(host.status,
              (QStringList{QStringLiteral("正在写参数"), QStringLiteral("写参数成功")}));

    // Thirteen bytes with the end byte last pass too; a refusal is reported.
    host.clear();
    Bytes refused{0x68, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x68, 0xC4, 0x01, 0x34, 0x2D, 0x16};
    meter.arm(refused, 22);
    EXPECT_FALSE(comm.WriteData(0xC030, 2, {0x12, 0x34}));
    EXPECT_EQ(host.lastStatus(), QStringLiteral("返回控制码不正确"));

    host.clear();
    Bytes noEnd = accepted;
    noEnd[11] = 0x00;
    meter.arm(noEnd, 22);
    EXPECT_FALSE(comm.WriteData(0xC030, 2, {0x12, 0x34}));
    EXPECT_EQ(host.lastStatus(), QStringLiteral("结束符不正确"));

    // PASSWORD2 is read at the moment of use; data too long for the buffer is refused unsent.
    set("PASSWORD2", QStringLiteral("12"));
    line.clearHistory();
    comm.WriteData(0xC030, 0, {});
    const Bytes written = line.hostWritten();
    ASSERT_GE(written.size(), 16u);
    EXPECT_EQ(Bytes(written.begin() + 12, written.begin() + 16), (Bytes{0x34, 0x33, 0x33, 0x45}));
    line.clearHistory();
    EXPECT_FALSE(comm.WriteData(0xC030, 45, Bytes(45, 1)));
    EXPECT_TRUE(line.hostWritten().empty());
}

TEST_F(LinkFixture, OpenPortAppliesSettingsAndReportsFailures) {
    // Clean profile: COM1, 1200 bit/s, 5 data bits, even parity, one stop bit.
    EXPECT_EQ(line.openedDevice(), QStringLiteral("/dev/ttyS0"));
    auto settings = line.lineSettings();
    EXPECT_EQ(settings.baud, 1200);
    EXPECT_EQ(settings.dataBits, 5);
    EXPECT_EQ(settings.parity, platform::Parity::Even);
    EXPECT_EQ(settings.stopBits, platform::StopBits::One);

    set("COMPORT", 9);  // outside 1-4: COM1
    set("COM1", QStringLiteral("/dev/null"));
    set("BAUD", 9600);
    set("DATA", 8);
    set("STOP", 20);
    set("CHECK", 1);
    ASSERT_TRUE(comm.OpenPort());
    EXPECT_EQ(line.openedDevice(), QStringLiteral("/dev/null"));
    settings = line.lineSettings();
    EXPECT_EQ(settings.baud, 9600);
    EXPECT_EQ(settings.dataBits, 8);
    EXPECT_EQ(settings.parity, platform::Parity::None);
    EXPECT_EQ(settings.stopBits, platform::StopBits::Two);
    EXPECT_EQ(host.panes.back(), QStringLiteral("2:端口  COM1:就绪"));

    // A parity no port knows is refused and leaves the port closed.
    set("CHECK", 7);
    EXPECT_FALSE(comm.OpenPort());
    EXPECT_EQ(host.lastStatus(), QStringLiteral("初始化通信端口失败"));
    EXPECT_FALSE(line.hostPort().isOpen());

    set("CHECK", 3);
    line.setOpenFails(true);
    EXPECT_FALSE(comm.OpenPort());
    EXPECT_EQ(host.panes.back(), QStringLiteral("2:端口初始化失败"));
    set("COM1", QStringLiteral("/nonexistent/ttyQ9"));
    EXPECT_FALSE(comm.OpenPort());
    EXPECT_EQ(host.lastStatus(), QStringLiteral("初始化通信端口失败:无效的端口"));
}

TEST_F(LinkFixture, ClosedPortFailsAtTheFirstWriteWithoutWaiting) {
    comm.ClosePort();
    const auto start = clock.tickMs();
    Bytes out;
    EXPECT_FALSE(comm.ReadData(0x901F, 4, out));
    EXPECT_EQ(host.status, (QStringList{QString(), QStringLiteral("通迅错误")}));
    EXPECT_EQ(clock.tickMs(), start);
    EXPECT_TRUE(host.trafficLines.empty());

    // A refused write in the middle fails the whole send.
    ASSERT_TRUE(comm.OpenPort());
    host.clear();
    line.setWriteFails(true);
    comm.BuildFrame(1, 0x01, 2, {0x1F, 0x90});
    EXPECT_EQ(comm.SendFrame(comm.FrameBuffer(), 15), 0);
    EXPECT_EQ(host.lastStatus(), QStringLiteral("通迅错误"));
    EXPECT_TRUE(host.trafficLines.empty());
}

TEST_F(LinkFixture, ReceiveOnADeadPortDoesNotSpin) {
    // Reads that fail at once still take their time: the wait ends on the clock.
    comm.ClosePort();
    Bytes reply;
    const auto start = clock.tickMs();
    EXPECT_EQ(comm.ReceiveFixed(reply, 18), 0);
    EXPECT_GT(clock.tickMs() - start, 3000);
    EXPECT_EQ(comm.ReceiveVariable(reply), 0);
}

}  // namespace
}  // namespace prollen_test
