#include <QStringList>

#include "LinkFixture.h"

using platform::Bytes;

namespace link_test::timing {
namespace {

const QString kTimeout = QStringLiteral("超时！");

class LinkTiming : public LinkFixture {
protected:
    LinkTiming() { EXPECT_TRUE(comm.OpenPort()); }
};

TEST_F(LinkTiming, SilentMeterTimesOutAtWaitTimeMinus200WithinOneByteDelay) {
    const struct {
        int mmddsj, receiveDelay, zjys;
    } cases[] = {{2000, 500, 10}, {3000, 0, 25}, {2000, 500, 0}, {1000, 300, 7}};
    for (const auto& c : cases) {
        set("MMDDSJ", c.mmddsj);
        set("RECEIVEDELAY", c.receiveDelay);
        set("ZJYS", c.zjys);
        host.clear();
        const auto begin = now();
        EXPECT_TRUE(comm.ReceiveFrame().empty());
        const auto elapsed = now() - begin;
        EXPECT_GT(elapsed, c.mmddsj - 200) << c.mmddsj << "/" << c.receiveDelay << "/" << c.zjys;
        EXPECT_LE(elapsed, c.mmddsj - 200 + std::max(c.zjys, 1)) << c.zjys;
        EXPECT_EQ(host.status, QStringList{kTimeout});
    }
}

TEST_F(LinkTiming, BudgetOfZeroOrLessStillEndsTheWait) {
    for (const int mmddsj : {700, 500, 0, -5000}) {
        set("MMDDSJ", mmddsj);
        for (const int zjys : {10, 0}) {
            set("ZJYS", zjys);
            host.clear();
            const auto begin = now();
            EXPECT_TRUE(comm.ReceiveFrame().empty());
            EXPECT_LE(now() - begin, 500 + std::max(zjys, 1)) << mmddsj << "/" << zjys;
            EXPECT_EQ(host.status, QStringList{kTimeout});
        }
    }
    // A reply already under way when the receive delay ends is still collected.
    set("MMDDSJ", 500);
    reply(kReadReply, 400, 10);
    EXPECT_EQ(comm.ReceiveFrame(), kReadReply);
}

TEST_F(LinkTiming, GapUnder200MsKeepsTheReplyWholeAndLongerGapSplitsIt) {
    const Bytes head(kReadReply.begin(), kReadReply.begin() + 6);
    const Bytes tail(kReadReply.begin() + 6, kReadReply.end());
    // The meter sends at the pace the link reads (one byte per byte delay).
    for (const int zjys : {10, 0}) {
        set("ZJYS", zjys);
        const int lastHeadByte = 600 + 5 * zjys;
        reply(head, 600, zjys);
        reply(tail, lastHeadByte + 150, zjys);
        EXPECT_EQ(comm.ReceiveFrame(), kReadReply) << zjys;

        reply(head, 600, zjys);
        reply(tail, lastHeadByte + 250, zjys);
        EXPECT_EQ(comm.ReceiveFrame(), head) << zjys;
        // The rest is thrown away by the next send's purge, not taken as a reply.
        clock.sleepMs(1000);
        ASSERT_TRUE(comm.SendFrame({0x68}));
        EXPECT_TRUE(comm.ReceiveFrame().empty());
    }
}

TEST_F(LinkTiming, BytesKeepComingPastTheBudgetAndTheReplyIsReadToItsEnd) {
    set("MMDDSJ", 800);  // budget 100 ms
    // Read to its end, well past the budget (though not past twice the time-out).
    reply(kReadReply, 550, 50);
    const auto begin = now();
    EXPECT_EQ(comm.ReceiveFrame(), kReadReply);
    EXPECT_GE(now() - begin, 550 + 50 * static_cast<int>(kReadReply.size() - 1) + 200);
    EXPECT_TRUE(host.status.isEmpty());
}

TEST_F(LinkTiming, ALineThatNeverFallsSilentStillEndsTheReply) {
    reply(Bytes(5000, 0x55), 500, 10);
    // One byte more than the longest frame with a 16-byte preamble (16 + 12 + 255).
    EXPECT_EQ(comm.ReceiveFrame().size(), 284u);
}

TEST_F(LinkTiming, SendingPacesEveryByteWithTheByteDelayReadAtEachSend) {
    const Bytes frame{0xFE, 0xFE, 0x68, 0xAA, 0xAA, 0xAA, 0xAA,
                      0xAA, 0xAA, 0x68, 0x01, 0x00, 0x7E, 0x16};
    for (const int zjys : {10, 25}) {
        set("ZJYS", zjys);
        line.clearHistory();
        const auto begin = now();
        ASSERT_TRUE(comm.SendFrame(frame));
        EXPECT_GE(now() - begin, 14 * zjys);
        EXPECT_EQ(line.hostWritten(), frame);
        const auto history = line.history();
        for (std::size_t i = 1; i < history.size(); ++i)
            EXPECT_EQ(history[i].tickMs - history[i - 1].tickMs, zjys);
    }
}

}  // namespace
}  // namespace link_test::timing
