// 最大需量信息 against the simulated Anhui meter.
#include "ReadingsFixture.h"

namespace readings_test {
namespace {

// Group captions passed to tick and field to pick a control inside the forward-demand,
// forward-demand-time and reverse-demand groups.
constexpr const char* kForward = "正向有功需量";
constexpr const char* kForwardTime = "正向有功需量时间";
constexpr const char* kReverse = "反向有功需量";

class ZuiDaXuLiangTest : public WindowTest<quarvel::CAnHuiZuiDaXuLiangXingXi> {};

// With every box ticked at month 3, the wire bytes less 0x33 decode to D4CF, D4DF, D4EF and D50F.
// For example, 02 07 gives CF D4. Each block is asked exactly once.
TEST_F(ZuiDaXuLiangTest, ThirdMonthWithEveryBoxSendsEachActiveBlockOnce) {
    ui.press(QStringLiteral("全选"));
    choice() = 3;  // 上3月
    read();
    // The five 正向有功需量 singles and their block stand for one D4CF request.
    EXPECT_EQ(meter.requests(), (Frames{ReadFrame(0x02, 0x07, 0xD8), ReadFrame(0x12, 0x07, 0xE8),
                                        ReadFrame(0x22, 0x07, 0xF8), ReadFrame(0x42, 0x08, 0x19)}));
    EXPECT_EQ(host.status.first(), U("正在抄读当前正向有功最大需量块"));
    // Demand values show six digits and their times eight. Each block fills five fields that
    // differ only in their last digit.
    EXPECT_EQ(fields(0, 5), (QStringList{"544790", "544791", "544792", "544793", "544794"}));
    EXPECT_EQ(fields(5, 5),
              (QStringList{"00544950", "00544951", "00544952", "00544953", "00544954"}));
    EXPECT_EQ(fields(10, 5), (QStringList{"545110", "545111", "545112", "545113", "545114"}));
    EXPECT_EQ(fields(15, 5),
              (QStringList{"00545430", "00545431", "00545432", "00545433", "00545434"}));
    // The reactive items have no code for this month: emptied, and the user is told.
    EXPECT_EQ(fields(20, 20), QStringList(20, QString()));
    EXPECT_TRUE(host.lastStatus().startsWith(
        U("上3月无此数据，未抄读：正向有功需量时间/总、正向有功需量时间/尖、")));
}

// Ticking only 峰 still sends the whole D4CF block. 峰 is the third of its five registers, so 峰值
// takes 544792 out of 544790..544794.
TEST_F(ZuiDaXuLiangTest, LaterMonthSingleIsNamedAfterTheBlockItReads) {
    tick("峰", kForward) = true;
    choice() = 3;
    read();
    EXPECT_EQ(meter.requests(), (Frames{ReadFrame(0x02, 0x07, 0xD8)}));
    EXPECT_EQ(host.status.first(), U("正在抄读当前正向有功最大需量块"));
    EXPECT_EQ(field("峰值", kForward), "544792");
}

// Wire 43 E4 decodes to B110 and 47 E4 to B114, so 总 and 谷 of the current reactive time are asked
// separately, in tariff order.
TEST_F(ZuiDaXuLiangTest, CurrentReactiveTimesTotalAndValleyAskB110ThenB114) {
    tick("总", "正向无功需量时间") = true;
    tick("谷", "正向无功需量时间") = true;
    read();
    EXPECT_EQ(meter.requests(), (Frames{ReadFrame(0x43, 0xE4, 0xF6), ReadFrame(0x47, 0xE4, 0xFA)}));
    EXPECT_EQ(host.status.first(), U("正在抄读当前正向无功最大需量发生时间"));
}

// Reply bytes are shown last byte first: 50 07 02 gives 020750, and 30 14 25 06 gives 06251430.
// The first request, 43 D3, decodes to A010.
TEST_F(ZuiDaXuLiangTest, DemandShowsSixDigitsAndItsTimeEight) {
    meter.setItem(0xA010, {0x50, 0x07, 0x02});
    meter.setItem(0xB010, {0x30, 0x14, 0x25, 0x06});
    tick("总", kForward) = true;
    tick("总", kForwardTime) = true;
    read();
    EXPECT_EQ(meter.requests().front(), ReadFrame(0x43, 0xD3, 0xE5));
    EXPECT_EQ(field("总值", kForward), "020750");
    EXPECT_EQ(field("总值", kForwardTime), "06251430");
    EXPECT_EQ(host.status.first(), U("正在抄读正向有功最大需量"));
}

// Month 11 maps the reverse block to D71F, whose five registers land in fields 10 to 14.
TEST_F(ZuiDaXuLiangTest, EleventhMonthReverseBlockFillsItsFiveFields) {
    tick("块抄", kReverse) = true;
    choice() = 11;
    read();
    EXPECT_EQ(SentCodes(meter.requests()), std::vector<std::uint16_t>{0xD71F});
    EXPECT_EQ(fields(10, 5), (QStringList{"550710", "550711", "550712", "550713", "550714"}));
}

// Month 1 moves the code to A410. With that item silent, the read times out, and the field must
// not keep the 035000 read for the current month.
TEST_F(ZuiDaXuLiangTest, AFailedReadLeavesNoValueOfAnotherMonth) {
    tick("总", kForward) = true;
    read();
    EXPECT_EQ(field("总值", kForward), "035000");  // A010 of the built-in table
    choice() = 1;
    meter.setItemFault(0xA410, sim::Fault{.silent = true});
    read();
    EXPECT_EQ(field("总值", kForward), "");
    EXPECT_EQ(host.lastStatus(), U("超时！"));
}

// The meter answers A010 with A410 data, so the identifier check rejects the reply and the field
// stays empty.
TEST_F(ZuiDaXuLiangTest, AReplyForAnotherIdentifierIsNotShownAsTheChosenMonth) {
    answerWith(0xA010, 0xA410);
    tick("总", kForward) = true;
    read();
    EXPECT_EQ(field("总值", kForward), "");
    EXPECT_EQ(host.lastStatus(), U("返回的数据标识A410不是所抄读的A010，未显示"));
}

}  // namespace
}  // namespace readings_test
