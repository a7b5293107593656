// The link against the simulated meter on a real pseudo-terminal, in real time.
#include <gtest/gtest.h>

#include <QStringList>
#include <memory>

#include "LinkFixture.h"
#include "common/platform/SerialPort.h"
#include "quarvel/link/CommandCycle.h"
#include "sim/MeterSim.h"
#include "sim/PtyMeterServer.h"
#include "tests/support/GarbagePeer.h"

using platform::Bytes;

namespace link_test::pty {
namespace {

// Read 9010 from meter 000000001234 with the default preamble.
const Bytes kRead9010{0xFE, 0xFE, 0xFE, 0xFE, 0x68, 0x34, 0x12, 0x00, 0x00,
                      0x00, 0x00, 0x68, 0x01, 0x02, 0x43, 0xC3, 0x1F, 0x16};
const QString kRead = QStringLiteral("读数据正确返回------校验和正确");

class PtyLink : public ::testing::Test {
protected:
    PtyLink() {
        quarvel::g_replyOk = 0;
        meter.setAddress(QStringLiteral("000000001234"));
        QString slave, error;
        started = server.start(&slave, &error);
        EXPECT_TRUE(started) << error.toStdString();
        settings.writeInt(quarvel::kSection, QStringLiteral("COMPORT"), 1);
        settings.writeText(quarvel::kSection, QStringLiteral("COM1"), slave);
        // Short waits keep the test quick; the rules are the same.
        set("RECEIVEDELAY", 100);
        set("MMDDSJ", 700);
    }
    ~PtyLink() override { server.stop(); }

    void set(const char* key, int value) {
        settings.writeInt(quarvel::kSection, QString::fromLatin1(key), value);
    }
    // One item through the cycle with the standard outcome as its reply handler.
    void runItem(int successCount = 1, int failureCount = 1) {
        quarvel::RunCommandCycle(
            kRead9010, QStringLiteral("正在抄读"),
            [this] {
                const Bytes frame = comm.CheckReply();
                if (!frame.empty()) quarvel::ShowStandardOutcome(frame);
            },
            successCount, failureCount, 0);
    }

    platform::SystemClock clock;
    sim::MeterSim meter{clock};
    sim::PtyMeterServer server{meter, clock};
    bool started = false;
    platform::MemorySettingsStore settings;
    testing_support::RecordingHost host;
    platform::SilentSound sound{clock};
    std::unique_ptr<platform::SerialPort> port = platform::makeSystemSerialPort();
    quarvel::CCommunication comm{*port, clock, settings, host, sound};
    quarvel::CommBinding binding{comm};
};

TEST_F(PtyLink, ReadsThroughTheCycleWithAndWithoutByteDelay) {
    ASSERT_TRUE(started);
    for (const int zjys : {10, 0}) {
        SCOPED_TRACE(zjys);
        set("ZJYS", zjys);
        host.clear();
        runItem(2, 1);
        EXPECT_EQ(host.status, (QStringList{QStringLiteral("正在抄读"), kRead,
                                            QStringLiteral("正在抄读"), kRead}));
        EXPECT_EQ(quarvel::g_replyOk, 1);
        ASSERT_EQ(host.trafficLines.size(), 4u);
        EXPECT_EQ(host.trafficLines[0].bytes, kRead9010);
        // FE FE 68 34 12 00 00 00 00 68 81 06 43 C3 + the 9010 data + CS 16.
        const Bytes& reply = host.trafficLines[1].bytes;
        ASSERT_EQ(reply.size(), 20u);
        EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 14),
                  (Bytes{0xFE, 0xFE, 0x68, 0x34, 0x12, 0x00, 0x00, 0x00, 0x00, 0x68, 0x81, 0x06,
                         0x43, 0xC3}));
    }
    EXPECT_EQ(meter.requests().size(), 4u);
}

TEST_F(PtyLink, SilentMeterTimesOutNoEarlierThanTheWaitTimeMinus200) {
    ASSERT_TRUE(started);
    sim::Fault silent;
    silent.silent = true;
    meter.setItemFault(0x9010, silent);
    ASSERT_TRUE(comm.SendFrame(kRead9010));
    const auto begin = clock.tickMs();
    EXPECT_TRUE(comm.CheckReply().empty());
    EXPECT_GT(clock.tickMs() - begin, 700 - 200);
    EXPECT_EQ(host.status, QStringList{QStringLiteral("超时！")});
}

TEST_F(PtyLink, ShortGapKeepsTheReplyLongGapCutsItAndBadChecksumIsReported) {
    ASSERT_TRUE(started);
    set("ZJYS", 0);
    set("RECEIVEDELAY", 0);
    // The reply comes as two bursts: 12 bytes, then the rest after the pause.
    // The margins around the 200 ms silence are wide so a busy machine keeps them.
    const struct {
        int pauseMs;
        bool badChecksum;
        QString status;
    } cases[] = {{100, false, kRead},
                 {450, false, QStringLiteral("接收不正确！请试试增加字节延时")},
                 {0, true, QStringLiteral("校验和错误")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pauseMs);
        sim::Fault fault;
        fault.pauseAfterBytes = 12;
        fault.pauseMs = c.pauseMs;
        fault.badChecksum = c.badChecksum;
        meter.setNextFault(fault);
        host.clear();
        runItem();
        EXPECT_EQ(host.status.value(1), c.status);
        clock.sleepMs(c.pauseMs);  // the cut-off rest arrives and the next send purges it
    }
}

// A peer that sends garbage for ever, at the default settings: each request ends
// within twice the time-out budget (MMDDSJ - 200 ms from the start of the
// receive) plus one second, with the reply error text, and the pass goes on.
TEST(PtyGarbage, EachRequestEndsWithinTwiceTheTimeoutBudgetPlusOneSecond) {
    platform::SystemClock clock;
    platform::MemorySettingsStore settings;
    settings.writeInt(quarvel::kSection, QStringLiteral("COMPORT"), 1);
    testing_support::RecordingHost host;
    platform::SilentSound sound{clock};
    const auto port = platform::makeSystemSerialPort();
    quarvel::CCommunication comm{*port, clock, settings, host, sound};
    quarvel::CommBinding binding{comm};
    const std::int64_t budgetMs = 2000 - 200;
    const struct {
        int burst, everyMs, requests;
    } talkers[] = {
        {4, 2, 2},    // fast: ends by the longest frame's length, and the pass goes on
        {1, 150, 1},  // slow, but never 200 ms of silence: ends by time
    };
    for (const auto& t : talkers) {
        SCOPED_TRACE(t.everyMs);
        testing_support::GarbagePeer peer;
        ASSERT_TRUE(peer.ok());
        settings.writeText(quarvel::kSection, QStringLiteral("COM1"), peer.slavePath());
        ASSERT_TRUE(comm.OpenPort()) << port->lastError().toStdString();
        peer.start(t.burst, t.everyMs);
        for (int request = 0; request < t.requests; ++request) {
            host.clear();
            quarvel::g_replyOk = 0;
            const std::int64_t begin = clock.tickMs();
            quarvel::RunCommandCycle(
                kRead9010, QStringLiteral("正在抄读"), [&] { comm.CheckReply(); }, 1, 1, 0);
            EXPECT_LE(clock.tickMs() - begin, 2 * budgetMs + 1000);
            EXPECT_EQ(quarvel::g_replyOk, 0);
            EXPECT_TRUE(host.lastStatus().startsWith(QStringLiteral("接收不正确！")))
                << host.lastStatus().toStdString();
        }
        comm.port().close();
    }
}

}  // namespace
}  // namespace link_test::pty
