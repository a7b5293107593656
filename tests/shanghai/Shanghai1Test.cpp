// The Shanghai protocol screen against the simulated Shanghai meter.
#include <gtest/gtest.h>

#include <functional>

#include "Shanghai1.h"
#include "ShanghaiFixture.h"

namespace {

using namespace shanghai_test;

class Shanghai1Test : public ShanghaiFixture {
public:
    Shanghai1Test() {
        // The screen is opened before the fields are typed, as a user would open it first.
        screen.opening();
        // To the meter by its address unless a test says otherwise: no question asked.
        d.number(QStringLiteral("地址选择/地址选择")) = 1;
        d.text(QStringLiteral("地址选择/表地址")) = QStringLiteral("12A345678");
    }
    // Returns a reference into the driver, so assigning to it edits the screen's field.
    QString& field(const char* path) { return d.text(QString::fromUtf8(path)); }

    // Declared before d, so the Driver is built from an already constructed screen.
    quarvel::CShanghai1 screen;
    Driver d{screen};
};

TEST_F(Shanghai1Test, EachButtonSendsItsFrame) {
    struct Case {
        const char* button;
        std::function<void(Shanghai1Test&)> setUp;
        const char* frame;
    };
    const Case cases[] = {
        {"读表址", {}, "FE FE 68 FF FF FF FF FF FF 68 94 00 5E 16 16"},
        {"写表址", {}, "FE FE 68 78 56 34 41 12 FF 68 D4 09 4C A6 83 AB 89 67 74 45 32 FC 16 16"},
        {"读电量", {}, "FE FE 68 78 56 34 41 12 FF 68 99 00 BD 16 16"},
        {"写电量",
         [](Shanghai1Test& t) {
             t.field("电量/平时段电量") = QStringLiteral("123456");
             t.field("电量/谷时段电量") = QStringLiteral("789");
         },
         "FE FE 68 78 56 34 41 12 FF 68 D9 0B 4C A6 83 89 67 45 33 BC 3A 33 33 41 16 16"},
        {"读时钟", {}, "FE FE 68 78 56 34 41 12 FF 68 93 00 B7 16 16"},
        {"写时钟", [](Shanghai1Test& t) { t.field("时钟/电表时钟") = QStringLiteral("010603"); },
         "FE FE 68 78 56 34 41 12 FF 68 D3 06 4C A6 83 36 39 34 15 16 16"},
        {"比较时钟", {}, "FE FE 68 78 56 34 41 12 FF 68 93 00 B7 16 16"},
        {"读常数", {}, "FE FE 68 78 56 34 41 12 FF 68 A4 00 C8 16 16"},
        {"写常数",
         [](Shanghai1Test& t) {
             t.field("常数/电表常数") = QStringLiteral("C80");
             t.field("常数/电机常数") = QStringLiteral("64");
         },
         "FE FE 68 78 56 34 41 12 FF 68 E4 07 4C A6 83 B3 3F 97 33 40 16 16"},
        {"抄读", {}, "FE FE 68 78 56 34 41 12 FF 68 9B 00 BF 16 16"},
        // Boxes 1, 2 and 4 ticked: period 2 fills the six slots after it.
        {"设置",
         [](Shanghai1Test& t) {
             t.field("时段表/时段1值") = QStringLiteral("083002");
             t.field("时段表/时段2值") = QStringLiteral("120001");
             t.field("时段表/时段4值") = QStringLiteral("220004");
             for (const char* box : {"时段表/时段1", "时段表/时段2", "时段表/时段4"})
                 t.d.box(QString::fromUtf8(box)) = true;
         },
         "FE FE 68 78 56 34 41 12 FF 68 DB 13 4C A6 83 63 FB 33 C5 33 C5 33 C5 33 C5 33 C5 33 "
         "C5 33 C5 AD 16 16"},
        {"修改密码", [](Shanghai1Test& t) { t.field("密码/新密码") = QStringLiteral("123456"); },
         "FE FE 68 78 56 34 41 12 FF 68 D5 06 4C A6 83 89 67 45 A9 16 16"},
        // The password the meter accepted just now is the one sent from here on.
        {"倒　走", {}, "FE FE 68 78 56 34 41 12 FF 68 D6 03 89 67 45 32 16 16"},
    };
    // The cases share the fixture's screen and meter and run in the listed order. Fields set by
    // earlier setUp functions stay set, and the meter keeps the password changed by 修改密码.
    for (const Case& c : cases) {
        // An empty std::function means the case needs no setup.
        if (c.setUp) c.setUp(*this);
        // Drains earlier output, so the call after the press returns only this button's frame.
        written();
        // Clears messages, status and confirmations, so the checks see only this press.
        host.clear();
        d.press(QString::fromUtf8(c.button));
        EXPECT_EQ(written(), c.frame) << c.button;
        // Every one of them is answered: no time-out, no error.
        EXPECT_FALSE(host.status.contains(QStringLiteral("超时！"))) << c.button;
        // With address choice 1, no button should ask for confirmation.
        EXPECT_TRUE(host.confirmations.isEmpty()) << c.button;
    }
    // The meter now holds the password sent by the 修改密码 case.
    EXPECT_EQ(meter.password(0), "123456");
}

TEST_F(Shanghai1Test, ClockFromThePcIsBeijingTime) {
    // The PC clock at 17:05:09 UTC: 01:05:09 in Beijing, sent second, minute, hour.
    d.press(QStringLiteral("校时钟"));
    EXPECT_EQ(written(), "FE FE 68 78 56 34 41 12 FF 68 D3 06 4C A6 83 3C 38 34 1A 16 16");
    EXPECT_EQ(host.messages, QStringList{"写时钟成功！"});
}

TEST_F(Shanghai1Test, ReadRepliesFillTheFields) {
    d.press(QStringLiteral("读时钟"));
    EXPECT_EQ(field("时钟/电表时钟"), "010509");
    // Sets the address to a wrong value first, so the address read has to overwrite it.
    field("地址选择/表地址") = QStringLiteral("1");
    d.press(QStringLiteral("读表址"));
    EXPECT_EQ(field("地址选择/表地址"), "12A345678");
    d.press(QStringLiteral("读电量"));
    // The stored values come back padded to eight digits.
    EXPECT_EQ(field("电量/平时段电量"), "00123456");
    EXPECT_EQ(field("电量/谷时段电量"), "00006789");
    d.press(QStringLiteral("读常数"));
    // Constants are shown as four hex digits with their decimal value beside them: 0x0c80 is 3200
    // and 0x64 is 100.
    EXPECT_EQ(field("常数/电表常数"), "0c80");
    EXPECT_EQ(field("常数/电表常数（十进制）"), "3200");
    EXPECT_EQ(field("常数/电机常数"), "0064");
    EXPECT_EQ(field("常数/电机常数（十进制）"), "100");
    d.press(QStringLiteral("抄读"));
    EXPECT_EQ(field("时段表/时段1值"), "000003");
    EXPECT_EQ(field("时段表/时段2值"), "080001");
    EXPECT_EQ(field("时段表/时段3值"), "110002");
    EXPECT_EQ(field("时段表/时段8值"), "220004");
    // A read leaves the period boxes unticked.
    EXPECT_FALSE(d.box(QStringLiteral("时段表/时段1")));
}

TEST_F(Shanghai1Test, WrittenValuesReachTheMeterAndSuccessIsShown) {
    field("电量/平时段电量") = QStringLiteral("123456");
    field("电量/谷时段电量") = QStringLiteral("789");
    d.press(QStringLiteral("写电量"));
    EXPECT_EQ(host.messages, QStringList{"写电量成功！"});
    // The meter stores each value in four bytes, low byte first: "123456" becomes 56 34 12 00 and
    // "789" becomes 89 07 00 00.
    EXPECT_EQ(HexText(*meter.item(0xF099)), "56 34 12 00 89 07 00 00");
    host.clear();
    field("时钟/电表时钟") = QStringLiteral("235958");
    d.press(QStringLiteral("写时钟"));
    EXPECT_EQ(host.messages, QStringList{"写时钟成功！"});
    // Only the time of day is compared; the date part is not part of this write.
    EXPECT_EQ(meter.meterTime().time().toString(QStringLiteral("hhmmss")), "235958");
    host.clear();
    d.press(QStringLiteral("倒　走"));
    EXPECT_EQ(host.messages, QStringList{"设置计度器倒走成功！"});
}

TEST_F(Shanghai1Test, WrongChecksumIsAnErrorNotAReading) {
    sim::Fault fault;
    fault.badChecksum = true;
    meter.setNextFault(fault);
    d.press(QStringLiteral("读电量"));
    // The reply with the bad checksum leaves the field untouched.
    EXPECT_EQ(field("电量/平时段电量"), "");
    EXPECT_EQ(host.lastStatus(), "校验和错误");
    // A write whose confirmation fails its checksum is not reported as done.
    meter.setNextFault(fault);
    host.clear();
    d.press(QStringLiteral("倒　走"));
    EXPECT_TRUE(host.messages.isEmpty());
    EXPECT_EQ(host.lastStatus(), "校验和错误");
}

TEST_F(Shanghai1Test, ShortReplyAndSilence) {
    sim::Fault cut;
    cut.truncateTo = 12;  // preamble and the frame up to its length byte
    meter.setNextFault(cut);
    d.press(QStringLiteral("读时钟"));
    // A truncated reply is reported as a message, and the field stays empty.
    EXPECT_EQ(host.messages, QStringList{"接收不正确！"});
    EXPECT_EQ(field("时钟/电表时钟"), "");
    host.clear();
    sim::Fault silent;
    silent.silent = true;
    meter.setNextFault(silent);
    d.press(QStringLiteral("读时钟"));
    EXPECT_TRUE(host.messages.isEmpty());
    // Silence sets only the time-out status, with no message box.
    EXPECT_EQ(host.lastStatus(), "超时！");
}

TEST_F(Shanghai1Test, PasswordChangesOnlyWhenTheMeterAccepted) {
    // Refused: the meter holds another password and stays silent.
    meter.setPassword(0, QStringLiteral("111111"));
    field("密码/新密码") = QStringLiteral("123456");
    d.press(QStringLiteral("修改密码"));
    // After the refusal, the password field keeps its value from opening.
    EXPECT_EQ(field("密码/密码"), "507319");
    EXPECT_EQ(meter.password(0), "111111");
    // Accepted: the new password is the one in use from now on.
    field("密码/密码") = QStringLiteral("111111");
    d.press(QStringLiteral("修改密码"));
    EXPECT_EQ(host.messages.back(), "修改密码成功！");
    EXPECT_EQ(field("密码/密码"), "123456");
    EXPECT_EQ(meter.password(0), "123456");
    written();
    d.press(QStringLiteral("倒　走"));
    EXPECT_EQ(written(), "FE FE 68 78 56 34 41 12 FF 68 D6 03 89 67 45 32 16 16");
}

TEST_F(Shanghai1Test, PasswordSentIsTheOneShownAtThePress) {
    field("密码/密码") = QStringLiteral("000001");
    written();
    d.press(QStringLiteral("倒　走"));
    // The password field's current text at the press is what goes into the frame, not a value
    // saved earlier.
    EXPECT_EQ(written(), "FE FE 68 78 56 34 41 12 FF 68 D6 03 34 33 33 97 16 16");
    // A password that is not six digits is refused before anything is sent.
    field("密码/密码") = QStringLiteral("123");
    host.clear();
    d.press(QStringLiteral("倒　走"));
    EXPECT_EQ(written(), "");
    EXPECT_EQ(host.messages, QStringList{"密码必须为6位数字！"});
}

TEST_F(Shanghai1Test, AddressOfWrongLengthIsRefusedAndNothingSent) {
    // Seven, eight and zero characters are refused; the fixture's nine-character address is
    // accepted.
    for (const char* address : {"2468013", "24680135", ""}) {
        field("地址选择/表地址") = QString::fromLatin1(address);
        host.clear();
        d.press(QStringLiteral("读电量"));
        EXPECT_EQ(written(), "") << address;
        EXPECT_EQ(host.messages, QStringList{"表地址不正确"}) << address;
    }
    // Six characters or fewer are a short address: sent, and this meter is not it.
    field("地址选择/表地址") = QStringLiteral("246801");
    // A six-character address gives a different, shorter address field in the frame.
    d.press(QStringLiteral("读电量"));
    EXPECT_EQ(written(), "FE FE 68 01 68 24 FF FF FF 68 99 00 F3 16 16");
}

TEST_F(Shanghai1Test, InputChecksSendNothing) {
    struct Case {
        const char* button;
        const char* path;
        const char* value;
        const char* message;
    };
    const Case cases[] = {
        {"写表址", "地址选择/表地址", "12345678", "地址长度必须为9！"},
        {"写电量", "电量/平时段电量", "", "电量长度不正确！"},
        {"写时钟", "时钟/电表时钟", "01060", "请正确设置时间，如010603表示1时6分3秒"},
    };
    for (const Case& c : cases) {
        // Every field is reset to a valid value before each case, so only c.path is wrong. The
        // chained assignment sets both energy fields.
        field("电量/平时段电量") = field("电量/谷时段电量") = QStringLiteral("1");
        field("时钟/电表时钟") = QStringLiteral("010603");
        field("地址选择/表地址") = QStringLiteral("12A345678");
        field(c.path) = QString::fromUtf8(c.value);
        host.clear();
        written();
        d.press(QString::fromUtf8(c.button));
        EXPECT_EQ(written(), "") << c.button;
        EXPECT_EQ(host.messages, QStringList{QString::fromUtf8(c.message)}) << c.button;
    }
    // 设置 with the first period clear sends nothing.
    d.box(QStringLiteral("时段表/时段2")) = true;
    // Only period 2 is ticked here.
    d.press(QStringLiteral("设置"));
    EXPECT_EQ(written(), "");
}

TEST_F(Shanghai1Test, BroadcastWritesAskNamingTheAddress) {
    d.number(QStringLiteral("地址选择/地址选择")) = 0;
    // The host's queued answer declines the first confirmation it is asked for.
    host.answers = {false};
    d.press(QStringLiteral("倒　走"));
    EXPECT_EQ(written(), "");
    ASSERT_EQ(host.confirmations.size(), 1);
    EXPECT_TRUE(host.confirmations[0].contains(QStringLiteral("FFFFFFFFFFFF")));
    // Agreed: sent to every meter; reads at the broadcast address ask nothing.
    host.clear();
    d.press(QStringLiteral("倒　走"));
    EXPECT_EQ(written(), "FE FE 68 FF FF FF FF FF FF 68 D6 03 4C A6 83 18 16 16");
    // Exactly one confirmation again, for this press only.
    EXPECT_EQ(host.confirmations.size(), 1);
    host.clear();
    d.press(QStringLiteral("读表址"));
    d.press(QStringLiteral("读电量"));
    EXPECT_TRUE(host.confirmations.isEmpty());
    // 写表址 by broadcast would number every meter alike: it asks too.
    host.answers = {false};
    written();
    // Declined, so nothing is written.
    d.press(QStringLiteral("写表址"));
    EXPECT_EQ(written(), "");
    EXPECT_EQ(host.confirmations.size(), 1);
}

TEST_F(Shanghai1Test, CompareClockShowsThePcTime) {
    d.press(QStringLiteral("比较时钟"));
    // The meter's clock is read into the field, and the PC time is shown in a message.
    EXPECT_EQ(field("时钟/电表时钟"), "010509");
    EXPECT_EQ(host.messages, QStringList{"计算机时间是1:5:9"});
}

// Builds its own link and settings instead of using the fixture, so that the setting is written
// before the screen opens.
TEST(Shanghai1Settings, BuiltInPasswordIsASettingAndFieldsAreSecret) {
    platform::VirtualClock clock;
    platform::MemoryLine line{clock};
    platform::MemorySettingsStore settings;
    testing_support::RecordingHost host;
    platform::SilentSound sound{clock};
    quarvel::CCommunication comm{line.hostPort(), clock, settings, host, sound};
    quarvel::CommBinding binding{comm};
    // Written before opening, which reads it into both password fields.
    settings.writeText(quarvel::kSection, QStringLiteral("ShangHaiDefaultPassword"),
                       QStringLiteral("246810"));
    quarvel::CShanghai1 screen;
    screen.opening();
    Driver d{screen};
    EXPECT_EQ(d.text(QStringLiteral("密码/密码")), "246810");
    EXPECT_EQ(d.text(QStringLiteral("密码/新密码")), "246810");
    EXPECT_TRUE(d.control(QStringLiteral("密码/密码")).secret);
    EXPECT_TRUE(d.control(QStringLiteral("密码/新密码")).secret);
    // A later opening keeps what the user typed.
    d.text(QStringLiteral("密码/密码")) = QStringLiteral("000000");
    // Opening again must not overwrite a password the user changed.
    screen.opening();
    EXPECT_EQ(d.text(QStringLiteral("密码/密码")), "000000");
}

}  // namespace
