/*
 * Tests the 645 clock-comparison screen, which sends a chosen number of time reads to the
 * simulated meter and shows in 差值平均 the mean difference between meter time and PC time. The
 * fixture drives the screen through a ScreenDriver. A test shifts the meter clock with meterAhead,
 * then run fills 抄读次数, presses 开  始 and returns the average text. Faults and request hooks on the
 * simulated meter make reads fail, and the static Difference is checked against hand-built
 * replies.
 */
#include "CompareTime.h"
#include "SettingsFixture.h"

namespace anhui_settings_test {
namespace {

using anhui_test::ScreenDriver;

// The whole read request, with its four leading FE bytes, that the fixture's address 000000000001
// is expected to produce; each of several reads writes one copy of it.
const Bytes kReadTime = H("FE FE FE FE 68 01 00 00 00 00 00 68 01 02 44 F3 0B 16");

// The constructor gives the screen the address 000000000001 so that the written requests can be
// compared with kReadTime.
class CompareTimeTest : public anhui_test::AnHuiFixture {
protected:
    CompareTimeTest() {
        setInt("MLYS", 0);
        ui.text(QStringLiteral("表地址")) = QStringLiteral("000000000001");
    }

    // The shift is applied to the meter's current time, so successive calls add up: +2 followed by
    // −7 leaves the meter 5 s behind the PC.
    void meterAhead(int seconds) {
        const QDateTime shifted = meter.meterTime().addSecs(seconds);
        meter.setMeterTime(shifted.date(), shifted.time());
    }
    // Each call overwrites the read count and presses start again, so one test can run several
    // comparisons in a row.
    QString run(const QString& reads) {
        ui.text(QStringLiteral("抄读次数")) = reads;
        ui.press(QStringLiteral("开  始"));
        return ui.text(QStringLiteral("差值平均"));
    }
    // Counts every request the meter has received since the test began or since the last
    // clearRequests.
    int requestsSent() const { return static_cast<int>(meter.requests().size()); }

    quarvel::CCompareTime screen;
    // Declared after screen because members are built in declaration order and the driver binds to
    // an already constructed screen.
    ScreenDriver ui{screen};
};

TEST_F(CompareTimeTest, StartsWithItsInitialValues) {
    // A separate screen is used because the fixture's constructor has already changed the address
    // on its own one.
    quarvel::CCompareTime fresh;
    ScreenDriver freshUi(fresh);
    anhui_test::ExpectAddressableControls(fresh);
    EXPECT_EQ(fresh.title(), QStringLiteral("  645协议与计算机比较时钟"));
    EXPECT_EQ(freshUi.text(QStringLiteral("表地址")), "000000000000");
    EXPECT_EQ(freshUi.text(QStringLiteral("抄读次数")), "1");
}

TEST_F(CompareTimeTest, AveragesTheDifferenceOfEveryRead) {
    meterAhead(2);
    EXPECT_EQ(run(QStringLiteral("5")), "2.000000");
    EXPECT_EQ(requestsSent(), 5);
    const Bytes written = takeWritten();
    // Five reads at 18 bytes each; only the first copy is compared byte for byte.
    ASSERT_EQ(written.size(), 5 * kReadTime.size());
    EXPECT_EQ(Bytes(written.begin(), written.begin() + 18), kReadTime);
    meterAhead(-7);
    EXPECT_EQ(run(QStringLiteral("2")), "-5.000000");
}

// Two good reads, then the meter falls silent: three failures end the run and the
// average is over the two reads that gave a time.
TEST_F(CompareTimeTest, AveragesOverTheGoodReadsOnly) {
    meterAhead(3);
    int heard = 0;
    // The hook captures the local counter by reference; from the third request on, each reply is
    // silenced.
    meter.setRequestHook([&heard](sim::MeterSim& m) {
        if (++heard > 2) m.setNextFault(sim::Fault{.silent = true});
    });
    EXPECT_EQ(run(QStringLiteral("5")), "3.000000");
    // Two good requests plus three silent ones make five, which shows that three failures end the
    // run before all five reads are done.
    EXPECT_EQ(heard, 5);
    // Removed because the hook still refers to the local counter, which goes away when the test
    // ends.
    meter.setRequestHook({});
}

TEST_F(CompareTimeTest, NoGoodReadShowsNoAverage) {
    meter.setItemFault(0xC011, sim::Fault{.silent = true});
    EXPECT_EQ(run(QStringLiteral("4")), "");
    // Four reads were asked for, but three failures stop the run after three requests.
    EXPECT_EQ(requestsSent(), 3);
}

// 23:59:59 in Beijing on the PC, 00:00:01 on the meter: two seconds, not a day.
TEST_F(CompareTimeTest, AReadAcrossMidnightIsNotADayOff) {
    setUtc(2026, 3, 31, 15, 59, 59);
    meterAhead(2);
    EXPECT_EQ(run(QStringLiteral("1")), "2.000000");
    setUtc(2026, 3, 31, 16, 0, 1);  // PC just past midnight, meter 2 s behind
    // The +2 s from the first run carries over, so −4 puts the meter at 23:59:59 while the PC
    // shows 00:00:01.
    meterAhead(-4);
    EXPECT_EQ(run(QStringLiteral("1")), "-2.000000");
}

// Long receive waits: the PC's time is taken when the reply comes, so they do not
// make the meter look late.
TEST_F(CompareTimeTest, ThePcTimeIsTakenAtTheReply) {
    setInt("RECEIVEDELAY", 1500);
    setInt("MMDDSJ", 3000);
    EXPECT_EQ(run(QStringLiteral("3")), "0.000000");
}

TEST_F(CompareTimeTest, ReadCountsOutsideOneTo999RunOneRead) {
    // Each bad count, whether too low, too high, not a number or empty, runs exactly one read and
    // is left in the field as typed; clearRequests makes the count apply to each run alone.
    for (const char* reads : {"0", "1000", "abc", ""}) {
        meter.clearRequests();
        run(QString::fromLatin1(reads));
        EXPECT_EQ(requestsSent(), 1) << reads;
        EXPECT_EQ(ui.text(QStringLiteral("抄读次数")), QString::fromLatin1(reads));
    }
}

TEST_F(CompareTimeTest, AnEmptyAddressReadsAtTheBroadcastAddressAndSaysSo) {
    meter.setAnswerBroadcastAddress(true);
    ui.text(QStringLiteral("表地址")).clear();
    // Throws away earlier output so that the next take holds only this run's frame.
    takeWritten();
    EXPECT_EQ(run(QStringLiteral("1")), "0.000000");
    EXPECT_EQ(takeWritten(), H("FE FE FE FE 68 99 99 99 99 99 99 68 01 02 44 F3 A0 16"));
    // The empty field is then filled with the address that was used.
    EXPECT_EQ(ui.text(QStringLiteral("表地址")), "999999999999");
    // A short address is filled with 0 in front.
    ui.text(QStringLiteral("表地址")) = QStringLiteral("1");
    run(QStringLiteral("1"));
    EXPECT_EQ(takeWritten(), kReadTime);
}

TEST_F(CompareTimeTest, DifferenceNeedsThreeBcdTimeBytes) {
    // The reply carries seconds, minutes and hours, each as one BCD byte: {0x05, 0x00, 0x12} is
    // 12:00:05, five seconds after the PC's 12:00:00. A fourth byte is ignored. Two bytes, a
    // non-BCD digit, minute 60, hour 24 or the identifier C010 all give no value.
    const QDateTime pc(QDate(2026, 3, 31), QTime(4, 0, 0), Qt::UTC);  // 12:00:00 in Beijing
    EXPECT_EQ(quarvel::CCompareTime::Difference(ReadReplyFrame(0xC011, {0x05, 0x00, 0x12}), pc),
              5.0);
    EXPECT_EQ(
        quarvel::CCompareTime::Difference(ReadReplyFrame(0xC011, {0x00, 0x00, 0x12, 0x99}), pc),
        0.0);
    EXPECT_FALSE(quarvel::CCompareTime::Difference(ReadReplyFrame(0xC011, {0x00, 0x12}), pc));
    EXPECT_FALSE(quarvel::CCompareTime::Difference(ReadReplyFrame(0xC011, {0x0A, 0x00, 0x12}), pc));
    EXPECT_FALSE(quarvel::CCompareTime::Difference(ReadReplyFrame(0xC011, {0x00, 0x60, 0x12}), pc));
    EXPECT_FALSE(quarvel::CCompareTime::Difference(ReadReplyFrame(0xC011, {0x00, 0x00, 0x24}), pc));
    EXPECT_FALSE(quarvel::CCompareTime::Difference(ReadReplyFrame(0xC010, {0x00, 0x00, 0x12}), pc));
}

}  // namespace
}  // namespace anhui_settings_test
