// The Zhejiang single-phase screen against the simulated Zhejiang meter.
#include "SinglePhaseFixture.h"
#include "ZheJiang.h"
#include "common/screen/Controls.h"
#include "quarvel/link/CommandCycle.h"

namespace {

using namespace singlephase_test;

// Paths used by many tests below.
const QString kNumber = QStringLiteral("电表/表号值");
const QString kOldPassword = QStringLiteral("电表/老密码");

class ZheJiangTest : public SinglePhaseFixture {
protected:
    ZheJiangTest() : SinglePhaseFixture("zhejiang") {}

    void writeMode() { drive.number(QStringLiteral("读写控制/读写控制")) = 1; }

    quarvel::CZheJiang screen;
    Driver drive{screen};
};

TEST_F(ZheJiangTest, ControlsHaveUniqueNamesAndPasswordsAreMasked) {
    ExpectUniquePaths(screen);
    for (const char* path : {"电表/老密码", "电表/新密码"}) {
        const screen::Control& c = drive.control(QString::fromUtf8(path));
        EXPECT_TRUE(c.secret) << path;
        // maxLength 8 limits the password to the eight digits that fit its four-byte block.
        EXPECT_EQ(c.maxLength, 8) << path;  // exactly the digits the password block sends
    }
    const screen::Control& rate = drive.control(QStringLiteral("当月有功电量/费率2值"));
    EXPECT_EQ(rate.maxLength, 8);
    EXPECT_EQ(rate.fieldClass, screen::FieldClass::Digits);
    EXPECT_EQ(drive.text(kNumber), "000000000000");
    EXPECT_EQ(drive.text(QStringLiteral("电表/缩位字符")), "9");
}

TEST_F(ZheJiangTest, ReadsTheNumberAtTheBroadcastAddressThenTalksToThatMeter) {
    drive.tick(QStringLiteral("电表/表号"));
    drive.tick(QStringLiteral("当月有功电量/总电量"));
    drive.press(QStringLiteral("通　信"));
    // The first request, identifier 65 F3 (0xC032), goes to the broadcast address. The number it
    // returns, 000000000001, then addresses the 0x9010 read.
    EXPECT_EQ(heard(), (QStringList{"68 99 99 99 99 99 99 68 01 02 65 F3 C1 16",
                                    "68 01 00 00 00 00 00 68 01 02 43 C3 DA 16"}));
    EXPECT_EQ(drive.text(kNumber), "000000000001");
    EXPECT_EQ(drive.text(QStringLiteral("当月有功电量/总电量值")), "00341200");
    EXPECT_EQ(host.status,
              (QStringList{"正在抄读通信地址", "读数据正确返回------校验和正确",
                           "正在抄读本月有功总电量", "读数据正确返回------校验和正确"}));
    // The event window gets the header of the meter just read.
    EXPECT_EQ(HexText(screen.header()), "68 01 00 00 00 00 00 68");
}

TEST_F(ZheJiangTest, AFailedNumberReadKeepsTheNumberAndEndsThePass) {
    // 0xC032 gets no answer, so the number typed before the press is kept and no ticked item after
    // it is sent.
    meter.setItemFault(0xC032, sim::Fault{.silent = true});
    drive.text(kNumber) = QStringLiteral("000000000007");
    drive.tick(QStringLiteral("电表/表号"));
    drive.tick(QStringLiteral("当月有功电量/总电量"));
    drive.press(QStringLiteral("通　信"));
    // Nothing more goes to the broadcast address after the unanswered read.
    EXPECT_EQ(heard(), QStringList{"68 99 99 99 99 99 99 68 01 02 65 F3 C1 16"});
    EXPECT_EQ(drive.text(kNumber), "000000000007");
    EXPECT_EQ(host.lastStatus(), "超时！");
}

TEST_F(ZheJiangTest, BlockReadFillsTotalAndFourRatesOfTheMonth) {
    // A short number is padded with the fill character, so "1" with fill "0" reaches meter
    // 000000000001.
    drive.text(kNumber) = QStringLiteral("1");
    drive.text(QStringLiteral("电表/缩位字符")) = QStringLiteral("0");
    drive.tick(QStringLiteral("上月有功电量/块抄"));
    drive.press(QStringLiteral("通　信"));
    EXPECT_EQ(drive.text(QStringLiteral("上月有功电量/总电量值")), "00102500");
    EXPECT_EQ(drive.text(QStringLiteral("上月有功电量/费率2值")), "00044000");
    EXPECT_EQ(drive.text(QStringLiteral("上月有功电量/费率4值")), "00056000");
}

TEST_F(ZheJiangTest, ReadsDisplayTimesDaySegmentsAndHistory) {
    drive.text(kNumber) = QStringLiteral("000000000001");
    for (const char* box :
         {"数据项/循显时间", "数据项/停显时间", "日时段表/日时段", "数据项/最近一次清零时间",
          "数据项/清零次数", "数据项/有功电能起始读数"})
        drive.tick(QString::fromUtf8(box));
    drive.press(QStringLiteral("通　信"));
    EXPECT_EQ(drive.number(QStringLiteral("数据项/循显时间值")), 5);
    EXPECT_EQ(drive.number(QStringLiteral("数据项/停显时间值")), 2);
    EXPECT_EQ(drive.text(QStringLiteral("日时段表/时段2")), "080002");
    EXPECT_EQ(drive.text(QStringLiteral("日时段表/时段4")), "220004");
    // A segment the meter does not hold reads as all zeros.
    EXPECT_EQ(drive.text(QStringLiteral("日时段表/时段5")), "000000");
    EXPECT_EQ(drive.text(QStringLiteral("数据项/最近一次清零时间值")), "02150900");
    EXPECT_EQ(drive.text(QStringLiteral("数据项/清零次数值")), "0001");
    EXPECT_EQ(drive.text(QStringLiteral("数据项/有功电能起始读数值")), "00000000");
}

TEST_F(ZheJiangTest, WritePassSendsEachItemWithTheFourBytePassword) {
    drive.text(kNumber) = QStringLiteral("000000000001");
    drive.text(kOldPassword) = QStringLiteral("482913");
    writeMode();
    drive.tick(QStringLiteral("当月有功电量/块抄"));
    drive.text(QStringLiteral("当月有功电量/费率1值")) = QStringLiteral("100");
    drive.text(QStringLiteral("当月有功电量/费率2值")) = QStringLiteral("200");
    drive.text(QStringLiteral("当月有功电量/费率4值")) = QStringLiteral("50");
    drive.text(QStringLiteral("当月有功电量/总电量值")) = QStringLiteral("99999999");  // not sent
    drive.tick(QStringLiteral("数据项/日期"));
    drive.text(QStringLiteral("数据项/日期值")) = QStringLiteral("021129");
    drive.tick(QStringLiteral("数据项/循显时间"));
    drive.typeNumber(QStringLiteral("数据项/循显时间值"), 15);
    drive.tick(QStringLiteral("日时段表/日时段"));
    drive.text(QStringLiteral("日时段表/时段1")) = QStringLiteral("000001");
    drive.text(QStringLiteral("日时段表/时段2")) = QStringLiteral("080002");
    drive.text(QStringLiteral("日时段表/时段3")) = QStringLiteral("000000");
    drive.text(QStringLiteral("日时段表/时段4")) = QStringLiteral("120003");
    drive.tick(QStringLiteral("电表/修改密码"));
    drive.text(QStringLiteral("电表/新密码")) = QStringLiteral("123456");
    drive.press(QStringLiteral("通　信"));

    EXPECT_EQ(host.confirmations, QStringList{"现在准备写数据，确定吗？"});
    // After the password 46 5C 7B 33 (0x00482913, low byte first) the block holds total, rate 1 to
    // rate 4, four bytes each. The total sent is the sum 100 + 200 + 0 + 50 = 350, sent as 50 03
    // 00 00, not the typed 99999999. The segment write stops at the first all-zero segment, so
    // segment 4 is not sent. The last frame, control 0F, carries the old password and then the new
    // one, 00123456.
    EXPECT_EQ(heard(),
              (QStringList{
                  "68 01 00 00 00 00 00 68 04 1A 52 C3 46 5C 7B 33 83 36 33 33 33 34 33 33 33 35 "
                  "33 33 33 33 33 33 83 33 33 33 F6 16",
                  "68 01 00 00 00 00 00 68 04 0A 43 F3 46 5C 7B 33 33 5C 44 35 6D 16",
                  "68 01 00 00 00 00 00 68 04 07 46 F4 46 5C 7B 33 48 AE 16",
                  "68 01 00 00 00 00 00 68 04 0C 72 F6 46 5C 7B 33 34 33 33 35 33 3B D6 16",
                  "68 01 00 00 00 00 00 68 0F 08 46 5C 7B 33 89 67 45 33 A0 16"}));
    EXPECT_EQ(meter.item(0x9010), Hex("50 03 00 00"));
    EXPECT_EQ(meter.item(0xC113), Hex("15"));
    EXPECT_EQ(meter.item(0xC33F), Hex("01 00 00 02 00 08"));
    EXPECT_EQ(meter.password(0), "00123456");
    // The changed password is the old one from now on.
    EXPECT_EQ(drive.text(kOldPassword), "123456");
    EXPECT_EQ(host.lastStatus(), "修改密码成功");
    // The written total is not put back into its field.
    EXPECT_EQ(drive.text(QStringLiteral("当月有功电量/总电量值")), "99999999");
}

TEST_F(ZheJiangTest, ClockWriteTakesBeijingTimeAndNewNumberMovesTheMeter) {
    drive.text(kNumber) = QStringLiteral("000000000001");
    drive.text(kOldPassword) = QStringLiteral("482913");
    writeMode();
    drive.tick(QStringLiteral("数据项/校对时钟"));
    // Ticking 校对时钟 ticks both 日期 and 时间. Unticking 日期 leaves only the time, data 38 63 34, that is
    // 05 30 01.
    EXPECT_TRUE(drive.ticked(QStringLiteral("数据项/日期")));
    EXPECT_TRUE(drive.ticked(QStringLiteral("数据项/时间")));
    drive.tick(QStringLiteral("数据项/日期"), false);
    drive.press(QStringLiteral("通　信"));
    // ss mm hh of Beijing time 01:30:05.
    EXPECT_EQ(heard(),
              QStringList{"68 01 00 00 00 00 00 68 04 09 44 F3 46 5C 7B 33 38 63 34 34 16"});
    EXPECT_EQ(host.status.value(0), "正在设置计算机时间");

    drive.tick(QStringLiteral("数据项/时间"), false);
    drive.tick(QStringLiteral("数据项/日期"));
    drive.tick(QStringLiteral("电表/修改表号为"));
    drive.text(QStringLiteral("电表/修改表号为值")) = QStringLiteral("2");
    drive.press(QStringLiteral("通　信"));
    // WW DD MM YY of Beijing 2026-04-01, a Wednesday; then the new number.
    EXPECT_EQ(
        heard(),
        (QStringList{"68 01 00 00 00 00 00 68 04 0A 43 F3 46 5C 7B 33 36 34 37 59 5F 16",
                     "68 01 00 00 00 00 00 68 04 0C 65 F3 46 5C 7B 33 35 33 33 33 33 33 BD 16"}));
    EXPECT_TRUE(host.status.contains(QStringLiteral("正在设置（修改）通信地址")));
    EXPECT_EQ(meter.address(), "000000000002");
}

TEST_F(ZheJiangTest, WriteWithOnlyLastMonthTickedSendsNothing) {
    drive.text(kNumber) = QStringLiteral("000000000001");
    writeMode();
    drive.tick(QStringLiteral("上月有功电量/总电量"));
    drive.tick(QStringLiteral("上月有功电量/费率1"));
    drive.press(QStringLiteral("通　信"));
    // The confirmation is still asked, but last month's values are never written.
    EXPECT_EQ(host.confirmations.size(), 1);
    EXPECT_TRUE(heard().isEmpty());
}

TEST_F(ZheJiangTest, WritesToEveryMeterAskFirstNamingTheAddress) {
    // An empty number with fill 9 is the broadcast address; fill A makes wildcards.
    drive.text(kNumber).clear();
    writeMode();
    drive.tick(QStringLiteral("数据项/停显时间"));
    // Answering no to the confirmation stops the press before anything is sent.
    host.answers = {false};
    drive.press(QStringLiteral("通　信"));
    ASSERT_EQ(host.confirmations.size(), 1);
    EXPECT_EQ(
        host.confirmations[0],
        "现在准备写数据，通信地址999999999999是广播地址，线上所有电表都将执行此命令！确定吗？");
    EXPECT_TRUE(heard().isEmpty());

    host.clear();
    drive.text(kNumber) = QStringLiteral("1");
    drive.text(QStringLiteral("电表/缩位字符")) = QStringLiteral("A");
    host.answers = {false};
    drive.press(QStringLiteral("清  零"));
    ASSERT_EQ(host.confirmations.size(), 1);
    EXPECT_TRUE(host.confirmations[0].startsWith(
        QStringLiteral("将要清除电量数据，通信地址AAAAAAAAAAA1含通配符AA")));
    EXPECT_TRUE(heard().isEmpty());

    // 设表号 always reaches every meter: refused, nothing goes out.
    host.clear();
    host.answers = {false};
    drive.press(QStringLiteral("设表号"));
    ASSERT_EQ(host.confirmations.size(), 1);
    EXPECT_TRUE(host.confirmations[0].contains(QStringLiteral("999999999999")));
    EXPECT_TRUE(heard().isEmpty());
}

TEST_F(ZheJiangTest, SetMeterNumberGoesToTheBroadcastAddressOnceAgreed) {
    drive.text(kNumber) = QStringLiteral("123");
    meter.setAnswerBroadcastWriteAddress(true);
    drive.press(QStringLiteral("设表号"));
    // Control 0A carries the six number bytes last to first, so "123" becomes 23 01 00 00 00 00
    // plus 0x33 each.
    EXPECT_EQ(heard(), QStringList{"68 99 99 99 99 99 99 68 0A 06 56 34 33 33 33 33 CC 16"});
    EXPECT_EQ(meter.address(), "000000000123");
    EXPECT_EQ(host.status, (QStringList{"正在设置表号！", "设置表号成功！"}));
}

TEST_F(ZheJiangTest, ClearSendsLevelZeroAndTheLowSixDigitsOnce) {
    // Even with a failure count of 3, each successful clear writes its frame only once.
    setInt("FAILURECOUNT", 3);
    drive.text(kNumber) = QStringLiteral("000000000001");
    for (const char* password : {"482913", "00482913"}) {
        host.clear();
        drive.text(kOldPassword) = QString::fromLatin1(password);
        drive.press(QStringLiteral("清  零"));
        EXPECT_EQ(host.confirmations, QStringList{"将要清除电量数据，确定吗？"});
        // Control 09 sends level byte 00 and then the low six password digits as three bytes, low
        // first. So "482913" and "00482913" give the same frame.
        EXPECT_EQ(written(), "FE FE FE FE 68 01 00 00 00 00 00 68 09 04 33 46 5C 7B 2E 16")
            << password;
        EXPECT_EQ(host.status, (QStringList{"正在清零！", "清零成功！"}));
    }
    EXPECT_EQ(meter.item(0x9010), Hex("00 00 00 00"));
    EXPECT_EQ(meter.item(0xB21B), Hex("03 00"));
    meter.clearRequests();
}

TEST_F(ZheJiangTest, AFailedDisplayTimeReadShows99AndIsNeverWrittenBack) {
    drive.text(kNumber) = QStringLiteral("000000000001");
    meter.setItemFault(0xC113, sim::Fault{.silent = true});
    drive.tick(QStringLiteral("数据项/循显时间"));
    drive.press(QStringLiteral("通　信"));
    // An unanswered 0xC113 read leaves 99 in the field. The write pass then refuses with a message
    // naming the item, and asks no confirmation.
    EXPECT_EQ(drive.number(QStringLiteral("数据项/循显时间值")), 99);
    heard();

    writeMode();
    drive.press(QStringLiteral("通　信"));
    EXPECT_TRUE(host.confirmations.isEmpty());
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_TRUE(host.messages[0].contains(QStringLiteral("循显时间")));
    EXPECT_TRUE(heard().isEmpty());

    // Once the user typed a value (even 99) it is written.
    drive.typeNumber(QStringLiteral("数据项/循显时间值"), 99);
    drive.press(QStringLiteral("通　信"));
    // Once typed, 99 is written as CC (0x99 + 0x33). The password is all zeros because no old
    // password was entered.
    EXPECT_EQ(heard(), QStringList{"68 01 00 00 00 00 00 68 04 07 46 F4 33 33 33 33 CC AE 16"});
}

TEST_F(ZheJiangTest, CompareClockAddsTheComparisonToTheStatus) {
    drive.text(kNumber) = QStringLiteral("000000000001");
    drive.tick(QStringLiteral("数据项/比较时钟"));
    drive.press(QStringLiteral("通　信"));
    // The date value ends with the weekday byte, here 03.
    EXPECT_EQ(drive.text(QStringLiteral("数据项/日期值")), "26040103");
    // Each text compares the meter's reply with the PC clock at the time it arrived.
    EXPECT_TRUE(host.status.contains(QStringLiteral(
        "读数据正确返回------校验和正确 电表日期为：26040103 计算机日期为：26040103")));
    EXPECT_TRUE(host.status.contains(
        QStringLiteral("读数据正确返回------校验和正确 电表时钟为：013006 计算机时钟为：013007")));
}

TEST_F(ZheJiangTest, CoupledBoxesAndSelectAll) {
    drive.tick(QStringLiteral("当月有功电量/总电量"));
    drive.tick(QStringLiteral("当月有功电量/块抄"));
    // Ticking 块抄 unticks the single total box, and ticking 表号 unticks 修改表号为.
    EXPECT_FALSE(drive.ticked(QStringLiteral("当月有功电量/总电量")));
    drive.tick(QStringLiteral("电表/修改表号为"));
    drive.tick(QStringLiteral("电表/表号"));
    EXPECT_FALSE(drive.ticked(QStringLiteral("电表/修改表号为")));

    drive.press(QStringLiteral("全  选"));
    EXPECT_TRUE(drive.ticked(QStringLiteral("上上月有功电量/费率4")));
    EXPECT_TRUE(drive.ticked(QStringLiteral("日时段表/日时段")));
    EXPECT_TRUE(drive.ticked(QStringLiteral("当月有功电量/块抄")));  // kept from before
    drive.tick(QStringLiteral("电表/修改表号为"));
    drive.tick(QStringLiteral("数据项/校对时钟"));
    drive.press(QStringLiteral("全  清"));
    EXPECT_FALSE(drive.ticked(QStringLiteral("当月有功电量/块抄")));
    EXPECT_FALSE(drive.ticked(QStringLiteral("数据项/日期")));
    EXPECT_TRUE(drive.ticked(QStringLiteral("电表/修改表号为")));
    EXPECT_TRUE(drive.ticked(QStringLiteral("数据项/校对时钟")));
}

TEST_F(ZheJiangTest, BroadcastClockAndHelp) {
    drive.press(QStringLiteral("广播校时"));
    EXPECT_EQ(host.confirmations, QStringList{"现在准备广播校时，所有电表时钟均可能改变！！"});
    // ss mm hh DD MM YY of Beijing time 26-04-01 01:30:05.
    EXPECT_EQ(written(), "FE FE FE FE 68 99 99 99 99 99 99 68 08 06 38 63 34 34 37 59 07 16");
    EXPECT_TRUE(host.status.isEmpty());
    drive.press(QStringLiteral("帮  助"));
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_TRUE(host.messages[0].startsWith(QStringLiteral("设置电量数据时请选择“块抄”")));
    EXPECT_TRUE(host.messages[0].endsWith(QStringLiteral("电量单位为：0.01kW·h  ")));
}

}  // namespace
