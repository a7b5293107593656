// The five event-record windows against the simulated Anhui meter.
#include "ReadingsFixture.h"

namespace readings_test {
namespace {

// Each fixture is WindowTest for one window class; TEST_F needs a class name of its own for each
// fixture, hence five empty subclasses.
class DuanXiangTest : public WindowTest<quarvel::CAnHuiDuanXiangXingXi> {};
class DuanLiuTest : public WindowTest<quarvel::CAnHuiDuanLiuXingXi> {};
class QingLingTest : public WindowTest<quarvel::CAnHuiDianLiangQingLingJiLu> {};
class RiShiDuanTest : public WindowTest<quarvel::CAnHuiRiShiDuanFeiLvDianLiang> {};
class XuLiangQingLingTest : public WindowTest<quarvel::CAnHuiZuiDaXuLiangQingLingJiLv> {};

// The two item bytes are shown high byte first, so {0x07, 0x00} becomes 0007. Only this box is
// ticked, so exactly one request is expected.
TEST_F(DuanXiangTest, WholePhaseLossCountAsksD88BAndShowsFourDigits) {
    meter.setItem(0xD88B, {0x07, 0x00});
    tick("全断相次数") = true;
    read();
    EXPECT_EQ(meter.requests(), (Frames{ReadFrame(0xBE, 0x0B, 0x98)}));
    EXPECT_EQ(field("全断相次数值"), "0007");
}

// 全选 ticks every box of the window, so one press sends one request per record, twenty in all, and
// the first status line names the first record read.
TEST_F(DuanXiangTest, EveryBoxReadsTheTwentyRecordsInOrderWithTheirNames) {
    ui.press(QStringLiteral("全选"));
    read();
    ASSERT_EQ(meter.requests().size(), 20u);
    EXPECT_EQ(host.status.first(), U("正在抄读断相时间累计值"));
    EXPECT_TRUE(host.status.contains(U("正在抄读全断相最近一次断相起始时间")));
    EXPECT_TRUE(host.status.contains(U("正在抄读全断相最近一次断相结束时间")));
    // Durations six digits, counts four, time stamps eight: each its own value.
    EXPECT_EQ(field("A相断相时间累计值值"), "458570");         // B321
    EXPECT_EQ(field("C相断相次数值"), "8430");                 // B313
    EXPECT_EQ(field("全断相最近一次起始时间值"), "00554360");  // D88C
}

// The field is filled beforehand so that the test shows a failed read clearing the old value
// instead of leaving it on screen.
TEST_F(DuanXiangTest, AFailedReadEmptiesTheItemsField) {
    field("总断相次数值") = QStringLiteral("1234");
    tick("总断相次数") = true;
    meter.setItemFault(0xB310, sim::Fault{.badChecksum = true});
    read();
    EXPECT_EQ(field("总断相次数值"), "");
    EXPECT_EQ(host.lastStatus(), U("校验和错误"));
}

TEST_F(DuanLiuTest, CPhaseCurrentLossCountIsD41EWithFourDigits) {
    // As above, {0x12, 0x00} is shown as 0012.
    meter.setItem(0xD41E, {0x12, 0x00});
    tick("C相断流次数") = true;
    read();
    EXPECT_EQ(meter.requests(), (Frames{ReadFrame(0x51, 0x07, 0x27)}));
    EXPECT_EQ(field("C相断流次数值"), "0012");
}

// Reading twice without touching the selector must send the same request both times; a read does
// not move the choice.
TEST_F(QingLingTest, ThirdRecordAsksD43FAtEveryPressAndFillsTheWholeRecord) {
    choice() = 2;  // 第三次电量清零记录
    read();
    read();
    EXPECT_EQ(meter.requests(), (Frames{ReadFrame(0x72, 0x07, 0x48), ReadFrame(0x72, 0x07, 0x48)}));
    EXPECT_EQ(host.status.first(), U("正在抄读电量清零记录"));
    EXPECT_EQ(field("清零时间"), "000000543350");
    QStringList energy;
    // Builds the twenty expected values 00543351 to 00543370: k from 1 to 20 is added to 3350 and
    // put after the prefix 0054.
    for (int k = 1; k <= 20; ++k) energy << QStringLiteral("0054%1").arg(3350 + k);
    EXPECT_EQ(fields(1, 20), energy);
    // The first and the twentieth values land in 总 正向有功 and 谷 反向无功.
    EXPECT_EQ(field("总", "正向有功指数"), "00543351");
    EXPECT_EQ(field("谷", "反向无功指数"), "00543370");
}

TEST_F(QingLingTest, TheFirstRecordAnsweringForTheThirdIsNotShown) {
    choice() = 2;
    read();
    ASSERT_EQ(field("清零时间"), "000000543350");
    // The meter now answers the D43F request with the D41F record, and the values shown by the
    // first read must be emptied rather than kept.
    answerWith(0xD43F, 0xD41F);
    read();
    EXPECT_EQ(field("清零时间"), "");
    EXPECT_EQ(fields(1, 20), QStringList(20, QString()));
    EXPECT_EQ(host.lastStatus(), U("返回的数据标识D41F不是所抄读的D43F，未显示"));
}

TEST_F(QingLingTest, OpeningShowsTheFirstRecordAgain) {
    // Index 4 is the fifth record; opening must set the selector back to the first, so the read
    // asks for D41F.
    choice() = 4;
    screen.opening();
    EXPECT_EQ(choice(), 0);
    read();
    EXPECT_EQ(SentCodes(meter.requests()), std::vector<std::uint16_t>{0xD41F});
}

TEST_F(RiShiDuanTest, SwitchRecordAsksD40FAndFillsTimeAndTwentyValues) {
    read();
    EXPECT_EQ(meter.requests(), (Frames{ReadFrame(0x42, 0x07, 0x18)}));
    EXPECT_EQ(host.status.first(), U("正在抄读日时段费率表切换电量记录"));
    EXPECT_EQ(field("日时段费率表切换时间"), "000000542870");
    // 总 总有功 is the first value after the time and 总 正向有功 the sixth; 谷 正向无功 is the twentieth and
    // last.
    EXPECT_EQ(field("总", "总有功指数"), "00542871");
    EXPECT_EQ(field("总", "正向有功指数"), "00542876");
    EXPECT_EQ(field("谷", "正向无功指数"), "00542890");
}

// A full record is 86 bytes: six bytes of time (12 digits) and twenty four-byte values (8 digits
// each), 6 + 20 × 4. At 85 bytes nothing is shown, and the status gives both lengths.
TEST_F(RiShiDuanTest, ARecordShorterThanEightySixBytesShowsNothing) {
    meter.setItem(0xD40F, Bytes(85, 0x00));
    read();
    EXPECT_EQ(field("日时段费率表切换时间"), "");
    EXPECT_EQ(host.lastStatus(), U("数据长度不足：D40F应有86字节，只收到85字节"));
}

TEST_F(XuLiangQingLingTest, ThirdClearAsksD49FNamedWithItsNumber) {
    tick("最近第 N 次需量清零时的数据块") = true;
    // Index 2 is the third clear, so the status line says 第3次.
    ui.choice(QStringLiteral("N"), U("抄读项目")) = 2;
    read();
    EXPECT_EQ(meter.requests(), (Frames{ReadFrame(0xD2, 0x07, 0xA8)}));
    EXPECT_EQ(host.status.first(), U("正在抄读最近第3次需量清零时的数据块"));
    // D49F: twenty demands of three bytes, 正向有功 总 first, 反向无功 谷 last.
    EXPECT_EQ(field("总", "正向有功需量"), "544310");
    EXPECT_EQ(field("谷", "反向无功需量"), "544329");
}

TEST_F(XuLiangQingLingTest, LastFiveClearsFillTheTableRowByRow) {
    // Each clear takes eleven bytes: four for the clear time, three for the demand and four for
    // when it occurred, each shown high byte first. So {0x30, 0x14, 0x25, 0x06} reads 06251430 and
    // {0x50, 0x07, 0x02} reads 020750.
    Bytes five = {0x30, 0x14, 0x25, 0x06, 0x50, 0x07, 0x02, 0x15, 0x10, 0x24, 0x06};
    // Clears two to five are eleven copies each of 1 to 4, so the fifth shows 040404; the block is
    // 55 bytes in all.
    for (std::uint8_t i = 1; i < 5; ++i)
        for (int b = 0; b < 11; ++b) five.push_back(i);
    meter.setItem(0xD46F, five);
    tick("最近五次最大需量清零时间、最大需量值、发生时间") = true;
    read();
    const QString table = U("最近五次最大需量清零记录");
    EXPECT_EQ(ui.text(U("第一次清零时间"), table), "06251430");
    EXPECT_EQ(ui.text(U("第一次最大需量值"), table), "020750");
    EXPECT_EQ(ui.text(U("第一次发生时间"), table), "06241015");
    EXPECT_EQ(ui.text(U("第五次最大需量值"), table), "040404");
    EXPECT_EQ(host.status.first(), U("正在抄读最近五次最大需量清零数据块"));
}

TEST_F(XuLiangQingLingTest, EveryBoxReadsFourItemsAndAFailedOneKeepsNoOldValue) {
    ui.press(QStringLiteral("全选"));
    read();
    EXPECT_EQ(meter.requests().size(), 4u);
    EXPECT_EQ(field("最大需量清零次数值"), "5870");              // B213
    EXPECT_EQ(field("最近一次最大需量清零时间值"), "00455850");  // B211
    // On the second read B213 stays silent, and the 5870 shown by the first read must be cleared.
    meter.setItemFault(0xB213, sim::Fault{.silent = true});
    read();
    EXPECT_EQ(field("最大需量清零次数值"), "");
}

}  // namespace
}  // namespace readings_test
