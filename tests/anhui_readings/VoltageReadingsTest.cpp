// 电压信息 and 电力瞬时量 against the simulated Anhui meter.
#include "ReadingsFixture.h"

namespace readings_test {
namespace {

class DianYaTest : public WindowTest<quarvel::CAnHuiDianYaXingXi> {};
class SunShiLiangTest : public WindowTest<quarvel::CAnHuiDianLiSunShiLiang> {};

// The box is cleared first so that the test shows opening ticking it again; the three months are
// then asked in order, current month first.
TEST_F(DianYaTest, OpeningTicksTheThreeMonthsAndAReadAsksThemInOrder) {
    tick("上月") = false;
    screen.opening();
    read();
    EXPECT_EQ(meter.requests(), (Frames{ReadFrame(0x72, 0x0D, 0x4E), ReadFrame(0x82, 0x0D, 0x5E),
                                        ReadFrame(0x92, 0x0D, 0x6E)}));
    EXPECT_EQ(host.status.first(), U("正在抄读当前月用电、欠压、过压时间数据块"));
    EXPECT_EQ(field("上上月过压时间"), "559032");  // DA5F, third cell
}

TEST_F(DianYaTest, LastMonthRowShowsItsThreeTimes) {
    // Nine bytes make three times of three bytes each, shown high byte first: {0x00, 0x12, 0x00}
    // is 001200 and {0x30, 0x00, 0x00} is 000030.
    meter.setItem(0xDA4F, {0x00, 0x12, 0x00, 0x30, 0x00, 0x00, 0x05, 0x00, 0x00});
    read();
    EXPECT_EQ(field("上月用电时间"), "001200");
    EXPECT_EQ(field("上月欠压时间"), "000030");
    EXPECT_EQ(field("上月过压时间"), "000005");
}

TEST_F(DianYaTest, ARowWhoseReplyIsShortStaysEmpty) {
    // Eight bytes where nine are needed: the current month's row stays empty, but the read goes on
    // to the other rows.
    meter.setItem(0xDA3F, {0x00, 0x12, 0x00, 0x30, 0x00, 0x00, 0x05, 0x00});
    read();
    EXPECT_EQ(field("当前月用电时间"), "");
    EXPECT_EQ(field("当前月过压时间"), "");
    EXPECT_TRUE(host.status.contains(U("数据长度不足：DA3F应有9字节，只收到8字节")));
    EXPECT_EQ(field("上月用电时间"), "558870");  // the next rows are read as usual
}

TEST_F(SunShiLiangTest, TotalPowerFactorAloneAsksB650) {
    // {0x95, 0x09} is shown as 0995.
    meter.setItem(0xB650, {0x95, 0x09});
    tick("总", "功率因数") = true;
    read();
    EXPECT_EQ(meter.requests(), (Frames{ReadFrame(0x83, 0xE9, 0x3B)}));
    EXPECT_EQ(field("总值", "功率因数"), "0995");
    EXPECT_EQ(host.status.first(), U("正在抄读总功率因数"));
}

TEST_F(SunShiLiangTest, EveryBoxShowsVoltagesInFourDigitsAndActivePowerInSix) {
    ui.press(QStringLiteral("全选"));
    read();
    EXPECT_EQ(meter.requests().size(), 19u);
    EXPECT_EQ(field("A相值", "电压"), "2200");
    EXPECT_EQ(field("瞬时值", "有功功率"), "033000");
    EXPECT_EQ(field("C相值", "功率因数"), "6750");  // B653 of the persona
    EXPECT_EQ(field("曲线读指令值", "曲线"), "9190");
    // The status line before the last one names the item read last.
    EXPECT_EQ(host.status.at(host.status.size() - 2), U("正在抄读曲线读指令"));
}

TEST_F(SunShiLiangTest, AReplyCarryingAnotherItemOfTheWindowFillsThatItem) {
    // The meter answers the A相 电压 request with B631. Because that item belongs to this window, its
    // field is filled and the field asked for stays empty.
    answerWith(0xB611, 0xB631);
    tick("A相", "电压") = true;
    read();
    EXPECT_EQ(field("A相值", "电压"), "");
    EXPECT_EQ(field("A相值", "有功功率"), "011000");
}

}  // namespace
}  // namespace readings_test
