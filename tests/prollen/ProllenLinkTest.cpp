#include <QTemporaryFile>
#include <climits>

#include "ProllenFixture.h"
#include "tests/quarvel_link/ProbePort.h"
#include "tests/support/GarbagePeer.h"
#include "tests/support/LateClock.h"
#include "tests/support/WakingHost.h"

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
    // A pause of 15 ms per byte after the start byte, though the whole reply was
    // there at once (bytes already waiting are taken without a wake-up each).
    EXPECT_EQ(clock.tickMs() - got.front(), 17 * 15);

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
    // The reply comes 200 ms after the last byte written, before its own pause.
    EXPECT_EQ(clock.tickMs() - start, 14 * 7 + 200 + 17 * 7 + 250);

    // Bytes slower than the pause are each read as they come, none taken early.
    line.clearHistory();
    meter.arm(kReply901F, 15, 5, 20);
    ASSERT_TRUE(comm.ReadData(0x901F, 4, out));
    got = readTicks();
    ASSERT_EQ(got.size(), 18u);
    for (std::size_t i = 2; i < got.size(); ++i) EXPECT_EQ(got[i] - got[i - 1], 20) << i;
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
    EXPECT_EQ(host.panes.back(), QStringLiteral("2:端口  COM1:关闭"));

    // The texts of old, each followed by the port's reason.
    set("CHECK", 3);
    line.setOpenFails(true);
    EXPECT_FALSE(comm.OpenPort());
    EXPECT_EQ(host.panes.back(), QStringLiteral("2:端口初始化失败"));
    EXPECT_EQ(host.lastStatus(), QStringLiteral("cannot open /dev/null"));
    set("COM1", QStringLiteral("/nonexistent/ttyQ9"));
    EXPECT_FALSE(comm.OpenPort());
    EXPECT_EQ(host.lastStatus(),
              QStringLiteral("初始化通信端口失败:无效的端口：cannot open /nonexistent/ttyQ9"));
    EXPECT_EQ(host.panes.back(), QStringLiteral("2:端口  COM1:关闭"));
}

TEST_F(LinkFixture, ClosedPortFailsAtTheFirstWriteWithoutWaiting) {
    comm.ClosePort();
    const auto start = clock.tickMs();
    Bytes out;
    EXPECT_FALSE(comm.ReadData(0x901F, 4, out));
    EXPECT_EQ(host.status, (QStringList{QString(), QStringLiteral("通迅错误：port not open")}));
    EXPECT_EQ(host.panes.back(), QStringLiteral("2:端口  COM1:关闭"));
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

TEST_F(LinkFixture, DelaysAreClampedToTheOptionsRangesAndNegativesCountAsZero) {
    set("CMLDDSJ", 1);
    set("CZJYS", 1);
    set("CMLYS", 1);
    const struct {
        const char* key;
        const char* stored;
        int read;
    } cases[] = {
        {"MLDDSJ", "100000000000000000000000", 60000},
        {"MLDDSJ", "-2147483648", 0},
        {"MLDDSJ", "2500", 2500},
        {"ZJYS", "2147483647", 1000},
        {"ZJYS", "-5", 0},
        {"MLYS", "99999999", 60000},
    };
    for (const auto& c : cases) {
        set(c.key, QString::fromLatin1(c.stored));
        const int read = QLatin1String(c.key) == QLatin1String("MLDDSJ") ? comm.replyWaitMs()
                         : QLatin1String(c.key) == QLatin1String("ZJYS") ? comm.receivePauseMs()
                                                                          : comm.afterReplyPauseMs();
        EXPECT_EQ(read, c.read) << c.key << " " << c.stored;
    }
    set("ZJYS", QStringLiteral("2147483647"));
    EXPECT_EQ(comm.sendPauseMs(), 1000);

    // MLDDSJ 10^23 no longer hangs a silent meter: the wait ends after at most 60 s.
    set("MLDDSJ", QStringLiteral("100000000000000000000000"));
    set("ZJYS", QStringLiteral("10"));
    set("CMLYS", 0);
    const auto start = clock.tickMs();
    Bytes out;
    EXPECT_FALSE(comm.ReadData(0x901F, 4, out));
    EXPECT_LE(clock.tickMs() - start, 60000 + 15 * 10 + 30);
    EXPECT_EQ(host.lastStatus(), QStringLiteral("无应答"));
}

// On a host whose Stop wakes the waits, a long wait is one sleep and a Stop
// already given ends it without sleeping; without one the link looks every 50 ms.
TEST_F(LinkFixture, LongWaitsSleepWholeOnAHostWhoseStopWakesThem) {
    testing_support::SleepCountingClock countingClock;
    platform::MemoryLine rigLine{countingClock};
    testing_support::WakingHost wakingHost;
    prollen::CProllenComm waking{rigLine.hostPort(), countingClock, store, wakingHost};
    EXPECT_TRUE(waking.DelayMs(60000));
    EXPECT_EQ(countingClock.tickMs(), 60000);
    EXPECT_EQ(countingClock.wholeWaits, 1);
    EXPECT_EQ(countingClock.steps, 0);
    wakingHost.wake.raise();
    EXPECT_FALSE(waking.DelayMs(60000));
    EXPECT_EQ(countingClock.tickMs(), 60000);

    testing_support::RecordingHost plainHost;
    prollen::CProllenComm plain{rigLine.hostPort(), countingClock, store, plainHost};
    countingClock.wholeWaits = 0;
    EXPECT_TRUE(plain.DelayMs(1000));
    EXPECT_EQ(countingClock.steps, 20);
    EXPECT_EQ(countingClock.wholeWaits, 0);
}

TEST_F(LinkFixture, StopEndsEveryWaitWithinOneStep) {
    set("CMLDDSJ", 1);
    set("MLDDSJ", QStringLiteral("60000"));
    set("CZJYS", 1);
    const struct {
        const char* name;
        int zjys;
        bool variable;
        int meterEveryMs;  // 0: silent; else bytes keep coming without a start byte's end
        int stopAfterMs;
    } cases[] = {
        {"reply wait, fixed", 10, false, 0, 20000},
        {"reply wait, variable", 10, true, 0, 20000},
        {"slow reply, fixed", 1000, false, 900, 5000},
        {"slow reply, variable", 1000, true, 900, 5000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::VirtualClock rigClock;
        platform::MemoryLine rigLine{rigClock};
        testing_support::RecordingHost rigHost;
        prollen::CProllenComm rigComm{rigLine.hostPort(), rigClock, store, rigHost};
        set("ZJYS", QString::number(c.zjys));
        ASSERT_TRUE(rigComm.OpenPort());
        if (c.meterEveryMs > 0)
            rigLine.deliverToHost(concat({0x68}, Bytes(299, 0x55)), 0, c.meterEveryMs);
        const std::int64_t stopAt = c.stopAfterMs;
        rigHost.stopWhen = [&] { return rigClock.tickMs() >= stopAt; };
        Bytes reply;
        const int got = c.variable ? rigComm.ReceiveVariable(reply)
                                   : rigComm.ReceiveFixed(reply, 250);
        // A fixed receive cut short is no reply; a variable one counts what came.
        if (!c.variable) {
            EXPECT_EQ(got, 0);
        }
        EXPECT_GE(rigClock.tickMs(), stopAt);
        // One step, or one read of a byte that was on its way.
        EXPECT_LE(rigClock.tickMs(), stopAt + 120);
        EXPECT_FALSE(rigHost.status.contains(QStringLiteral("超时!")));
    }

    // A command stopped while waiting shows no verdict of its own.
    host.stopWhen = [&] { return clock.tickMs() >= 1000; };
    Bytes out;
    EXPECT_FALSE(comm.ReadData(0x901F, 4, out));
    EXPECT_EQ(host.status, QStringList{QString()});
    EXPECT_LE(clock.tickMs(), 1000 + 50);
}

TEST_F(LinkFixture, DtrDropsOnlyAfterTheTransmitterDrained) {
    link_test::ProbePort probe{line.hostPort()};
    prollen::CProllenComm probed{probe, clock, store, host};
    ASSERT_TRUE(probed.OpenPort());
    probe.journal.clear();
    probed.BuildFrame(1, 0x01, 2, {0x1F, 0x90});
    ASSERT_EQ(probed.SendFrame(probed.FrameBuffer(), 3), 3);
    const std::vector<std::string> expected{"dtr on", "write", "write", "write", "drain",
                                            "dtr off"};
    EXPECT_EQ(probe.journal, expected);
}

TEST_F(LinkFixture, AByteWithAParityErrorIsKeptAndReported) {
    meter.arm(Bytes(kReply901F.begin(), kReply901F.begin() + 12), 15);
    comm.BuildFrame(1, 0x01, 2, {0x1F, 0x90});
    ASSERT_EQ(comm.SendFrame(comm.FrameBuffer(), 15), 15);
    // The thirteenth byte arrives with a parity error but as it was sent.
    const std::int64_t after = clock.tickMs() + 100;
    line.deliverToHostWithParityError(kReply901F[12], after);
    line.deliverToHost(Bytes(kReply901F.begin() + 13, kReply901F.end()), after + 1);
    Bytes reply;
    ASSERT_EQ(comm.ReceiveFixed(reply, 18), 18);
    EXPECT_EQ(reply, kReply901F);
    EXPECT_EQ(host.lastStatus(), QStringLiteral("收到的数据有奇偶校验错：1 个字节"));
    EXPECT_EQ(host.traces, QStringList{QStringLiteral("Parity error in 1 received bytes")});
}

TEST_F(LinkFixture, OneAndAHalfStopBitsSetAsTwoSaysSoInTheStatusPane) {
    line.setOneAndHalfStopUnsupported(true);
    set("STOP", 15);
    ASSERT_TRUE(comm.OpenPort());
    EXPECT_EQ(line.lineSettings().stopBits, platform::StopBits::Two);
    EXPECT_EQ(host.status, QStringList{QStringLiteral("1.5 位停止位不受支持，已按 2 位设置")});
}

}  // namespace
}  // namespace prollen_test

namespace prollen_test {
namespace {

TEST_F(LinkFixture, StopEndsASendBetweenTwoBytesAndNothingFollows) {
    const struct {
        const char* name;
        int prechar;
        int stopAtMs;
        Bytes written;  // on the line
        std::size_t frameSize;
    } cases[] = {
        {"before the request", 0, 0, {}, 15},
        {"between bytes at ZJYS 1000", 0, 3500, {0x68, 0x66, 0x55, 0x44}, 15},
        {"in the preamble's pause", 1, 25, {0xFE, 0xFE, 0xFE, 0xFE}, 19},
    };
    set("CZJYS", 1);
    set("ZJYS", QStringLiteral("1000"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set("PRECHAR", c.prechar);
        host.clear();
        line.clearHistory();
        const std::int64_t stopAt = clock.tickMs() + c.stopAtMs;
        host.stopWhen = [&] { return clock.tickMs() >= stopAt; };
        meter.arm(kReply901F, 15);
        Bytes out;
        EXPECT_FALSE(comm.ReadData(0x901F, 4, out));
        EXPECT_LE(clock.tickMs(), stopAt + 50);
        EXPECT_EQ(line.hostWritten(), c.written);
        EXPECT_TRUE(readTicks().empty());  // no reply was waited for
        // Cut short: recorded as such, never as sent.
        EXPECT_TRUE(host.trafficLines.empty());
        if (c.written.empty()) {
            EXPECT_TRUE(host.cutLines.empty());
        } else {
            ASSERT_EQ(host.cutLines.size(), 1u);
            EXPECT_EQ(host.cutLines[0].written, c.written);
            EXPECT_EQ(host.cutLines[0].frameSize, c.frameSize);
        }
        EXPECT_FALSE(line.dtr());
        host.stopWhen = nullptr;
        meter.arm({}, 0);
        clock.advance(20000);  // whatever the meter still had on its way
        line.hostPort().purgeInput();
    }
}

TEST(ProllenPacing, LateWakeUpsDoNotAddUpOverAFrame) {
    testing_support::LateClock clock(3);
    platform::MemoryLine line{clock};
    platform::MemorySettingsStore store;
    testing_support::RecordingHost host;
    ScriptedMeter meter;
    line.attach(&meter);
    prollen::CProllenComm comm{line.hostPort(), clock, store, host};
    store.writeText(QStringLiteral("test"), QStringLiteral("DEVICE"), QStringLiteral("112233445566"));
    store.writeInt(QStringLiteral("test"), QStringLiteral("CZJYS"), 1);
    ASSERT_TRUE(comm.OpenPort());
    line.clearHistory();
    meter.arm(kReply901F, 15, 5);
    Bytes out;
    ASSERT_TRUE(comm.ReadData(0x901F, 4, out));
    std::vector<std::int64_t> sent, read;
    for (const auto& e : line.history()) (e.toHost ? read : sent).push_back(e.tickMs);
    ASSERT_EQ(sent.size(), 15u);
    ASSERT_EQ(read.size(), 18u);
    // Byte n at the n-th deadline from the first, at most one late wake-up behind.
    for (std::size_t n = 1; n < sent.size(); ++n)
        EXPECT_LE(sent[n] - sent[0], static_cast<std::int64_t>(n) * 10 + 3) << n;
    for (std::size_t n = 1; n < read.size(); ++n)
        EXPECT_LE(read[n] - read[0], static_cast<std::int64_t>(n) * 10 + 3) << n;
    line.attach(nullptr);
}

TEST_F(LinkFixture, AShortReplyThatClaimsALongBlockEndsWithinItsReplyWait) {
    set("CMLDDSJ", 1);
    set("MLDDSJ", QStringLiteral("500"));
    // L = 255, but only ten data bytes come.
    const Bytes shortReply{0x68, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x68, 0x81, 0xFF,
                           0x52, 0x07, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A};
    meter.arm(shortReply, 19);
    Bytes out;
    const std::int64_t begin = clock.tickMs();
    EXPECT_FALSE(comm.ReadBlock({0x1F, 0xD4, 0x01}, true, out));
    // The reply wait, plus 268 bytes at 15 ms each (the receive pause is longer
    // than a byte's 9.2 ms at 1200 bit/s), plus one read: not 255 reads of 120 ms.
    EXPECT_LE(clock.tickMs() - begin, 500 + 268 * 15 + 120 + 50);
    EXPECT_EQ(host.lastStatus(), QStringLiteral("应答帧长度不正确"));
}

TEST_F(LinkFixture, APortThatCannotSendEndsThePassNamingTheDevice) {
    line.setDrainStalls(true);
    Bytes out;
    const std::int64_t begin = clock.tickMs();
    EXPECT_FALSE(comm.ReadData(0x901F, 4, out));
    // 15 bytes at 1200 bit/s, 5 data bits, even parity, one stop bit: 100 ms + 500 ms.
    EXPECT_LE(clock.tickMs() - begin, 100 + 500 + 10);
    EXPECT_TRUE(host.lastStatus().contains(line.openedDevice())) << host.lastStatus().toStdString();
    EXPECT_TRUE(host.passEnded);
    EXPECT_TRUE(host.trafficLines.empty());
    ASSERT_EQ(host.cutLines.size(), 1u);
    EXPECT_TRUE(readTicks().empty());
}

// A peer that sends garbage for ever, at the default settings: each read ends
// within twice the reply wait plus one second, and says why.
TEST(ProllenPtyGarbage, EachRequestEndsWithinTwiceTheReplyWaitPlusOneSecond) {
    testing_support::GarbagePeer peer;
    ASSERT_TRUE(peer.ok());
    platform::SystemClock clock;
    platform::MemorySettingsStore store;
    store.writeText(QStringLiteral("test"), QStringLiteral("COM1"), peer.slavePath());
    store.writeInt(QStringLiteral("test"), QStringLiteral("DATA"), 8);
    testing_support::RecordingHost host;
    const auto port = platform::makeSystemSerialPort();
    prollen::CProllenComm comm{*port, clock, store, host};
    ASSERT_TRUE(comm.OpenPort()) << port->lastError().toStdString();
    peer.start();
    for (int request = 0; request < 2; ++request) {
        host.clear();
        Bytes out;
        const std::int64_t begin = clock.tickMs();
        EXPECT_FALSE(comm.ReadData(0x901F, 4, out));
        EXPECT_LE(clock.tickMs() - begin, 2 * 3000 + 1000);
        EXPECT_FALSE(host.lastStatus().isEmpty());
        host.clear();
        const std::int64_t blockBegin = clock.tickMs();
        comm.ReadBlock({0x1F, 0xD4, 0x01}, true, out);
        EXPECT_LE(clock.tickMs() - blockBegin, 2 * 3000 + 1000);
    }
}

}  // namespace
}  // namespace prollen_test
