/*
 * Exercises the main Changsha protocol screen through the fixture's Driver and simulated meter:
 * control names and defaults, the address pass, one write per item, the password change, the
 * display-code table, checks made before sending, the broadcast question, energy month
 * identifiers, error-word indicators, the credit decimal, short replies, and select all or clear
 * all. The fixture opens the screen and types password 12345678; write() chooses the write
 * direction and presses run. The expected frames are compared with everything written to the line,
 * and host's statuses, messages and confirmations show what the user would see.
 */
#include "ChangshaFixture.h"
#include "quarvel/regional/changsha/Changsha.h"

namespace changsha_test {
namespace {

// The screen's run caption contains a full-width space, unlike the captions in the child windows.
const QString kRun = QStringLiteral("通　信");
const QString kReadOk = QStringLiteral("读数据正确返回------校验和正确");
const QString kShort = QStringLiteral("接收不正确！请试试增加字节延时");

class ChangshaTest : public ChangshaFixture {
protected:
    ChangshaTest() {
        screen.opening();
        ui.text(QStringLiteral("密码")) = QStringLiteral("12345678");
    }
    void write() {
        ui.choose(QStringLiteral("操作/方向"), QStringLiteral("写"));
        ui.press(kRun);
    }
    // The paths are given as UTF-8 char pointers and converted with U before the Driver looks them
    // up.
    QString& field(const char* path) { return ui.text(U(path)); }
    bool& box(const char* path) { return ui.tick(U(path)); }

    quarvel::CChangsha screen;
    Driver ui{screen};
};

TEST_F(ChangshaTest, EveryControlHasANameAndTheDefaultsAreSet) {
    // The names are checked on the screen and on both child windows it owns.
    ExpectUniqueNames(screen);
    ExpectUniqueNames(screen.shiduan());
    ExpectUniqueNames(screen.events());
    EXPECT_EQ(screen.title(), "长沙澄岭表通信规约测试");
    EXPECT_EQ(field("设备地址值"), "000000000000");
    EXPECT_EQ(field("允许超功率报警次数值"), "1");
    EXPECT_EQ(field("脉冲常数值"), "200");
    EXPECT_TRUE(ui.control(QStringLiteral("密码")).secret);
    EXPECT_TRUE(ui.control(QStringLiteral("写密码值")).secret);
    EXPECT_EQ(ui.control(QStringLiteral("电表错误字/内卡")).kind, screen::ControlKind::Indicator);
}

// The address read goes to the broadcast address; the items after it go to the
// address the meter gave, not to broadcast.
TEST_F(ChangshaTest, AddressReadThenTheItemsGoToTheAddressRead) {
    // The typed address 777 is replaced by the one the meter gives: the address request goes to
    // the all-9 broadcast address with command 0D and no data, and the table-number read then goes
    // to 1234.
    field("设备地址值") = QStringLiteral("777");
    box("设备地址") = true;
    box("表号") = true;
    ui.press(kRun);
    EXPECT_EQ(takeWritten(), Hex("FE FE FE FE 68 99 99 99 99 99 99 68 0D 00 73 16 "
                                 "FE FE FE FE 68 34 12 00 00 00 00 68 01 02 65 F3 71 16"));
    // The address from the reply is shown padded to twelve digits.
    EXPECT_EQ(field("设备地址值"), "000000001234");
    EXPECT_EQ(field("表号值"), "000000001234");
    EXPECT_EQ(host.status,
              (QStringList{QStringLiteral("正在抄读设备地址"), QStringLiteral("抄读表地址成功！"),
                           QStringLiteral("正在抄读表号"), kReadOk}));
}

TEST_F(ChangshaTest, AddressReadWithoutAnswerKeepsTheTypedAddress) {
    // The handler returning nullopt means no reply, so the typed "1234" stays and still addresses
    // the table-number read.
    meter.setCommandHandler(0x0D, [](sim::MeterSim&, const sim::Request&) { return std::nullopt; });
    field("设备地址值") = QStringLiteral("1234");
    box("设备地址") = true;
    box("表号") = true;
    ui.press(kRun);
    EXPECT_EQ(field("设备地址值"), "1234");
    EXPECT_EQ(field("表号值"), "000000001234");
}

// "1234" reaches meter 000000001234 from the pass and from both windows alike.
TEST_F(ChangshaTest, PassAndWindowsPadTheAddressAlike) {
    field("设备地址值") = QStringLiteral("1234");
    box("表号") = true;
    ui.press(kRun);
    // "1234" becomes the address bytes 34 12 00 00 00 00, low byte first.
    const Bytes header = Hex("68 34 12 00 00 00 00 68");
    EXPECT_EQ(screen.header(), header);
    EXPECT_EQ(field("表号值"), "000000001234");

    field("密码") = QStringLiteral("123");
    ASSERT_EQ(ui.press(QStringLiteral("时区时段费率")), &screen.shiduan());
    EXPECT_EQ(screen.shiduan().header(), header);
    // The password "123" is padded to 00000123 and sent low byte first as 23 01 00 00.
    EXPECT_EQ(screen.shiduan().passwordBlock(), Hex("23 01 00 00"));
    ASSERT_EQ(ui.press(QStringLiteral("事件扩展")), &screen.events());
    EXPECT_EQ(screen.events().header(), header);
}

// The last member is the item name that appears in the status, which differs from the box caption
// for the date, the time, the credit and the run status.
struct WriteCase {
    const char* box;
    const char* value;
    const char* frame;
    const char* status;
};

TEST_F(ChangshaTest, WritesEachItemWithItsIdentifierPasswordAndValue) {
    // clang-format off
    const WriteCase cases[] = {
        {"允许超功率报警次数", "3", "FE FE FE FE 68 34 12 00 00 00 00 68 04 07 49 F6 AB 89 67 45 36 76 16", "允许超功率报警次数"},
        {"局域号", "123456789012", "FE FE FE FE 68 34 12 00 00 00 00 68 04 0C 67 F3 AB 89 67 45 45 C3 AB 89 67 45 48 16", "局域号"},
        {"电池使用时间", "1200", "FE FE FE FE 68 34 12 00 00 00 00 68 04 0A 4F F5 AB 89 67 45 33 45 33 33 26 16", "电池使用时间"},
        {"表号", "1234", "FE FE FE FE 68 34 12 00 00 00 00 68 04 0C 65 F3 AB 89 67 45 67 45 33 33 33 33 D6 16", "表号"},
        {"合闸延时", "30", "FE FE FE FE 68 34 12 00 00 00 00 68 04 07 49 F5 AB 89 67 45 63 A2 16", "合闸延时"},
        {"脉冲常数", "200", "FE FE FE FE 68 34 12 00 00 00 00 68 04 09 63 F3 AB 89 67 45 33 35 33 F4 16", "脉冲常数"},
        // Date and time are padded on the right.
        {"当前日期周次", "260401", "FE FE FE FE 68 34 12 00 00 00 00 68 04 0A 43 F3 AB 89 67 45 33 34 37 59 31 16", "日期"},
        {"剩余电费报警限额1", "10000", "FE FE FE FE 68 34 12 00 00 00 00 68 04 0A 4B F6 AB 89 67 45 33 33 34 33 12 16", "剩余电费报警限额1"},
        {"剩余电费报警限额2", "5000", "FE FE FE FE 68 34 12 00 00 00 00 68 04 0A 4C F5 AB 89 67 45 33 83 33 33 61 16", "剩余电费报警限额2"},
        {"超功率报警次数", "2", "FE FE FE FE 68 34 12 00 00 00 00 68 04 07 4A F6 AB 89 67 45 35 76 16", "超功率报警次数"},
        {"功率限额", "500", "FE FE FE FE 68 34 12 00 00 00 00 68 04 08 67 E9 AB 89 67 45 33 38 BD 16", "功率限额"},
        {"循显项目数", "12", "FE FE FE FE 68 34 12 00 00 00 00 68 04 07 47 F4 AB 89 67 45 45 81 16", "循显项目数"},
        {"循显时间", "5", "FE FE FE FE 68 34 12 00 00 00 00 68 04 07 46 F4 AB 89 67 45 38 73 16", "循显时间"},
        {"剩余电费(量)", "123450", "FE FE FE FE 68 34 12 00 00 00 00 68 04 0A 48 E5 AB 89 67 45 83 67 45 33 93 16", "剩余电费"},
        {"当前时间", "1230", "FE FE FE FE 68 34 12 00 00 00 00 68 04 09 44 F3 AB 89 67 45 33 63 45 15 16", "时间"},
        {"用户号", "12345678", "FE FE FE FE 68 34 12 00 00 00 00 68 04 0C 66 F3 AB 89 67 45 AB 89 67 45 33 33 A5 16", "用户号"},
        {"电表运行状态", "2", "FE FE FE FE 68 34 12 00 00 00 00 68 04 07 44 44 AB 89 67 45 35 BE 16", "电表运行状态字"},
    };
    // clang-format on
    field("设备地址值") = QStringLiteral("1234");
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.box);
        // host is cleared and the box is unticked after each write, so every case sees only its
        // own frame, exactly one confirmation and two statuses.
        host.clear();
        box(c.box) = true;
        ui.text(U(c.box) + QStringLiteral("值")) = U(c.value);
        write();
        box(c.box) = false;
        EXPECT_EQ(takeWritten(), Hex(c.frame));
        EXPECT_EQ(host.status, (QStringList{QStringLiteral("正在设置") + U(c.status),
                                            QStringLiteral("写数据正确------校验和正确")}));
        EXPECT_EQ(host.confirmations, QStringList{QStringLiteral("现在准备写数据，确定吗？")});
    }
    // The run status "2" is stored as 02 under 1111, and the local area number 123456789012 is
    // stored low byte first as 12 90 78 56 34 12.
    EXPECT_EQ(meter.item(0x1111), Hex("02"));
    EXPECT_EQ(meter.item(0xC034), Hex("12 90 78 56 34 12"));
}

TEST_F(ChangshaTest, AddressWriteIsBroadcastWithoutPasswordAndTheRestGoesToTheNewAddress) {
    field("设备地址值") = QStringLiteral("5678");
    box("设备地址") = true;
    box("合闸延时") = true;
    field("合闸延时值") = QStringLiteral("30");
    meter.setPassword(0, QStringLiteral("12345678"));
    write();
    const Bytes written = takeWritten();
    // The six data bytes are the new address 5678, low byte first, plus 0x33 on each byte: 0x78 +
    // 0x33 = 0xAB, 0x56 + 0x33 = 0x89, 0x00 + 0x33 = 0x33.
    const Bytes addressWrite =
        Hex("FE FE FE FE 68 99 99 99 99 99 99 68 0A 06 AB 89 33 33 33 33 76 16");
    ASSERT_GE(written.size(), addressWrite.size());
    EXPECT_EQ(Bytes(written.begin(), written.begin() + static_cast<long>(addressWrite.size())),
              addressWrite);
    // The item after the address write reaches the meter at its new address.
    EXPECT_EQ(meter.address(), "000000005678");
    EXPECT_EQ(meter.item(0xC216), Hex("30"));
    EXPECT_TRUE(host.status.contains(QStringLiteral("设置通信地址成功！")));
}

TEST_F(ChangshaTest, PasswordChangeSendsBothBlocksAndTheNewPasswordBecomesThePassword) {
    field("设备地址值") = QStringLiteral("1234");
    box("写密码") = true;
    field("写密码值") = QStringLiteral("87654321");
    write();
    // Data length 08 holds the old password block followed by the new one; after success the
    // password field takes the new value.
    EXPECT_EQ(takeWritten(),
              Hex("FE FE FE FE 68 34 12 00 00 00 00 68 0F 08 AB 89 67 45 54 76 98 BA 29 16"));
    EXPECT_EQ(field("密码"), "87654321");
    EXPECT_EQ(host.lastStatus(), "修改密码成功");
    EXPECT_EQ(meter.password(0), "87654321");
}

// The first write carries identifier C610 (0x43 − 0x33 = 0x10, 0xF9 − 0x33 = 0xC6) and the last
// carries C619, with entry "9010" sent as 43 C3 33.
TEST_F(ChangshaTest, DisplayCodeTableIsTenRequestsEntryKPlusOneFromC61k) {
    field("设备地址值") = QStringLiteral("1234");
    box("循显代码表数据块") = true;
    ui.text(QStringLiteral("循显代码表/1")) = QStringLiteral("9010");
    ui.text(QStringLiteral("循显代码表/10")) = QStringLiteral("19");
    write();
    const Bytes written = takeWritten();
    const Bytes first =
        Hex("FE FE FE FE 68 34 12 00 00 00 00 68 04 09 43 F9 AB 89 67 45 43 C3 33 78 16");
    const Bytes last =
        Hex("FE FE FE FE 68 34 12 00 00 00 00 68 04 09 4C F9 AB 89 67 45 4C 33 33 FA 16");
    ASSERT_EQ(written.size(), 10 * first.size());
    EXPECT_EQ(Bytes(written.begin(), written.begin() + 25), first);
    EXPECT_EQ(Bytes(written.end() - 25, written.end()), last);

    for (int k = 1; k <= 10; ++k) ui.text(QStringLiteral("循显代码表/%1").arg(k)).clear();
    ui.choose(QStringLiteral("操作/方向"), QStringLiteral("读"));
    ui.press(kRun);
    // Reads show each entry as six digits, and an entry that was written empty reads back as
    // 000000.
    EXPECT_EQ(ui.text(QStringLiteral("循显代码表/1")), "009010");
    EXPECT_EQ(ui.text(QStringLiteral("循显代码表/2")), "000000");  // written empty
    EXPECT_EQ(ui.text(QStringLiteral("循显代码表/10")), "000019");
    EXPECT_EQ(host.status.count(QStringLiteral("正在抄读循显代码表")), 10);
}

// The run-status value is checked before anything of the pass is sent.
TEST_F(ChangshaTest, RunStatusOtherThanZeroOneTwoStopsThePassBeforeAnythingIsSent) {
    field("设备地址值") = QStringLiteral("1234");
    box("合闸延时") = true;
    box("电表运行状态") = true;
    // Empty, non-digit and negative values are refused with the same message, before the
    // confirmation and before any frame, even though 合闸延时 is also ticked.
    for (const char* value : {"3", "", "A", "-1"}) {
        SCOPED_TRACE(value);
        host.clear();
        field("电表运行状态值") = U(value);
        write();
        EXPECT_TRUE(takeWritten().empty());
        EXPECT_EQ(host.messages, QStringList{QStringLiteral("运行状态字只能为0,1，2")});
        EXPECT_TRUE(host.confirmations.isEmpty());
    }
    field("电表运行状态值") = QStringLiteral("1");
    write();
    // A valid value after the refusals goes through and is stored as 01.
    EXPECT_EQ(meter.item(0x1111), Hex("01"));
}

TEST_F(ChangshaTest, WriteToTheBroadcastAddressNamesItInTheOneQuestion) {
    field("设备地址值") = QStringLiteral("999999999999");
    box("合闸延时") = true;
    // The one question is answered no, so nothing is written.
    host.answers = {false};
    write();
    EXPECT_TRUE(takeWritten().empty());
    ASSERT_EQ(host.confirmations.size(), 1);
    EXPECT_TRUE(host.confirmations[0].contains(QStringLiteral("999999999999是广播地址")));
}

struct MonthCase {
    const char* month;
    const char* block;  // frames of 块抄, 总电量 and 尖电量 ("" when none is sent)
    const char* total;
    const char* sharp;
};

TEST_F(ChangshaTest, MonthListChoosesTheEnergyIdentifiers) {
    const QString list = QStringLiteral("电量抄读/月份");
    // The lambda ticks a single box, runs, unticks it, and returns the identifier of a single
    // 18-byte request as four hex digits, high byte first; otherwise it returns the byte count, so
    // "0" means nothing was sent. For example, bytes 43 C3 give 0x10 and 0x90, which is "9010".
    const auto read = [this](const char* boxPath) {
        box(boxPath) = true;
        ui.press(kRun);
        box(boxPath) = false;
        const Bytes written = takeWritten();
        // DI0 DI1 of the request, minus the offset.
        return written.size() == 18 ? QStringLiteral("%1%2")
                                          .arg((written[15] - 0x33) & 0xFF, 2, 16, QLatin1Char('0'))
                                          .arg((written[14] - 0x33) & 0xFF, 2, 16, QLatin1Char('0'))
                                          .toUpper()
                                    : QString::number(written.size());
    };
    field("设备地址值") = QStringLiteral("1234");
    // For the past months only the block read sends a request; the total and sharp reads send
    // nothing.
    const MonthCase cases[] = {
        {"累计电量", "901F", "9010", "9011"},       {"本月用电量(单月值)", "903F", "9030", "9031"},
        {"上月末累计电量", "941F", "9410", "9411"}, {"上1月用电量(单月值)", "E31F", "0", "0"},
        {"上3月用电量(单月值)", "E33F", "0", "0"},  {"上12月用电量(单月值)", "E3CF", "0", "0"},
    };
    for (const MonthCase& c : cases) {
        SCOPED_TRACE(c.month);
        ui.choose(list, U(c.month));
        EXPECT_EQ(read("电量抄读/块抄"), U(c.block));
        EXPECT_EQ(read("电量抄读/总电量"), U(c.total));
        EXPECT_EQ(read("电量抄读/尖电量"), U(c.sharp));
    }
    // A block of a past month fills the five fields whatever month is chosen.
    ui.choose(list, QStringLiteral("上3月用电量(单月值)"));
    box("电量抄读/块抄") = true;
    ui.press(kRun);
    // The block of a past month fills the energy fields, which are shown as eight digits.
    EXPECT_EQ(field("电量抄读/总电量值"), "00581750");
    EXPECT_EQ(field("电量抄读/谷电量值"), "00581754");
}

TEST_F(ChangshaTest, ErrorWordLightsTheIndicatorsOfItsBits) {
    field("设备地址值") = QStringLiteral("1234");
    // 0x41 has bits 0 and 6 set, so only the first and the seventh indicators are lit and given
    // text; the rest stay empty and unchecked.
    meter.setItem(0xC020, Hex("41"));
    box("电表错误字") = true;
    ui.press(kRun);
    EXPECT_EQ(field("电表错误字值"), "41");
    const struct {
        const char* indicator;
        const char* text;
    } expected[] = {{"内卡", "内卡故障"},
                    {"继电器", ""},
                    {"时钟", ""},
                    {"负荷", ""},
                    {"外部电池", ""},
                    {"内部电池", ""},
                    {"剩余电费", "剩余电费<0"},
                    {"时区时段", ""}};
    for (const auto& e : expected) {
        const screen::Control& c = ui.control(QStringLiteral("电表错误字/") + U(e.indicator));
        EXPECT_EQ(*c.text, U(e.text)) << e.indicator;
        EXPECT_EQ(*c.checked, *e.text != '\0') << e.indicator;
    }
}

TEST_F(ChangshaTest, CreditIsAlsoShownAsASignedDecimal) {
    field("设备地址值") = QStringLiteral("1234");
    box("剩余电费(量)") = true;
    const struct {
        const char* data;
        const char* digits;
        const char* decimal;
    } cases[] = {{"00 01 00 00", "00000100", "256"},
                 {"FF FF FF FF", "ffffffff", "-1"},
                 {"00 00 00 80", "80000000", "-2147483648"}};
    for (const auto& c : cases) {
        meter.setItem(0xB215, Hex(c.data));
        ui.press(kRun);
        EXPECT_EQ(field("剩余电费(量)值"), U(c.digits)) << c.data;
        EXPECT_EQ(field("16进制"), U(c.decimal)) << c.data;
    }
}

// A reply shorter than its item's layout fills nothing and counts as a failed reply.
TEST_F(ChangshaTest, ShortRepliesFillNothingAndFail) {
    field("设备地址值") = QStringLiteral("1234");
    field("表号值") = QStringLiteral("keep");
    // Five bytes, one fewer than the six that the table number needs, so the field that held
    // "keep" is cleared and g_replyOk drops to 0.
    meter.setItem(0xC032, Hex("34 12 00 00 00"));
    box("表号") = true;
    ui.press(kRun);
    EXPECT_EQ(field("表号值"), "");
    EXPECT_EQ(host.lastStatus(), kShort);
    EXPECT_EQ(quarvel::g_replyOk, 0);

    // An address reply with five bytes leaves the address as typed.
    box("表号") = false;
    box("设备地址") = true;
    meter.setCommandHandler(0x0D, [](sim::MeterSim&, const sim::Request&) {
        return std::optional<sim::Reply>(sim::Reply{0x8D, Hex("34 12 00 00 00")});
    });
    ui.press(kRun);
    EXPECT_EQ(field("设备地址值"), "1234");
    EXPECT_EQ(host.lastStatus(), kShort);

    // A read reply without its identifier.
    screen.handleFrame(Hex("68 34 12 00 00 00 00 68 81 01 65 00 16"));
    EXPECT_EQ(host.lastStatus(), kShort);
}

TEST_F(ChangshaTest, SelectAllSkipsTheWriteOnlyAndMonthItemsAndPressedAgainClearsEverything) {
    // These ticks are made before select all, to show that select all keeps them.
    box("设备地址") = true;
    box("电量抄读/尖电量") = true;
    ui.press(QStringLiteral("全  选"));
    EXPECT_TRUE(box("表号"));
    EXPECT_TRUE(box("电量抄读/块抄"));
    EXPECT_TRUE(box("断相时间/C"));
    EXPECT_FALSE(box("写密码"));
    EXPECT_FALSE(box("电量抄读/总电量"));
    EXPECT_FALSE(box("电量抄读/谷电量"));
    EXPECT_FALSE(box("电表运行状态"));
    EXPECT_TRUE(box("设备地址"));  // as it was
    ui.press(QStringLiteral("全  清"));
    // Clear all must untick every check control on the screen, including the ones select all
    // skipped.
    for (const screen::Control& c : ui.controls()) {
        if (c.kind == screen::ControlKind::Check) {
            EXPECT_FALSE(*c.checked) << c.caption.toStdString();
        }
    }
}

}  // namespace
}  // namespace changsha_test
