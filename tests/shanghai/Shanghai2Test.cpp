// The second Shanghai screen against the simulated Shanghai meter.
#include <gtest/gtest.h>

#include "Shanghai2.h"
#include "ShanghaiFixture.h"

namespace {

using namespace shanghai_test;

class Shanghai2Test : public ShanghaiFixture {
public:
    Shanghai2Test() {
        screen.opening();
        d.number(QStringLiteral("地址选择/地址选择")) = 1;
        d.text(QStringLiteral("地址选择/通信地址值")) = QStringLiteral("12A345678");
    }
    QString& field(const char* path) { return d.text(QString::fromUtf8(path)); }
    bool& box(const char* path) { return d.box(QString::fromUtf8(path)); }
    void press(const char* caption) { d.press(QString::fromUtf8(caption)); }
    // Splits the written hex text at each " 16 FE" join between frames; that separator text is
    // removed from the pieces.
    QStringList sent() { return written().split(QStringLiteral(" 16 FE"), Qt::SkipEmptyParts); }

    quarvel::CShanghai2 screen;
    Driver d{screen};
};

TEST_F(Shanghai2Test, ReadPassAsksTheAddressOfEveryMeterAndTheRestOfTheChosenOne) {
    box("地址选择/通信地址") = true;
    box("时钟/时钟（时分秒）") = true;
    written();
    press("读数据");
    EXPECT_EQ(written(),
              "FE FE FE FE 68 FF FF FF FF FF FF 68 94 00 5E 16 "
              "FE FE FE FE 68 78 56 34 41 12 FF 68 93 00 B7 16");
    // The address read from the meter is written back into the field.
    EXPECT_EQ(field("地址选择/通信地址值"), "12A345678");
    EXPECT_TRUE(field("时钟/时钟（时分秒）值").startsWith(QStringLiteral("0105")));
    EXPECT_TRUE(field("时钟/计算机时钟").startsWith(QStringLiteral("0105")));
    EXPECT_TRUE(host.status.contains(QStringLiteral("正在抄读通信地址")));
    // The status must match exactly, trailing spaces included.
    EXPECT_EQ(host.lastStatus(), "校验和正确    ");
}

TEST_F(Shanghai2Test, AddressWriteDoesNotTurnTheRestOfThePassIntoABroadcast) {
    box("地址选择/通信地址") = true;
    box("时钟/时钟（时分秒）") = true;
    field("时钟/时钟（时分秒）值") = QStringLiteral("235958");
    written();
    press("写数据");
    EXPECT_EQ(written(),
              "FE FE FE FE 68 FF FF FF FF FF FF 68 D4 09 4C A6 83 AB 89 67 74 45 32 A2 16 "
              "FE FE FE FE 68 78 56 34 41 12 FF 68 D3 06 4C A6 83 8B 8C 56 DF 16");
    // The address write reaches every meter: asked once, naming the address.
    ASSERT_EQ(host.confirmations.size(), 1);
    EXPECT_TRUE(host.confirmations[0].contains(QStringLiteral("FFFFFFFFFFFF")));
    // The clock write still goes to the meter's own address, and its success ends the status.
    EXPECT_EQ(host.lastStatus(), "校验和正确    写时钟成功！");
}

TEST_F(Shanghai2Test, EveryItemIsCheckedBeforeAnythingIsSent) {
    struct Case {
        const char* box;
        const char* path;
        const char* value;
        const char* message;
    };
    const Case cases[] = {
        {"日时段表/日时段", nullptr, nullptr, "请选择要设置的时段，并正确输入数据！"},
        {"时钟/时钟（带年月日）", "时钟/时钟（带年月日）值", "2403110105",
         "请正确输入，按年月日时分秒，如0310134600"},
        {"时钟/时钟（时分秒）", "时钟/时钟（时分秒）值", "01060", "时钟输入不正确！请重新输入"},
        {"密码/修改密码", "密码/新密码", "123", "新密码必须为6位数字！"},
        {"其它/显示方式", "密码/原密码", "5073", "密码必须为6位数字！"},
    };
    for (const Case& c : cases) {
        // Clears every box, so only the boxes ticked below take part in each case.
        screen.selectAll(false);
        // A valid item is ticked alongside the bad one, so the expected empty output shows the
        // whole pass stops before sending anything.
        box("其它/显示方式") = true;
        box(c.box) = true;
        if (c.path) field(c.path) = QString::fromUtf8(c.value);
        host.clear();
        written();
        press("写数据");
        EXPECT_EQ(written(), "") << c.box;
        EXPECT_EQ(host.messages, QStringList{QString::fromUtf8(c.message)}) << c.box;
        // Restores a valid 原密码 value after the case that shortens it.
        field("密码/原密码") = QStringLiteral("507319");
    }
}

TEST_F(Shanghai2Test, EnergyWriteAndEnergyClearSayWhichWasDone) {
    box("当前平谷电量(*0.01)/当前平谷电量(*0.01)") = true;
    field("当前平谷电量(*0.01)/平") = QStringLiteral("123456");
    field("当前平谷电量(*0.01)/谷") = QStringLiteral("789");
    press("写数据");
    EXPECT_EQ(host.lastStatus(), "校验和正确    写电量成功！");
    EXPECT_EQ(HexText(*meter.item(0xF099)), "56 34 12 00 89 07 00 00");
    screen.selectAll(false);
    box("当前平谷电量(*0.01)/清当前平谷电量") = true;
    press("写数据");
    EXPECT_EQ(host.lastStatus(), "校验和正确    清当前累计平谷电量成功");
    // Clearing sets all eight bytes of the item to zero.
    EXPECT_EQ(HexText(*meter.item(0xF099)), "00 00 00 00 00 00 00 00");
}

TEST_F(Shanghai2Test, PasswordFollowsItsFieldAndChangesOnlyWhenAccepted) {
    box("密码/修改密码") = true;
    field("密码/新密码") = QStringLiteral("123456");
    // Refused (the meter holds another password): 原密码 stays.
    meter.setPassword(0, QStringLiteral("111111"));
    press("写数据");
    EXPECT_EQ(field("密码/原密码"), "507319");
    EXPECT_EQ(meter.password(0), "111111");
    // The password typed into 原密码 is the one sent, and an opening keeps it.
    field("密码/原密码") = QStringLiteral("111111");
    // Opening after typing keeps the typed 原密码, which is then the password sent.
    screen.opening();
    press("写数据");
    EXPECT_EQ(meter.password(0), "123456");
    EXPECT_EQ(field("密码/原密码"), "123456");
    EXPECT_EQ(host.lastStatus(), "校验和正确    修改密码成功！");
}

TEST_F(Shanghai2Test, WrongChecksumAndShortRepliesAreFailures) {
    // With this setting at 2, the failed reply is followed by a second request, as heard() shows.
    setInt("FAILURECOUNT", 2);
    box("当前平谷电量(*0.01)/当前平谷电量(*0.01)") = true;
    sim::Fault bad;
    bad.badChecksum = true;
    meter.setNextFault(bad);
    press("读数据");
    // The first reply failed its checksum: not decoded, tried again, then read.
    EXPECT_EQ(heard().size(), 2);
    EXPECT_TRUE(host.status.contains(QStringLiteral("校验和错误")));
    EXPECT_EQ(field("当前平谷电量(*0.01)/平"), "00123456");
    // Faults are cleared before the truncation fault is set.
    meter.clearFaults();
    sim::Fault cut;
    cut.truncateTo = 14;
    meter.setNextFault(cut);
    field("当前平谷电量(*0.01)/平").clear();
    // Set to 1 here, so the truncated reply is not retried and becomes the final result.
    setInt("FAILURECOUNT", 1);
    host.clear();
    press("读数据");
    // The status shows the failure, and the field stays empty.
    EXPECT_EQ(host.lastStatus(), "    接收不正确！");
    EXPECT_EQ(field("当前平谷电量(*0.01)/平"), "");
}

TEST_F(Shanghai2Test, ReadsFillEveryGroup) {
    // Ticks every box, so each group's read runs.
    screen.selectAll(true);
    box("上月数据/上月数据") = true;
    press("读数据");
    EXPECT_EQ(field("当前峰平谷电量（0.01）/峰"), "00025000");
    EXPECT_EQ(field("常数/电表常数（十进制）"), "3200");
    EXPECT_EQ(field("最大需量/当前最大需量及时间值"), "1234--06151430");
    EXPECT_EQ(field("日时段表/时段1值"), "220004");  // the first pair is the last period
    EXPECT_EQ(field("日时段表/时段8值"), "000003");
    EXPECT_EQ(field("其它/自动转存日值"), "0100");
    EXPECT_EQ(field("其它/最近一次编程时间值"), "2603121630");
    EXPECT_EQ(field("最大需量/需量周期值"), "15");
    EXPECT_EQ(field("上月数据/最大需量"), "0425");
    EXPECT_EQ(field("手动清零最大需量记录/手动清零的最大需量"), "0250");
    EXPECT_TRUE(box("其它/显示峰电量"));
    // Display and freeze boxes are set from the bits of the meter's reply.
    EXPECT_FALSE(box("其它/显示最大需量"));
    EXPECT_TRUE(box("最大需量/最大需量自动清零冻结"));
    EXPECT_FALSE(box("最大需量/最大需量手动清零冻结"));
    // The dated clock and the PC clock beside it, across midnight into the next day.
    EXPECT_EQ(field("时钟/时钟（带年月日）值").left(10), "2403110105");
    EXPECT_EQ(field("时钟/计算机时钟").left(10), "2403110105");
}

TEST_F(Shanghai2Test, DisplayByteAndLastMonthChoice) {
    screen.selectAll(false);
    box("其它/显示方式") = true;
    box("其它/显示峰电量") = true;
    box("其它/显示平电量") = true;
    box("其它/显示最大需量") = true;
    written();
    press("写数据");
    // The ticked display boxes are sent in a single write.
    EXPECT_EQ(written(), "FE FE FE FE 68 78 56 34 41 12 FF 68 ED 04 4C A6 83 3E C8 16");
    box("其它/显示平电量") = false;
    press("读数据");
    // The read sets the box again from the meter's stored display setting.
    EXPECT_TRUE(box("其它/显示平电量"));
    EXPECT_FALSE(box("其它/显示谷电量"));
    screen.selectAll(false);
    box("上月数据/上月数据") = true;
    // Type 0 selects a different read command than the one chosen at opening.
    d.number(QStringLiteral("上月数据/上月数据类型")) = 0;
    written();
    press("读数据");
    EXPECT_EQ(written(), "FE FE FE FE 68 78 56 34 41 12 FF 68 A9 00 CD 16");
    screen.opening();  // every opening selects 上月数据（总）
    press("读数据");
    EXPECT_EQ(written(), "FE FE FE FE 68 78 56 34 41 12 FF 68 A6 00 CA 16");
}

TEST_F(Shanghai2Test, ClockFromThePcWithTheSettingsOfTheOpening) {
    // A3 is 0xFF for this command whatever the address text holds.
    written();
    press("校对时钟");
    EXPECT_EQ(written(), "FE FE FE FE 68 78 56 34 FF 12 FF 68 D3 06 4C A6 83 3C 38 34 D8 16");
}

TEST_F(Shanghai2Test, PreambleAndTrailerAreThoseOfTheOpening) {
    // Preamble and trailer are read at opening; broadcast asks first.
    setInt("COUNTFE", 2);
    setInt("COUNT16", 2);
    screen.opening();
    d.number(QStringLiteral("地址选择/地址选择")) = 0;
    press("校对时钟");
    // The frame uses the preamble and trailer counts that this opening read.
    EXPECT_EQ(written(), "FE FE 68 FF FF FF FF FF FF 68 D3 06 4C A6 83 3C 38 34 C0 16 16 16");
    EXPECT_EQ(host.confirmations.size(), 1);
}

// 退　出 closes the window at once, also with edits never sent, and asks nothing.
TEST_F(Shanghai2Test, ExitClosesWithoutAsking) {
    field("当前平谷电量(*0.01)/平") = QStringLiteral("1");
    int exits = 0;
    // Counts buttons with this caption; exactly one is expected.
    for (const screen::Button& b : screen.buttons()) {
        if (b.caption != QStringLiteral("退　出")) continue;
        ++exits;
        EXPECT_EQ(b.role, screen::ButtonRole::Close);
        // Calls the handler directly, as a press would.
        if (b.handler) b.handler();
    }
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(host.confirmations.isEmpty());
}

}  // namespace
