#include <QStringList>
#include <climits>

#include "LinkFixture.h"
#include "ProbePort.h"
#include "quarvel/link/CommandCycle.h"
#include "tests/support/LateClock.h"
#include "tests/support/WakingHost.h"

using platform::Bytes;

namespace link_test::waits {
namespace {

const QString kTimeout = QStringLiteral("超时！");

class LinkWaits : public LinkFixture {
protected:
    LinkWaits() { EXPECT_TRUE(comm.OpenPort()); }
    // Stop is pressed at the given tick.
    void stopAt(std::int64_t tick) {
        host.stopWhen = [this, tick] { return now() >= tick; };
    }
};

TEST_F(LinkWaits, DurationsAreClampedToTheDialogRangesAndNegativesCountAsZero) {
    const struct {
        const char* key;
        int stored;
        int read;
    } cases[] = {
        {"MLYS", INT_MAX, 60000},       {"MLYS", -1, 0},          {"MLYS", 800, 800},
        {"MMDDSJ", INT_MAX, 60000},     {"MMDDSJ", INT_MIN, 0},   {"MMDDSJ", 2000, 2000},
        {"ZJYS", INT_MAX, 1000},        {"ZJYS", -10, 0},         {"ZJYS", 1000, 1000},
        {"RECEIVEDELAY", INT_MIN, 0},   {"RECEIVEDELAY", 500000, 500000},
        {"RECEIVEDELAY", 500001, 500000},
    };
    for (const auto& c : cases) {
        set(c.key, c.stored);
        EXPECT_EQ(quarvel::ReadDurationSetting(settings, c.key), c.read) << c.key << " " << c.stored;
    }
    platform::MemorySettingsStore empty;
    EXPECT_EQ(quarvel::ReadDurationSetting(empty, "ZJYS"), 10);
    EXPECT_EQ(quarvel::ReadDurationSetting(empty, "RECEIVEDELAY"), 500);
    set("MLYS", INT_MAX);
    EXPECT_EQ(quarvel::CycleSettings::read().mlys, 60000);
}

TEST_F(LinkWaits, HandEditedExtremesNoLongerHangASilentMeter) {
    const struct {
        int receiveDelay, mmddsj, zjys;
        std::int64_t atMost;
    } cases[] = {
        // Negative receive delay: no delay, the budget is the whole wait time.
        {INT_MIN, 2000, 10, 1800 + 10},
        {-100000, 2000, 10, 1800 + 10},
        // The largest wait time the dialog allows.
        {500, INT_MAX, 10, 60000 - 200 + 10},
        {500, 2000, INT_MAX, 2000 - 200 + 1000},
    };
    for (const auto& c : cases) {
        set("RECEIVEDELAY", c.receiveDelay);
        set("MMDDSJ", c.mmddsj);
        set("ZJYS", c.zjys);
        host.clear();
        const auto begin = now();
        EXPECT_TRUE(comm.ReceiveFrame().empty());
        EXPECT_LE(now() - begin, c.atMost) << c.receiveDelay << "/" << c.mmddsj << "/" << c.zjys;
        EXPECT_EQ(host.status, QStringList{kTimeout});
    }
}

// A fresh link on a fresh line for each row, since a row leaves bytes on the way.
struct Rig {
    platform::VirtualClock clock;
    platform::MemoryLine line{clock};
    platform::MemorySettingsStore settings;
    testing_support::RecordingHost host;
    RecordingSound sound{clock};
    quarvel::CCommunication comm{line.hostPort(), clock, settings, host, sound};
    quarvel::CommBinding binding{comm};
};

TEST(LinkStop, StopEndsEveryWaitOfAReceiveWithinOneStep) {
    const struct {
        const char* name;
        int receiveDelay, mmddsj, zjys;
        int sendEveryMs;  // 0: a silent meter; else a line that never falls silent
        int stopAfterMs;
    } cases[] = {
        {"receive delay", 500000, 60000, 10, 0, 7000},
        {"time-out in progress", 0, 60000, 10, 0, 30000},
        {"time-out without byte delay", 0, 60000, 0, 0, 30000},
        {"line never silent", 0, 60000, 1000, 900, 20000},
        {"silence wait", 0, 60000, 0, 199, 5000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        auto set = [&](const char* key, int value) {
            rig.settings.writeInt(quarvel::kSection, QLatin1String(key), value);
        };
        set("RECEIVEDELAY", c.receiveDelay);
        set("MMDDSJ", c.mmddsj);
        set("ZJYS", c.zjys);
        ASSERT_TRUE(rig.comm.OpenPort());
        const std::int64_t stopAt = rig.clock.tickMs() + c.stopAfterMs;
        if (c.sendEveryMs > 0) rig.line.deliverToHost(Bytes(4000, 0x55), 0, c.sendEveryMs);
        rig.host.stopWhen = [&] { return rig.clock.tickMs() >= stopAt; };
        const Bytes got = rig.comm.ReceiveFrame();
        EXPECT_GE(rig.clock.tickMs(), stopAt);
        EXPECT_LE(rig.clock.tickMs(), stopAt + 50);
        EXPECT_FALSE(rig.host.status.contains(kTimeout));
        // What arrived before the Stop is still logged and shown.
        ASSERT_EQ(rig.host.trafficLines.size(), 1u);
        EXPECT_EQ(rig.host.trafficLines.back().bytes, got);
        EXPECT_EQ(got.empty(), c.sendEveryMs == 0);
    }
}

// On a host whose Stop wakes the waits, a long wait is one sleep and a Stop
// already given ends it without sleeping; short pacing waits stay exact steps.
// Without such a host the link looks at the Stop every 50 ms.
TEST(LinkStop, LongWaitsSleepWholeOnAHostWhoseStopWakesThem) {
    platform::MemorySettingsStore settings;
    testing_support::SleepCountingClock clock;
    platform::MemoryLine line{clock};
    testing_support::WakingHost host;
    RecordingSound sound{clock};
    quarvel::CCommunication comm{line.hostPort(), clock, settings, host, sound};

    EXPECT_TRUE(comm.PauseUnlessStopped(60000));
    EXPECT_EQ(clock.tickMs(), 60000);
    EXPECT_EQ(clock.wholeWaits, 1);
    EXPECT_EQ(clock.steps, 0);
    EXPECT_TRUE(comm.PauseUnlessStopped(30));
    EXPECT_EQ(clock.wholeWaits, 1);
    EXPECT_EQ(clock.steps, 1);

    host.wake.raise();
    EXPECT_FALSE(comm.PauseUnlessStopped(60000));
    EXPECT_EQ(clock.tickMs(), 60030);

    testing_support::RecordingHost plainHost;
    quarvel::CCommunication plain{line.hostPort(), clock, settings, plainHost, sound};
    clock.steps = clock.wholeWaits = 0;
    EXPECT_TRUE(plain.PauseUnlessStopped(1000));
    EXPECT_EQ(clock.steps, 20);
    EXPECT_EQ(clock.wholeWaits, 0);
}

TEST_F(LinkWaits, TheSilenceWaitIs200MsPlusOneByteDelay) {
    // The empty read comes one byte delay after the last byte, the next one 200 ms
    // plus one byte delay later: a gap of 215 ms at ZJYS 10 keeps the reply whole.
    set("RECEIVEDELAY", 0);
    const Bytes head(kReadReply.begin(), kReadReply.begin() + 6);
    const Bytes tail(kReadReply.begin() + 6, kReadReply.end());
    reply(head, 0, 10);
    reply(tail, 50 + 215, 10);
    EXPECT_EQ(comm.ReceiveFrame(), kReadReply);
}

TEST_F(LinkWaits, AReplyCutShortByStopIsNotJudged) {
    set("RECEIVEDELAY", 0);
    reply(kReadReply, 0, 400);
    stopAt(now() + 1000);
    EXPECT_TRUE(comm.CheckReply().empty());
    EXPECT_EQ(quarvel::g_replyOk, 0);
    EXPECT_TRUE(host.status.isEmpty());
}

TEST_F(LinkWaits, TheLastByteLeavesBeforeTheLinesSwitchToReceiving) {
    ProbePort probe{line.hostPort()};
    quarvel::CCommunication probed{probe, clock, settings, host, sound};
    ASSERT_TRUE(probed.OpenPort());
    probe.journal.clear();
    ASSERT_TRUE(probed.SendFrame({0x68, 0x16}));
    probed.ReceiveFrame();
    const std::vector<std::string> expected{"dtr on", "rts on",  "write", "write",
                                            "drain",  "rts on",  "dtr on", "rts on"};
    EXPECT_EQ(probe.journal, expected);
}

TEST_F(LinkWaits, AByteWithAParityErrorIsKeptAndReported) {
    set("RECEIVEDELAY", 0);
    // The reply's seventh byte arrives with a parity error but as it was sent.
    const Bytes head(kReadReply.begin(), kReadReply.begin() + 6);
    const Bytes tail(kReadReply.begin() + 7, kReadReply.end());
    reply(head, 10, 10);
    line.deliverToHostWithParityError(kReadReply[6], now() + 70);
    reply(tail, 80, 10);
    const Bytes frame = comm.CheckReply();
    EXPECT_EQ(frame, kReadReply);
    EXPECT_EQ(host.status, QStringList{QStringLiteral("收到的数据有奇偶校验错：1 个字节")});
    EXPECT_EQ(host.traces, QStringList{QStringLiteral("Parity error in 1 received bytes")});

    // A rejected reply names the parity error with its reason.
    host.clear();
    Bytes bad = kReadReply;
    bad[12] ^= 0x01;
    reply(Bytes(bad.begin(), bad.begin() + 12), 10, 10);
    line.deliverToHostWithParityError(bad[12], now() + 130);
    reply(Bytes(bad.begin() + 13, bad.end()), 140, 10);
    EXPECT_TRUE(comm.CheckReply().empty());
    EXPECT_EQ(host.lastStatus(),
              QStringLiteral("校验和错误（收到的数据有奇偶校验错：1 个字节）"));
}

TEST_F(LinkWaits, OneAndAHalfStopBitsSetAsTwoSaysSoInTheStatusPane) {
    line.setOneAndHalfStopUnsupported(true);
    set("STOP", 15);
    host.clear();
    ASSERT_TRUE(comm.OpenPort());
    EXPECT_EQ(line.lineSettings().stopBits, platform::StopBits::Two);
    EXPECT_EQ(host.status, QStringList{QStringLiteral("1.5 位停止位不受支持，已按 2 位设置")});
    host.clear();
    set("STOP", 20);
    ASSERT_TRUE(comm.OpenPort());
    EXPECT_TRUE(host.status.isEmpty());
}

// A request of 16 bytes: read D41F from the wildcard address, FE FE in front.
const Bytes kRequest{0xFE, 0xFE, 0x68, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA,
                     0xAA, 0x68, 0x01, 0x02, 0x52, 0x07, 0x28, 0x16};

TEST(LinkStop, StopEndsASendBetweenTwoBytesAndNothingFollows) {
    const struct {
        const char* name;
        int zjys;
        int stopAfterMs;      // from the start of the pass; -1: before it
        std::size_t written;  // bytes on the line
        bool whole;           // the frame went out whole (Stop in the last pause)
    } cases[] = {
        {"before the request", 1000, -1, 0, false},
        {"between bytes at ZJYS 1000", 1000, 3500, 4, false},
        {"between bytes at the default ZJYS", 10, 55, 6, false},
        {"in the pause after the last byte", 1000, 15500, 16, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.settings.writeInt(quarvel::kSection, QStringLiteral("ZJYS"), c.zjys);
        ASSERT_TRUE(rig.comm.OpenPort());
        const std::int64_t begin = rig.clock.tickMs();
        const std::int64_t stopAt = begin + std::max(c.stopAfterMs, 0);
        rig.host.stopWhen = [&] { return rig.clock.tickMs() >= stopAt; };
        int replies = 0;
        // Two items, as a screen runs them: nothing of the second goes out.
        for (int item = 0; item < 2 && (item == 0 || !quarvel::StopRequested()); ++item)
            quarvel::RunCommandCycle(
                kRequest, QStringLiteral("正在抄读"),
                [&] {
                    ++replies;
                    rig.comm.CheckReply();
                },
                1, 1, 800);
        EXPECT_LE(rig.clock.tickMs(), stopAt + 50);
        EXPECT_EQ(rig.line.hostWritten(), Bytes(kRequest.begin(), kRequest.begin() + c.written));
        if (c.whole) {
            // A whole frame is a sent frame; its receive ends at once, unjudged.
            ASSERT_EQ(rig.host.trafficLines.size(), 2u);
            EXPECT_EQ(rig.host.trafficLines[0].bytes, kRequest);
            EXPECT_TRUE(rig.host.cutLines.empty());
            EXPECT_EQ(replies, 1);
            continue;
        }
        // Cut short: recorded as such, never as sent, not in the log, no reply read.
        EXPECT_TRUE(rig.host.trafficLines.empty());
        EXPECT_TRUE(rig.comm.TrafficLog().isEmpty());
        EXPECT_EQ(replies, 0);
        if (c.written == 0) {
            EXPECT_TRUE(rig.host.cutLines.empty());
            continue;
        }
        ASSERT_EQ(rig.host.cutLines.size(), 1u);
        EXPECT_EQ(rig.host.cutLines[0].written, rig.line.hostWritten());
        EXPECT_EQ(rig.host.cutLines[0].frameSize, kRequest.size());
        EXPECT_TRUE(rig.line.rts());  // the lines are back to their level after a send
    }
}

TEST(LinkPacing, LateWakeUpsDoNotAddUpOverAFrame) {
    testing_support::LateClock clock(3);
    platform::MemoryLine line{clock};
    platform::MemorySettingsStore settings;
    testing_support::RecordingHost host;
    RecordingSound sound{clock};
    quarvel::CCommunication comm{line.hostPort(), clock, settings, host, sound};
    settings.writeInt(quarvel::kSection, QStringLiteral("RECEIVEDELAY"), 0);
    ASSERT_TRUE(comm.OpenPort());

    // Sending: byte n leaves at start + n x 10 ms, never later by more than one wake-up.
    const std::int64_t start = clock.tickMs();
    ASSERT_TRUE(comm.SendFrame(kRequest));
    std::vector<std::int64_t> sent, read;
    for (const auto& e : line.history()) (e.toHost ? read : sent).push_back(e.tickMs - start);
    ASSERT_EQ(sent.size(), kRequest.size());
    for (std::size_t n = 0; n < sent.size(); ++n) {
        EXPECT_GE(sent[n], static_cast<std::int64_t>(n) * 10) << n;
        EXPECT_LE(sent[n], static_cast<std::int64_t>(n) * 10 + 3) << n;
    }
    EXPECT_LE(clock.tickMs() - start, 16 * 10 + 3);

    // Receiving a reply that is all there: one read each 10 ms from the first.
    line.clearHistory();
    line.deliverToHost(kReadReply, clock.tickMs());
    EXPECT_EQ(comm.ReceiveFrame(), kReadReply);
    for (const auto& e : line.history()) read.push_back(e.tickMs);
    ASSERT_EQ(read.size(), kReadReply.size());
    for (std::size_t n = 0; n < read.size(); ++n)
        EXPECT_LE(read[n] - read[0], static_cast<std::int64_t>(n) * 10 + 3) << n;
}

TEST(LinkReceive, ALineThatNeverFallsSilentEndsByLengthOrByTime) {
    const std::int64_t timeoutBudget = 2000 - 200;  // defaults: MMDDSJ - 200 ms
    const struct {
        const char* name;
        Bytes stream;
        int spacingMs;
        QString status;
    } cases[] = {
        {"noise", Bytes(5000, 0x55), 1,
         QStringLiteral("接收不正确！已收到 284 字节，线路仍未停顿")},
        {"an endless FE preamble", Bytes(5000, 0xFE), 1,
         QStringLiteral("接收不正确！已收到 284 字节，线路仍未停顿")},
        {"a frame, then more", [] {
             Bytes b = kReadReply;
             b.resize(5000, 0x00);
             return b;
         }(),
         2, QStringLiteral("接收不正确！已收到 284 字节，线路仍未停顿")},
        {"a slow talker, never 200 ms apart", Bytes(100, 0x55), 150,
         QStringLiteral("接收不正确！3600 ms 后线路仍未停顿")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        ASSERT_TRUE(rig.comm.OpenPort());
        rig.line.deliverToHost(c.stream, rig.clock.tickMs() + 100, c.spacingMs);
        quarvel::g_alarmBeep = 1;
        const std::int64_t begin = rig.clock.tickMs();
        EXPECT_TRUE(rig.comm.CheckReply().empty());
        quarvel::g_alarmBeep = 0;
        std::int64_t tuneMs = 0;  // the tune takes its time on the clock too
        for (const auto& tone : rig.sound.tones) tuneMs += tone.second;
        EXPECT_LE(rig.clock.tickMs() - begin - tuneMs, 2 * timeoutBudget + 1000);
        EXPECT_EQ(quarvel::g_replyOk, 0);
        EXPECT_TRUE(rig.comm.ReceiveCut());
        EXPECT_EQ(rig.host.status, QStringList{c.status});
        // Tune 2, as for any bad reply.
        ASSERT_FALSE(rig.sound.tones.empty());
        EXPECT_EQ(rig.sound.tones.front().first, 768);
        EXPECT_EQ(rig.sound.tones.at(1).first, 1536);
        ASSERT_EQ(rig.host.trafficLines.size(), 1u);
        EXPECT_LE(rig.host.trafficLines[0].bytes.size(), 284u);
    }
}

TEST_F(LinkWaits, APortThatCannotSendEndsThePassNamingTheDevice) {
    line.setDrainStalls(true);
    host.clear();
    const std::int64_t begin = now();
    EXPECT_FALSE(comm.SendFrame(kRequest));
    // 16 bytes at 1200 bit/s, 8E1, paced by 10 ms: 160 ms, then 147 ms + 500 ms margin.
    EXPECT_LE(now() - begin, 160 + 147 + 500 + 10);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_TRUE(host.messages[0].contains(line.openedDevice())) << host.messages[0].toStdString();
    EXPECT_TRUE(host.passEnded);
    EXPECT_TRUE(host.trafficLines.empty());
    ASSERT_EQ(host.cutLines.size(), 1u);
    EXPECT_TRUE(comm.TrafficLog().isEmpty());

    // A Stop during such a drain ends it within one step, without a message.
    host.clear();
    host.passEnded = false;
    stopAt(now() + 160 + 100);
    const std::int64_t stopTick = now() + 160 + 100;
    EXPECT_FALSE(comm.SendFrame(kRequest));
    EXPECT_LE(now(), stopTick + 50);
    EXPECT_TRUE(host.messages.isEmpty());
    EXPECT_FALSE(host.passEnded);
}

}  // namespace
}  // namespace link_test::waits
