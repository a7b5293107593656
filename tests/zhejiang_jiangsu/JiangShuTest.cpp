// The Jiangsu single-phase screen and its display window against the simulated
// Jiangsu meter.
#include "JiangShu.h"
#include "JiangShuShow.h"
#include "SinglePhaseFixture.h"

namespace {

using namespace singlephase_test;

// Path of the address field; several tests overwrite it to try short addresses, and the fill rules
// then pad what they type.
const QString kAddress = QStringLiteral("电表/表地址");

// Each test gets the simulated "jiangsu" meter and a freshly built screen, whose Driver reads the
// screen's controls once, at construction.
class JiangShuTest : public SinglePhaseFixture {
protected:
    JiangShuTest() : SinglePhaseFixture("jiangsu") {}

    // opening() runs first because it fills fields from the settings; the address and old password
    // are written afterwards so that they match the simulated meter (address 000000000001,
    // passwords 482913).
    void SetUp() override {
        screen.opening();
        drive.text(kAddress) = QStringLiteral("000000000001");
        drive.text(QStringLiteral("电表/老密码")) = QStringLiteral("482913");
    }
    void writeMode() { drive.number(QStringLiteral("操作/操作")) = 1; }
    // Reads the text of a label under 运行状态; an empty string means that indicator is off.
    QString indicator(const char* caption) {
        return *drive.control(QStringLiteral("运行状态/") + QString::fromUtf8(caption)).text;
    }

    // Declared before drive so that it is built first: drive's initialiser takes its controls from
    // this screen.
    quarvel::CJiangShu screen;
    Driver drive{screen};
};

TEST_F(JiangShuTest, ControlsHaveUniqueNamesAndPasswordsComeFromTheSettings) {
    ExpectUniquePaths(screen);
    // All three password fields are masked and take at most six characters.
    for (const char* path : {"电表/老密码", "清零密码/清零密码", "编程密码/编程密码"}) {
        EXPECT_TRUE(drive.control(QString::fromUtf8(path)).secret) << path;
        EXPECT_EQ(drive.control(QString::fromUtf8(path)).maxLength, 6) << path;
    }
    // With no JiangShuDefaultPassword setting, both password fields start at 482913, the simulated
    // meter's password.
    EXPECT_EQ(drive.text(QStringLiteral("清零密码/清零密码")), "482913");
    EXPECT_EQ(drive.text(QStringLiteral("编程密码/编程密码")), "482913");
    EXPECT_EQ(drive.text(QStringLiteral("电表/缩位字符")), "A");

    // A second screen, opened after the setting is written, reads it on its first opening.
    quarvel::CJiangShu other;
    settings.writeText(quarvel::kSection, QStringLiteral("JiangShuDefaultPassword"),
                       QStringLiteral("135790"));
    other.opening();
    Driver otherDrive(other);
    EXPECT_EQ(otherDrive.text(QStringLiteral("清零密码/清零密码")), "135790");
    // Loaded once: later openings keep what the user typed.
    otherDrive.text(QStringLiteral("编程密码/编程密码")) = QStringLiteral("111111");
    other.opening();
    EXPECT_EQ(otherDrive.text(QStringLiteral("编程密码/编程密码")), "111111");
}

// The fill pads a short address to twelve digits, which are then sent two at a time from the
// right: "123" with fill A is AAAAAAAAA123, sent as 23 A1 AA AA AA AA.
TEST_F(JiangShuTest, DefaultFillIsAAndAnEmptyFillMeansAInAPassAndInTheClear) {
    drive.text(kAddress) = QStringLiteral("123");
    drive.tick(QStringLiteral("当月有功电量/总电量"));
    host.answers = {true};
    drive.press(QStringLiteral("通　信"));
    EXPECT_EQ(heard(), QStringList{"68 23 A1 AA AA AA AA 68 01 02 43 C3 45 16"});

    // An empty fill still gives A, not 9: "1" becomes A1 AA AA AA AA AA.
    drive.text(kAddress) = QStringLiteral("1");
    drive.text(QStringLiteral("电表/缩位字符")).clear();
    drive.press(QStringLiteral("通　信"));
    EXPECT_EQ(heard(), QStringList{"68 A1 AA AA AA AA AA 68 01 02 43 C3 CC 16"});
    // With the total field empty, the clear goes out with the same padded address, and the
    // confirmation shows it as the user would read it.
    drive.text(QStringLiteral("当月有功电量/总电量值")).clear();
    host.clear();
    drive.press(QStringLiteral("清 零"));
    ASSERT_EQ(host.confirmations.size(), 1);
    EXPECT_TRUE(host.confirmations[0].contains(QStringLiteral("AAAAAAAAAAA1含通配符AA")));
    EXPECT_EQ(heard(),
              QStringList{"68 A1 AA AA AA AA AA 68 04 1A 4C F4 33 46 5C 7B 33 33 33 33 33 33 "
                          "33 33 33 33 33 33 33 33 33 33 33 33 33 33 6D 16"});
}

// One read pass with eight boxes ticked; each value below comes from the persona's stored items.
TEST_F(JiangShuTest, ReadPassFillsBlockStatusDisplayHistoryAndTemperature) {
    for (const char* box :
         {"当月有功电量/块抄", "数据项/运行状态字", "显示/显示选择", "历史电量记录/历史电量记录",
          "数据项/温度补偿值", "电表/抄读表号", "数据项/反向累计时间", "日时段表/日时段"})
        drive.tick(QString::fromUtf8(box));
    // Choice 2 is the third month back, so the status says 历史电量记录3 and the item read is D122: 0x55
    // and 0x04, each less 0x33, are 22 and D1, sent low byte first.
    drive.number(QStringLiteral("历史电量记录/月份")) = 2;  // 上3月
    drive.press(QStringLiteral("通　信"));
    EXPECT_TRUE(heard().contains(QStringLiteral("68 01 00 00 00 00 00 68 01 02 55 04 2D 16")));
    EXPECT_TRUE(host.status.contains(QStringLiteral("正在抄读历史电量记录3")));
    EXPECT_EQ(drive.text(QStringLiteral("电表/出厂编号")), "320100123456");
    EXPECT_EQ(drive.text(QStringLiteral("当月有功电量/总电量值")), "00341200");
    EXPECT_EQ(drive.text(QStringLiteral("当月有功电量/谷费率值")), "00111075");
    EXPECT_EQ(drive.text(QStringLiteral("历史电量记录/总")), "00535380");  // D122: 53538 * 10
    EXPECT_EQ(drive.text(QStringLiteral("历史电量记录/谷")), "00535383");
    EXPECT_EQ(drive.text(QStringLiteral("数据项/温度补偿值值")), "00002500");
    EXPECT_EQ(drive.text(QStringLiteral("数据项/反向累计时间值")), "000012");
    // Segments fill 时段 fields in order; the fields past the last segment the meter returns are
    // zeroed, so 时段7 reads 000000.
    EXPECT_EQ(drive.text(QStringLiteral("日时段表/时段6")), "220003");
    EXPECT_EQ(drive.text(QStringLiteral("日时段表/时段7")), "000000");
    // C020 0x60: clock setting allowed, peak period, forward energy, no faults.
    EXPECT_EQ(drive.text(QStringLiteral("数据项/运行状态字值")), "60");
    EXPECT_EQ(indicator("电能方向"), "电能：正向");
    EXPECT_EQ(indicator("校时期"), "允许校时期");
    EXPECT_EQ(indicator("时段"), "峰时段");
    // The battery indicator stays empty when the status word reports no battery fault.
    EXPECT_EQ(indicator("电池"), "");
    // C115 07 0F 05: first group bits 0-2, second group bits 0-3, duration 05.
    EXPECT_TRUE(drive.ticked(QStringLiteral("显示/当前总电量")));
    EXPECT_FALSE(drive.ticked(QStringLiteral("显示/当前平电量")));
    EXPECT_TRUE(drive.ticked(QStringLiteral("显示/上月谷电量")));
    EXPECT_FALSE(drive.ticked(QStringLiteral("显示/上上月总电量")));
    EXPECT_EQ(drive.text(QStringLiteral("显示/显示持续时间")), "05");
}

// The rows run in order on one screen, so the 0x0F row, whose tariff bits are 00, expects 谷时段 from
// the 0xE0 row before it; reordering the rows changes that expectation.
TEST_F(JiangShuTest, RunStatusWordsSetTheIndicators) {
    struct Case {
        std::uint8_t word;
        const char* battery;
        const char* direction;
        const char* clockSetting;
        const char* tariff;
    } cases[] = {
        {0x50, "", "电能：反向", "禁止校时期", "峰时段"},
        {0x81, "电池异常", "电能：正向", "禁止校时期", "平时段"},
        {0xE0, "", "电能：正向", "允许校时期", "谷时段"},
        {0x0F, "电池异常", "电能：正向", "禁止校时期", "谷时段"},  // 00 keeps the period
    };
    drive.tick(QStringLiteral("数据项/运行状态字"));
    for (const Case& c : cases) {
        meter.setItem(0xC020, {c.word}, false);
        drive.press(QStringLiteral("通　信"));
        EXPECT_EQ(indicator("电池"), QString::fromUtf8(c.battery)) << int(c.word);
        EXPECT_EQ(indicator("电能方向"), QString::fromUtf8(c.direction)) << int(c.word);
        EXPECT_EQ(indicator("校时期"), QString::fromUtf8(c.clockSetting)) << int(c.word);
        EXPECT_EQ(indicator("时段"), QString::fromUtf8(c.tariff)) << int(c.word);
    }
    // The clock indicator is checked only once, after all four words have been read.
    EXPECT_EQ(indicator("时钟"), "时钟异常");
}

// In each write frame, the four bytes after the identifier are a level and the password, each plus
// 0x33: 34 46 5C 7B is level 1 and 13 29 48, that is 482913, taken from the programming password.
TEST_F(JiangShuTest, WritesUseTheProgrammingPasswordAtLevelOne) {
    writeMode();
    drive.tick(QStringLiteral("当月有功电量/块抄"));
    // The three rates 100, 200 and 50 add up to 350, which goes into 9010 as BCD, low byte first:
    // 50 03 00 00.
    drive.text(QStringLiteral("当月有功电量/峰费率值")) = QStringLiteral("100");
    drive.text(QStringLiteral("当月有功电量/平费率值")) = QStringLiteral("200");
    drive.text(QStringLiteral("当月有功电量/谷费率值")) = QStringLiteral("50");
    drive.tick(QStringLiteral("显示/显示选择"));
    // These seven boxes and a duration of 5 make the display bytes 07 0F 05 that are checked
    // below.
    for (const char* box : {"显示/当前日期", "显示/当前时间", "显示/当前总电量", "显示/上月总电量",
                            "显示/上月峰电量", "显示/上月平电量", "显示/上月谷电量"})
        drive.tick(QString::fromUtf8(box));
    drive.text(QStringLiteral("显示/显示持续时间")) = QStringLiteral("5");
    // The address change goes out last, as the third frame, still sent to the old address.
    drive.tick(QStringLiteral("电表/改表址"));
    drive.text(QStringLiteral("电表/新表地址")) = QStringLiteral("7");
    drive.press(QStringLiteral("通　信"));
    EXPECT_EQ(heard(),
              (QStringList{
                  "68 01 00 00 00 00 00 68 04 1A 52 C3 34 46 5C 7B 83 36 33 33 33 34 33 33 33 35 "
                  "33 33 83 33 33 33 33 33 33 33 F7 16",
                  // The display selection in the order the read takes it.
                  "68 01 00 00 00 00 00 68 04 09 48 F4 34 46 5C 7B 3A 42 38 1F 16",
                  "68 01 00 00 00 00 00 68 04 0C 66 F3 34 46 5C 7B 3A 33 33 33 33 33 C4 16"}));
    EXPECT_EQ(meter.item(0x9010), Hex("50 03 00 00"));
    EXPECT_EQ(meter.item(0xC115), Hex("07 0F 05"));
    EXPECT_EQ(meter.address(), "000000000007");
}

// The read keeps every bit of C115, including bits that no box shows, so writing it back
// reproduces A5 3C 12 exactly.
TEST_F(JiangShuTest, DisplaySelectionReadBackIsWrittenBackUnchanged) {
    meter.setItem(0xC115, Hex("A5 3C 12"));
    drive.tick(QStringLiteral("显示/显示选择"));
    drive.press(QStringLiteral("通　信"));
    writeMode();
    drive.press(QStringLiteral("通　信"));
    EXPECT_EQ(meter.item(0xC115), Hex("A5 3C 12"));
}

// A password change sends the new password at its own level (33 is level 0, the clear password),
// after the old password 482913 at that same level.
TEST_F(JiangShuTest, PasswordChangesUseOneLevelAndCopyOnlyTheChangedPassword) {
    writeMode();
    drive.text(QStringLiteral("清零密码/清零密码")) = QStringLiteral("111111");
    drive.tick(QStringLiteral("清零密码/修改"));
    drive.press(QStringLiteral("通　信"));
    EXPECT_EQ(heard(), QStringList{"68 01 00 00 00 00 00 68 0F 08 33 46 5C 7B 33 44 44 44 37 16"});
    EXPECT_EQ(meter.password(0), "111111");
    // After a successful change, the old-password field takes the new password, so the next pass
    // authenticates with it.
    EXPECT_EQ(drive.text(QStringLiteral("电表/老密码")), "111111");
    EXPECT_EQ(host.lastStatus(), "修改密码成功");

    drive.tick(QStringLiteral("清零密码/修改"), false);
    // The programming password on the meter is still 482913, so the old-password field is set back
    // before the second change.
    drive.text(QStringLiteral("电表/老密码")) = QStringLiteral("482913");
    drive.text(QStringLiteral("编程密码/编程密码")) = QStringLiteral("222222");
    drive.tick(QStringLiteral("编程密码/修改"));
    drive.press(QStringLiteral("通　信"));
    EXPECT_EQ(heard(), QStringList{"68 01 00 00 00 00 00 68 0F 08 34 46 5C 7B 34 55 55 55 6C 16"});
    EXPECT_EQ(meter.password(1), "222222");
    // The programming password, not the clear password, is the old one now.
    EXPECT_EQ(drive.text(QStringLiteral("电表/老密码")), "222222");
}

// Both frames carry 482913 as the old password; the field is updated only after the pass, so it
// ends at 222222, the last change.
TEST_F(JiangShuTest, BothPasswordChangesInOnePassStartFromTheSameOldPassword) {
    writeMode();
    drive.text(QStringLiteral("清零密码/清零密码")) = QStringLiteral("111111");
    drive.text(QStringLiteral("编程密码/编程密码")) = QStringLiteral("222222");
    drive.tick(QStringLiteral("清零密码/修改"));
    drive.tick(QStringLiteral("编程密码/修改"));
    drive.press(QStringLiteral("通　信"));
    EXPECT_EQ(heard(),
              (QStringList{"68 01 00 00 00 00 00 68 0F 08 33 46 5C 7B 33 44 44 44 37 16",
                           "68 01 00 00 00 00 00 68 0F 08 34 46 5C 7B 34 55 55 55 6C 16"}));
    EXPECT_EQ(meter.password(0), "111111");
    EXPECT_EQ(meter.password(1), "222222");
    EXPECT_EQ(drive.text(QStringLiteral("电表/老密码")), "222222");
}

TEST_F(JiangShuTest, StartingReadingsGoOutOnceUnderTheClearPassword) {
    // Even with a retry count of 3, exactly one frame is written, FE preamble included.
    setInt("FAILURECOUNT", 3);
    drive.text(QStringLiteral("当月有功电量/总电量值")) = QStringLiteral("1000");
    drive.text(QStringLiteral("数据项/反向累计电量值")) = QStringLiteral("20");
    drive.press(QStringLiteral("清 零"));
    ASSERT_EQ(host.confirmations.size(), 1);
    // The frame's level byte 33 is level 0, the clear password; 1000 goes out as 00 10 00 00 and
    // 20 as 20 00 00 00.
    EXPECT_TRUE(host.confirmations[0].startsWith(
        QStringLiteral("将要清除电量数据，确定吗？注：本命令会将")));
    EXPECT_EQ(
        written(),
        "FE FE FE FE 68 01 00 00 00 00 00 68 04 1A 4C F4 33 46 5C 7B 33 43 33 33 33 33 33 33 33 "
        "33 33 33 33 33 33 33 53 33 33 33 AB 16");
    EXPECT_EQ(host.status, (QStringList{"正在清零！", "写数据正确------校验和正确"}));
    EXPECT_EQ(meter.item(0x9010), Hex("00 10 00 00"));
    EXPECT_EQ(meter.item(0x9020), Hex("20 00 00 00"));
}

// The simulated meter answers writes at 999999999999 only after this switch, so the success status
// depends on it.
TEST_F(JiangShuTest, SetMeterNumberAsksThenSendsToTheBroadcastAddress) {
    meter.setAnswerBroadcastWriteAddress(true);
    drive.press(QStringLiteral("设表号"));
    ASSERT_EQ(host.confirmations.size(), 1);
    EXPECT_TRUE(host.confirmations[0].contains(QStringLiteral("999999999999是广播地址")));
    EXPECT_EQ(heard(), QStringList{"68 99 99 99 99 99 99 68 0A 06 34 33 33 33 33 33 A9 16"});
    EXPECT_EQ(host.status, (QStringList{"正在设置表号！", "设置表号成功！"}));
}

// Ticking 块抄 unticks 峰费率, 抄读表号 unticks 修改表号为, and 比较时钟 ticks 时间 with it.
TEST_F(JiangShuTest, CoupledBoxesAndSelectAll) {
    drive.tick(QStringLiteral("当月有功电量/峰费率"));
    drive.tick(QStringLiteral("当月有功电量/块抄"));
    EXPECT_FALSE(drive.ticked(QStringLiteral("当月有功电量/峰费率")));
    drive.tick(QStringLiteral("电表/修改表号为"));
    drive.tick(QStringLiteral("电表/抄读表号"));
    EXPECT_FALSE(drive.ticked(QStringLiteral("电表/修改表号为")));
    drive.tick(QStringLiteral("数据项/比较时钟"));
    EXPECT_TRUE(drive.ticked(QStringLiteral("数据项/时间")));

    drive.tick(QStringLiteral("编程密码/修改"));
    drive.tick(QStringLiteral("电表/改表址"));
    // 全  选 ticks the read boxes but not 显示选择; 全  清 clears them and the password-change box, but
    // leaves 改表址 and 比较时钟 ticked.
    drive.press(QStringLiteral("全  选"));
    EXPECT_TRUE(drive.ticked(QStringLiteral("历史电量记录/历史电量记录")));
    EXPECT_FALSE(drive.ticked(QStringLiteral("显示/显示选择")));
    drive.press(QStringLiteral("全  清"));
    EXPECT_FALSE(drive.ticked(QStringLiteral("电表/抄读表号")));
    EXPECT_FALSE(drive.ticked(QStringLiteral("编程密码/修改")));
    EXPECT_TRUE(drive.ticked(QStringLiteral("电表/改表址")));
    EXPECT_TRUE(drive.ticked(QStringLiteral("数据项/比较时钟")));
}

class JiangShuShowTest : public SinglePhaseFixture {
protected:
    JiangShuShowTest() : SinglePhaseFixture("jiangsu") {}
};

// The display window sends its broadcast once, even with a retry count of 5, asks no confirmation,
// and leaves one empty status line.
TEST_F(JiangShuShowTest, TheDisplayCommandIsBroadcastOnce) {
    setInt("FAILURECOUNT", 5);
    quarvel::CJiangShuShow window;
    Driver drive(window);
    EXPECT_EQ(window.choice(), 0);
    EXPECT_EQ(drive.control(QStringLiteral("显示项目/显示项目")).choices.size(), 21);
    // Choice 20 is the last of the 21 display items.
    drive.number(QStringLiteral("显示项目/显示项目")) = 20;  // 清零次数
    drive.press(QStringLiteral("通  信"));
    EXPECT_EQ(written(), "FE FE FE FE 68 99 99 99 99 99 99 68 0F 01 47 BD 16");
    EXPECT_TRUE(host.confirmations.isEmpty());
    EXPECT_EQ(host.status, QStringList{QString()});
}

}  // namespace
