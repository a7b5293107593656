/*
 * Exercises quarvel::RunCommandCycle and the reply check against a simulated meter at address
 * 000000001234. The meter is attached to the fixture's in-memory line and virtual clock, so every
 * wait and pause is exact. handler() plays the screen's reply handler: it calls CheckReply, shows
 * the standard outcome for any frame, counts its calls and stamps when it ended, which lets tests
 * measure the pause after it. The cycle repeats the request until a success or failure quota is
 * met, then pauses for mlys milliseconds unless Stop cuts it short.
 */
#include <QStringList>

#include "LinkFixture.h"
#include "quarvel/link/CommandCycle.h"
#include "sim/MeterSim.h"

using platform::Bytes;

namespace link_test {
namespace {

// Read 9010 from meter 000000001234 with the default preamble.
const Bytes kRead9010{0xFE, 0xFE, 0xFE, 0xFE, 0x68, 0x34, 0x12, 0x00, 0x00,
                      0x00, 0x00, 0x68, 0x01, 0x02, 0x43, 0xC3, 0x1F, 0x16};
const QString kStatus = QStringLiteral("正在抄读正向有功总");
const QString kTimeout = QStringLiteral("超时！");
const QString kRead = QStringLiteral("读数据正确返回------校验和正确");

class CommandCycle : public LinkFixture {
protected:
    CommandCycle() {
        meter.setAddress(QStringLiteral("000000001234"));
        line.attach(&meter);
    }
    // The meter member is destroyed before the base class's line, so detaching here keeps the line
    // from calling into a destroyed meter.
    ~CommandCycle() override { line.attach(nullptr); }

    // The screen's reply handler: check, standard outcome, and note when it ended.
    std::function<void()> handler() {
        return [this] {
            const Bytes frame = comm.CheckReply();
            if (!frame.empty()) quarvel::ShowStandardOutcome(frame);
            ++handled;
            handlerEnd = now();
        };
    }
    void silence() {
        sim::Fault fault;
        fault.silent = true;
        meter.setItemFault(0x9010, fault);
    }
    // Every send writes the same kRead9010 bytes, so the written byte count divided by its size
    // gives the number of sends.
    int sends() { return static_cast<int>(line.hostWritten().size() / kRead9010.size()); }

    sim::MeterSim meter{clock};
    int handled = 0;
    std::int64_t handlerEnd = 0;
};

TEST_F(CommandCycle, DefaultsSendEachItemOnceAndPauseMlysAfterItWhetherAnsweredOrNot) {
    for (const bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "silent meter" : "answering meter");
        if (silent) silence();
        line.clearHistory();
        handled = 0;
        // These are read from an empty settings store, so they are the defaults: mlys is 800, and
        // the quotas end each item after one attempt whether the meter answers or stays silent.
        const auto s = quarvel::CycleSettings::read();
        EXPECT_EQ(s.mlys, 800);
        for (int item = 0; item < 3; ++item) {
            quarvel::RunCommandCycle(kRead9010, kStatus, handler(), s.successCount, s.failureCount,
                                     s.mlys);
            // The pause starts when the handler returns and lasts exactly mlys on the virtual
            // clock.
            EXPECT_EQ(now() - handlerEnd, 800);
        }
        EXPECT_EQ(sends(), 3);
        EXPECT_EQ(handled, 3);
        // In the silent pass this must read 0, even though the answered pass left it at 1.
        EXPECT_EQ(quarvel::g_replyOk, silent ? 0 : 1);
    }
}

TEST_F(CommandCycle, QuotasEndTheItemOnTheirCountAndBelowOneCountAsOne) {
    const struct {
        int success, failure;
        bool silent;
        int handled;
    } cases[] = {{2, 5, false, 2}, {2, 5, true, 5}, {0, -4, false, 1},
                 {-1, 0, true, 1}, {3, 1, true, 1}, {1, 3, false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.success << "/" << c.failure << " silent " << c.silent);
        meter.clearFaults();
        if (c.silent) silence();
        host.clear();
        handled = 0;
        line.clearHistory();
        // mlys is 0, so no pause follows. {2,5} stops after two answers or five silences. {0,-4}
        // and {-1,0} send once, because quotas below one count as one. {3,1} silent ends at one
        // failure, and {1,3} answered ends at one success.
        quarvel::RunCommandCycle(kRead9010, kStatus, handler(), c.success, c.failure, 0);
        EXPECT_EQ(handled, c.handled);
        EXPECT_EQ(sends(), c.handled);
        QStringList expected;
        // Each attempt posts the item's status and then its outcome, in that order.
        for (int i = 0; i < c.handled; ++i) expected << kStatus << (c.silent ? kTimeout : kRead);
        EXPECT_EQ(host.status, expected);
    }
}

TEST_F(CommandCycle, ErrorRepliesCountAsSuccesses) {
    sim::Fault fault;
    fault.errorStatus = 0x02;
    meter.setItemFault(0x9010, fault);
    // An error reply still passes the check, so the success quota of 2 ends the item after two
    // attempts.
    quarvel::RunCommandCycle(kRead9010, kStatus, handler(), 2, 5, 0);
    EXPECT_EQ(handled, 2);
    EXPECT_EQ(host.lastStatus(),
              QStringLiteral("有错误信息返回------校验和正确    错误信息为：数据标识错"));
}

TEST_F(CommandCycle, FailedSendEndsTheItemAtOnceWithOneErrorBoxPerItem) {
    line.setOpenFails(true);
    for (int item = 0; item < 3; ++item) {
        const auto begin = now();
        // With the port refusing to open, the item ends without calling the handler and without
        // the 800 ms pause.
        quarvel::RunCommandCycle(kRead9010, kStatus, handler(), 1, 5, 800);
        EXPECT_EQ(now() - begin, 10);  // only the pause after the failed open
    }
    EXPECT_EQ(handled, 0);
    EXPECT_TRUE(host.status.isEmpty());
    // Each box gives the port's own reason for the failed open (the fake port's words).
    ASSERT_EQ(host.messages.size(), 3);
    for (const QString& message : host.messages)
        EXPECT_TRUE(message.startsWith(QStringLiteral("cannot open "))) << message.toStdString();
}

TEST_F(CommandCycle, NoPreambleAndTwoTrailersGoOnTheWireAndTheMeterStillAnswers) {
    set("COUNTFE", 0);
    set("COUNT16", 2);
    const auto s = quarvel::CycleSettings::read();
    const Bytes frame = quarvel::BuildRequest(
        quarvel::BuildAddressHeader(QStringLiteral("000000001234")), 0x01, {0x10, 0x90}, s);
    quarvel::RunCommandCycle(frame, kStatus, handler(), s.successCount, s.failureCount, s.mlys);
    // No FE preamble is sent, and two extra 0x16 follow the frame's own closing 0x16.
    EXPECT_EQ(line.hostWritten(), (Bytes{0x68, 0x34, 0x12, 0x00, 0x00, 0x00, 0x00, 0x68, 0x01, 0x02,
                                         0x43, 0xC3, 0x1F, 0x16, 0x16, 0x16}));
    EXPECT_EQ(quarvel::g_replyOk, 1);
    EXPECT_EQ(host.lastStatus(), kRead);
}

TEST_F(CommandCycle, StopEndsTheItemAfterTheCurrentRequestWithoutThePause) {
    silence();
    // Stop once the request is out: its reply handling runs (and ends at once).
    host.stopWhen = [this] { return line.hostWritten().size() >= kRead9010.size(); };
    quarvel::RunCommandCycle(kRead9010, kStatus, handler(), 1, 5, 800);
    EXPECT_EQ(handled, 1);
    // No pause follows a stop: the clock is still where the handler left it.
    EXPECT_EQ(now(), handlerEnd);
    // The stop request stays set after the cycle returns.
    EXPECT_TRUE(quarvel::StopRequested());
}

TEST_F(CommandCycle, StopDuringALongPauseEndsItSoon) {
    const std::int64_t stopAt = now() + 5000;
    host.stopWhen = [&] { return now() >= stopAt; };
    // One attempt is followed by a 60 s pause, and Stop must end that pause within 50 ms of
    // stopAt.
    quarvel::RunCommandCycle(kRead9010, kStatus, handler(), 1, 1, 60000);
    EXPECT_EQ(handled, 1);
    EXPECT_GE(now(), stopAt);
    EXPECT_LE(now(), stopAt + 50);
}

TEST_F(CommandCycle, ReplyCheckTableAgainstTheMisbehavingMeter) {
    const QString kShort = QStringLiteral("接收不正确！请试试增加字节延时");
    const QString kBadSum = QStringLiteral("校验和错误");
    struct Row {
        const char* name;
        sim::Fault fault;
        QStringList status;
        int replyOk;
    };
    // Builds a Fault from its defaults with one change applied.
    auto fault = [](auto change) {
        sim::Fault f;
        change(f);
        return f;
    };
    // Cutting the reply to 5 bytes gives no status at all, while 14 bytes gives the short-reply
    // text. A trailing extra byte fails as a bad sum. Noise holding a 0x68 with no partner seven
    // bytes on is skipped. A 150 ms gap inside the reply is tolerated but 250 ms is not. A reply
    // 1700 ms late is caught, while 1900 ms is a time-out.
    const Row rows[] = {
        {"silent", fault([](sim::Fault& f) { f.silent = true; }), {kTimeout}, 0},
        {"preamble only", fault([](sim::Fault& f) { f.truncateTo = 5; }), {}, 0},
        {"truncated", fault([](sim::Fault& f) { f.truncateTo = 14; }), {kShort}, 0},
        {"bad checksum", fault([](sim::Fault& f) { f.badChecksum = true; }), {kBadSum}, 0},
        {"extra byte", fault([](sim::Fault& f) { f.extraByteAfter = true; }), {kBadSum}, 0},
        {"noise before",
         fault([](sim::Fault& f) {
             f.noiseBefore = {0x68, 0x00, 0x16};
         }),
         {kRead},
         1},
        {"pause 150",
         fault([](sim::Fault& f) {
             f.pauseAfterBytes = 12;
             f.pauseMs = 150;
         }),
         {kRead},
         1},
        {"pause 250",
         fault([](sim::Fault& f) {
             f.pauseAfterBytes = 12;
             f.pauseMs = 250;
         }),
         {kShort},
         0},
        {"late within wait", fault([](sim::Fault& f) { f.delayMs = 1700; }), {kRead}, 1},
        {"late past wait", fault([](sim::Fault& f) { f.delayMs = 1900; }), {kTimeout}, 0},
        {"error reply",
         fault([](sim::Fault& f) { f.errorStatus = 0x01; }),
         {QStringLiteral("有错误信息返回------校验和正确    错误信息为：非法数据")},
         1},
    };
    // The meter answers after the receive delay, at the pace the link reads, so a
    // pause in the reply is a gap the link sees.
    meter.setReplyTiming(600, 10);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        host.clear();
        clock.sleepMs(1000);  // what a split or late reply left arrives before the purge
        quarvel::g_replyOk = 0;
        meter.setNextFault(row.fault);
        // Calls SendFrame and CheckReply directly, outside the cycle, so each row sees exactly one
        // exchange.
        ASSERT_TRUE(comm.SendFrame(kRead9010));
        const Bytes frame = comm.CheckReply();
        if (!frame.empty()) quarvel::ShowStandardOutcome(frame);
        EXPECT_EQ(host.status, row.status);
        EXPECT_EQ(quarvel::g_replyOk, row.replyOk);
    }
}

TEST_F(LinkFixture, ConfirmationPromptsAskTheHostAndReturnItsAnswer) {
    // The answers are used in order, one per prompt.
    host.answers = {true, false, true};
    EXPECT_TRUE(quarvel::ConfirmWriteData());
    EXPECT_FALSE(quarvel::ConfirmBroadcastClock());
    EXPECT_TRUE(quarvel::ConfirmEnergyClear());
    EXPECT_EQ(host.confirmations,
              (QStringList{QStringLiteral("现在准备写数据，确定吗？"),
                           QStringLiteral("现在准备广播校时，所有电表时钟均可能改变！！"),
                           QStringLiteral("将要清除电量数据，确定吗？")}));
}

}  // namespace
}  // namespace link_test
