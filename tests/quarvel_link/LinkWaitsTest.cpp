#include <QStringList>
#include <climits>

#include "LinkFixture.h"
#include "ProbePort.h"
#include "quarvel/link/CommandCycle.h"

using platform::Bytes;

namespace link_test {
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

}  // namespace
}  // namespace link_test
