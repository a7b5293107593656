// 有功信息 and 无功信息 against the simulated Anhui meter.
#include "ReadingsFixture.h"

namespace readings_test {
namespace {

// Field indices: the five 总有功 fields start at 0 and the three 反向数据 fields at 15.
constexpr int kTotalFirst = 0;    // 总有功 总..谷
constexpr int kReverseData = 15;  // 总累计反向时间, 起始, 结束

class YouGongTest : public WindowTest<quarvel::CAnHuiYouGongXingXi> {};
class WuGongTest : public WindowTest<quarvel::CAnHuiWuGongXingXi> {};

// At month 5, the four block codes decode to D82F, D83F, D84F and D85F (wire 62 0B gives 2F D8).
// Every single box is named in one status instead of being read.
TEST_F(YouGongTest, FifthMonthWithEveryBoxReadsOnlyTheFourBlocksAndNamesTheRest) {
    ui.press(QStringLiteral("全选"));
    choice() = 5;  // 上5月
    read();
    EXPECT_EQ(meter.requests(), (Frames{ReadFrame(0x62, 0x0B, 0x3C), ReadFrame(0x72, 0x0B, 0x4C),
                                        ReadFrame(0x82, 0x0B, 0x5C), ReadFrame(0x92, 0x0B, 0x6C)}));
    // D82F: the five 总有功 registers; D85F: reverse time (3 bytes), start, end.
    EXPECT_EQ(fields(kTotalFirst, 5),
              (QStringList{"00553430", "00553431", "00553432", "00553433", "00553434"}));
    // The reverse time is three bytes and so shows six digits, while start and end show eight.
    EXPECT_EQ(fields(kReverseData, 3), (QStringList{"553910", "00553911", "00553912"}));
    EXPECT_EQ(field("总累计反向时间", "反向数据"), "553910");
    // The singles have no code for this month: the user is told which were not read.
    EXPECT_EQ(host.lastStatus(),
              U("上5月无此数据，未抄读：总有功总指数、总有功尖指数、总有功峰指数、总有功平指数、"
                "总有功谷指数、正向有功总指数、正向有功尖指数、正向有功峰指数、正向有功平指数、"
                "正向有功谷指数、反向有功总指数、反向有功尖指数、反向有功峰指数、反向有功平指数、"
                "反向有功谷指数"));
}

// All fifteen singles are ticked by caption alone, with no group. Month 5 gives none of them a
// code, so nothing is sent.
TEST_F(YouGongTest, FifthMonthSinglesSendNothingEmptyTheTotalsAndKeepTheOthers) {
    for (const char* group : {"总有功", "正向有功", "反向有功"})
        for (const char* tariff : {"总", "尖", "峰", "平", "谷"})
            tick((QByteArray(group) + tariff + "指数").constData()) = true;
    field("总有功总指数值") = QStringLiteral("11111111");
    field("正向有功总指数值") = QStringLiteral("22222222");
    choice() = 5;
    read();
    EXPECT_TRUE(meter.requests().empty());
    // The 总有功 total is emptied, while the 正向有功 total keeps the value typed before the read.
    EXPECT_EQ(field("总有功总指数值"), "");
    EXPECT_EQ(field("正向有功总指数值"), "22222222");
    EXPECT_TRUE(host.lastStatus().startsWith(U("上5月无此数据，未抄读：总有功总指数、")));
}

TEST_F(YouGongTest, CurrentTotalReadsD730AndShowsEightDigits) {
    meter.setItem(0xD730, {0x45, 0x23, 0x01, 0x00});
    tick("总有功总指数") = true;
    read();
    // takeWritten includes the four FE bytes sent ahead of the frame. Code bytes 63 0A less 0x33
    // each give 30 D7, that is D730, and 3C is the low byte of the frame's byte sum.
    EXPECT_EQ(takeWritten(), (Bytes{0xFE, 0xFE, 0xFE, 0xFE, 0x68, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA,
                                    0xAA, 0x68, 0x01, 0x02, 0x63, 0x0A, 0x3C, 0x16}));
    // Bytes 45 23 01 00, read last first, give 00012345.
    EXPECT_EQ(field("总有功总指数值"), "00012345");
    EXPECT_EQ(host.status,
              (QStringList{U("正在抄读总有功总指数"), U("读数据正确返回------校验和正确")}));
}

// The preset 99999999 must be cleared rather than left standing, and g_replyOk stays 0 for the
// rejected reply.
TEST_F(YouGongTest, ReplyOfAnotherMonthIsNotShownUnderTheChosenOne) {
    answerWith(0x9010, 0x9410);  // asked for this month, the meter gives last month's
    field("正向有功总指数值") = QStringLiteral("99999999");
    tick("正向有功总指数") = true;
    read();
    EXPECT_EQ(field("正向有功总指数值"), "");
    EXPECT_EQ(host.lastStatus(), U("返回的数据标识9410不是所抄读的9010，未显示"));
    EXPECT_EQ(quarvel::g_replyOk, 0);
}

// Month 1 reaches the singles by one step each (D750 = D730 + 0x20, 9410 = 9010 + 0x400) plus
// block D76F. Months 4 and 11 send only their four block-table codes.
TEST_F(YouGongTest, MonthCodesAreTheFirstThreeStepsThenTheBlockTable) {
    ui.press(QStringLiteral("全选"));
    const struct {
        int month;
        std::vector<std::uint16_t> codes;
    } cases[] = {
        {1,
         {0xD750, 0xD751, 0xD752, 0xD753, 0xD754, 0xD75F, 0x9410, 0x9411, 0x9412, 0x9413, 0x9414,
          0x941F, 0x9420, 0x9421, 0x9422, 0x9423, 0x9424, 0x942F, 0xD76F}},
        {4, {0xD7DF, 0xD7EF, 0xD80F, 0xD81F}},  // D7FF skipped
        {11, {0xD9BF, 0xD9CF, 0xD9DF, 0xD9EF}},
    };
    // Requests are cleared before each month so that only that pass's codes are compared. The
    // ticks from 全选 stay in place.
    for (const auto& c : cases) {
        meter.clearRequests();
        choice() = c.month;
        read();
        EXPECT_EQ(SentCodes(meter.requests()), c.codes) << c.month;
    }
}

// Month 2 maps the third-quadrant block to 996F (wire A2 CC). A silent reply still empties all
// five cells, including the 12345678 typed in.
TEST_F(WuGongTest, SecondMonthThirdQuadrantBlockIsEmptiedFirstThenFilledCellByCell) {
    tick("块抄", "第三象限无功指数") = true;
    choice() = 2;  // 上上月
    field("总值", "第三象限无功指数") = QStringLiteral("12345678");
    meter.setItemFault(0x996F, sim::Fault{.silent = true});
    read();
    EXPECT_EQ(meter.requests(), (Frames{ReadFrame(0xA2, 0xCC, 0x3D)}));
    EXPECT_EQ(fields(30, 5), (QStringList{"", "", "", "", ""}));

    // With the fault gone, the same read fills the five cells, 996F now answered from 9960..9964.
    meter.clearFaults();
    read();
    // 996F joins 9960..9964; every cell holds its own value.
    EXPECT_EQ(fields(30, 5),
              (QStringList{"00392640", "00392650", "00392660", "00392670", "00392680"}));
    EXPECT_EQ(field("谷值", "第三象限无功指数"), "00392680");
    EXPECT_EQ(host.status.last(2).first(), U("正在抄读第三象限无功指数块"));
}

// Month 1 with every box ticked: six codes DA10..DA14 and DA1F, then six groups of six from 9510
// up, so 6 + 36 = 42.
TEST_F(WuGongTest, EveryBoxReadsFortyTwoCodesWithTheirNames) {
    ui.press(QStringLiteral("全选"));
    choice() = 1;
    read();
    std::vector<std::uint16_t> expected;
    for (int k : {0, 1, 2, 3, 4, 0xF}) expected.push_back(static_cast<std::uint16_t>(0xDA10 + k));
    for (int g = 1; g <= 6; ++g)
        for (int k : {0, 1, 2, 3, 4, 0xF})
            expected.push_back(static_cast<std::uint16_t>(0x9500 + g * 0x10 + k));
    EXPECT_EQ(SentCodes(meter.requests()), expected);
    // Wire 43 C8 decodes to 9510, the seventh code sent.
    EXPECT_EQ(meter.requests()[6], ReadFrame(0x43, 0xC8, 0xDA));  // 9510: 正向 总 of 上月
    EXPECT_EQ(host.status.first(), U("正在抄读总无功总指数"));
    EXPECT_TRUE(host.status.contains(U("正在抄读第二象限无功指数块")));
    EXPECT_EQ(host.status.at(host.status.size() - 2), U("正在抄读第三象限无功指数块"));
    EXPECT_EQ(ui.text(U("总值"), U("总无功指数")), "00558240");  // DA10
}

// Five four-byte registers make 20 bytes, so 19 is one short. The reply is reported and none of
// fields 30..34 is filled.
TEST_F(WuGongTest, ABlockReplyShorterThanItsLayoutIsAnErrorAndShowsNothing) {
    const Bytes shortBlock(19, 0x11);  // five registers need 20 bytes
    meter.setItem(0x916F, shortBlock);
    tick("块抄", "第三象限无功指数") = true;
    read();
    EXPECT_EQ(fields(30, 5), (QStringList{"", "", "", "", ""}));
    EXPECT_EQ(host.lastStatus(), U("数据长度不足：916F应有20字节，只收到19字节"));
    EXPECT_EQ(quarvel::g_replyOk, 0);

    // With a second try allowed, the short reply counts as a failure and is sent again.
    meter.clearRequests();
    // FAILURECOUNT 2 allows a second try, so the one block is sent twice.
    setInt("FAILURECOUNT", 2);
    read();
    EXPECT_EQ(meter.requests().size(), 2u);
}

TEST_F(WuGongTest, StopEndsALongPassBetweenRequests) {
    ui.press(QStringLiteral("全选"));
    // Stopping once five requests exist must leave exactly five, so the stop check comes before
    // each further request.
    host.stopWhen = [this] { return meter.requests().size() >= 5; };
    read();
    EXPECT_EQ(meter.requests().size(), 5u);
}

// After being pressed, 全选 reads 全清. Pressing 全清 clears every check box, a read then sends nothing,
// and the caption returns to 全选.
TEST_F(WuGongTest, SelectAllTwiceLeavesEveryBoxClear) {
    ui.press(QStringLiteral("全选"));
    EXPECT_TRUE(tick("块抄", "第三象限无功指数"));
    ui.press(QStringLiteral("全清"));
    for (const screen::Control& c : ui.controls())
        if (c.kind == screen::ControlKind::Check) {
            EXPECT_FALSE(*c.checked) << c.caption.toStdString();
        }
    read();
    EXPECT_TRUE(meter.requests().empty());
    ui.press(QStringLiteral("全选"));  // the caption is 全选 again
    EXPECT_TRUE(tick("总", "总无功指数"));
}

// opening() resets the choice to 0 but leaves ticks and field values as they were.
TEST_F(WuGongTest, OpeningSetsTheCurrentMonthAndKeepsTicksAndValues) {
    choice() = 2;
    tick("尖", "反向无功指数") = true;
    field("尖值", "反向无功指数") = QStringLiteral("00001234");
    screen.opening();
    EXPECT_EQ(choice(), 0);
    EXPECT_TRUE(tick("尖", "反向无功指数"));
    EXPECT_EQ(field("尖值", "反向无功指数"), "00001234");
}

}  // namespace
}  // namespace readings_test
