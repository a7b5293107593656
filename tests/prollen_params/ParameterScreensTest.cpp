/*
 * Exercises the parameter calendar screen and the two child screens it hands out through
 * otherOne() and otherTwo(), against the simulated meter. A test opens a screen, ticks items found
 * by caption, fills their fields, and calls write() or read(). It then checks the frames the meter
 * heard, the host's messages, confirmations and status, and the field texts. Together the tests
 * show four rules: every ticked entry is checked before any frame goes out, a select-all write
 * asks once, entered texts are kept and shown on the next opening, and a failing item marks only
 * its own fields.
 */
#include "prollen/app/screens/ParameterTables.h"
#include "tests/prollen/SimFixture.h"

namespace prollen_test {
namespace {

using prollen::CParameterCalendar;
using prollen::CParameterScreen;

enum class Which { Calendar, OtherOne, OtherTwo };

// The three screens against the demo meter 112233445566.
class ParameterTest : public SimFixture {
protected:
    // Returns a reference into calendar, so the cases of a loop reuse the same screens and must
    // call opening() first.
    CParameterScreen& screen(Which which) {
        switch (which) {
            case Which::OtherOne:
                return calendar.otherOne();
            case Which::OtherTwo:
                return calendar.otherTwo();
            case Which::Calendar:
                break;
        }
        return calendar;
    }
    // A missing caption gives a negative index; EXPECT_GE records the failure with the caption but
    // the index is still returned.
    static int item(CParameterScreen& s, const char16_t* caption) {
        const int i = s.itemIndex(QString::fromUtf16(caption));
        EXPECT_GE(i, 0) << QString::fromUtf16(caption).toStdString();
        return i;
    }
    // Identifiers of the requests the meter heard, in order.
    std::vector<std::uint16_t> heard() const {
        std::vector<std::uint16_t> out;
        for (const Bytes& frame : meter.requests())
            out.push_back(static_cast<std::uint16_t>(std::uint8_t(frame[10] - 0x33) |
                                                     std::uint8_t(frame[11] - 0x33) << 8));
        return out;
    }
    // Consecutive identifiers, for example run(0xC351, 10) gives C351 to C35A.
    static std::vector<std::uint16_t> run(std::uint16_t first, int count) {
        std::vector<std::uint16_t> out;
        for (int k = 0; k < count; ++k) out.push_back(static_cast<std::uint16_t>(first + k));
        return out;
    }

    // Built on the fixture's comm; it is the calendar screen itself and the source of both child
    // screens.
    CParameterCalendar calendar{comm};
};

struct Entry {
    const char16_t* item;
    // Index of the field within the item, used for items with several fields such as tables.
    int part;
    const char16_t* entered;
    const char16_t* shown;  // after writing and reading back
    bool kept = true;       // false: the item has no settings key
};

// Each screen: every item it writes, written and then read back on a fresh
// opening, whose fields first show the texts kept from the write.
TEST_F(ParameterTest, EachScreenWritesEveryItemAndReadsItBack) {
    // Shown texts take the meter's width: 1231 entered as a three-byte table entry reads back as
    // 001231, and 99 for the device number as twelve digits.
    const Entry calendarEntries[] = {
        {u"年时区表", 0, u"010101", u"010101"},
        {u"年时区表", 9, u"1231", u"001231"},
        {u"公假日表", 4, u"0501", u"000501"},
        {u"日时段表", 0, u"083002", u"083002"},
        {u"循环显示项目", 9, u"901010", u"901010"},
        {u"周修日时段表", 0, u"2", u"2"},
        {u"日时段", 0, u"08", u"8"},
        {u"年时区数", 0, u"4", u"4"},
        {u"日时段表数", 0, u"3", u"3"},
        {u"费率数", 0, u"4", u"4"},
        {u"公假日数", 0, u"12", u"12"},
    };
    // 2027-01-04 is a Monday: the meter keeps the week day of the date (01).
    const Entry otherOneEntries[] = {
        {u"日期及周次", 0, u"27010401", u"27010401"},
        {u"电表运行状态字1", 0, u"12", u"12"},
        {u"电表运行状态字4", 0, u"3", u"03"},
        {u"电网状态字", 0, u"45", u"45"},
        {u"计量方式1(写入)", 0, u"1A2B", u"00000000001A2B"},
        {u"计量方式3(写入)", 0, u"FFFFFFFFFFFFFF", u"FFFFFFFFFFFFFF", false},
        {u"电池运行时间", 0, u"12345678", u"12345678"},
        {u"有功", 0, u"6400", u"006400"},
        {u"最大需量周期", 0, u"30", u"30"},
        {u"显示功率小数位", 0, u"2", u"02"},
        {u"表号", 0, u"000000001234", u"000000001234"},
        {u"设备号", 0, u"99", u"000000000099"},
        {u"自动操表日期", 0, u"2800", u"2800"},
        {u"输出脉冲宽度", 0, u"120", u"0120"},
        {u"六费率功率限额（kW）", 0, u"12.5", u"12.50"},
        {u"六费率功率限额（kW）", 5, u"0.25", u"0.25"},
    };
    // Value items read back right-aligned with all their decimals: 0.5 at four decimals shows as "
    // 0.5000", 3790.4 as " 3790.40".
    const Entry otherTwoEntries[] = {
        {u"电压合格、考核范围", 0, u"242", u"242.00"},
        {u"电压合格、考核范围", 3, u"180.5", u"180.50"},
        {u"用户级别", 0, u"2", u"02"},
        {u"剩余电量限额（元）", 0, u"0.5", u"  0.5000"},
        {u"密码权限及密码", 0, u"02123456", u"02123456"},
        {u"六 时段费率（元/kWh）", 2, u"1.2345", u"  1.2345"},
        {u"有功电能起始读数", 0, u"3790.4", u" 3790.40"},
        {u"容性无功起始读数", 0, u"0.01", u"    0.01", false},
        {u"三相不平衡上限", 0, u"25", u"000025"},
        {u"负荷记录起始时间", 0, u"12310000", u"12310000"},
        {u"负荷曲线记录模式", 0, u"a", u"0A"},
        {u"6类", 0, u"60", u"0060"},
    };
    struct Screen {
        Which which;
        const Entry* entries;
        int count;
    };
    const Screen screens[] = {
        {Which::Calendar, calendarEntries, static_cast<int>(std::size(calendarEntries))},
        {Which::OtherOne, otherOneEntries, static_cast<int>(std::size(otherOneEntries))},
        {Which::OtherTwo, otherTwoEntries, static_cast<int>(std::size(otherTwoEntries))},
    };
    for (const Screen& sc : screens) {
        CParameterScreen& s = screen(sc.which);
        s.opening();
        // Each named item ticked; its other fields (a table's other entries) get "1".
        for (int e = 0; e < sc.count; ++e) {
            const int i = item(s, sc.entries[e].item);
            s.tick(i) = true;
            s.field(i, sc.entries[e].part) = QString::fromUtf16(sc.entries[e].entered);
        }
        // Other fields get "1" because an empty field is refused before sending, as the validation
        // test below shows.
        for (int e = 0; e < sc.count; ++e) {
            const int i = item(s, sc.entries[e].item);
            for (int k = 0; k < s.fieldCount(i); ++k)
                if (s.field(i, k).isEmpty()) s.field(i, k) = QStringLiteral("1");
        }
        // host.clear() drops earlier messages and status, so the checks see only this write.
        host.clear();
        s.write();
        EXPECT_TRUE(host.messages.isEmpty()) << host.messages.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(host.confirmations.isEmpty());
        EXPECT_FALSE(host.status.contains(QStringLiteral("返回控制码不正确")));
        EXPECT_EQ(host.lastStatus(), QStringLiteral("写参数成功"));

        // Reopening clears the ticks but refills the fields from the texts kept at the write.
        s.opening();
        for (int e = 0; e < sc.count; ++e) EXPECT_FALSE(s.tick(item(s, sc.entries[e].item)));
        for (int e = 0; e < sc.count; ++e) {
            const Entry& en = sc.entries[e];
            const int i = item(s, en.item);
            // The text as it was entered comes back from the settings.
            EXPECT_EQ(s.field(i, en.part), en.kept ? QString::fromUtf16(en.entered) : QString())
                << QString::fromUtf16(en.item).toStdString();
            s.tick(i) = true;
            // Masked items keep their entry, since their read result goes to readOut(); other
            // fields are blanked so that only the read can fill them.
            if (!s.masked(i)) s.field(i, en.part).clear();
        }
        s.read();
        for (int e = 0; e < sc.count; ++e) {
            const Entry& en = sc.entries[e];
            const int i = item(s, en.item);
            const QString& shown = s.masked(i) ? s.readOut(i) : s.field(i, en.part);
            EXPECT_EQ(shown, QString::fromUtf16(en.shown))
                << QString::fromUtf16(en.item).toStdString();
        }
    }
}

TEST_F(ParameterTest, ListsMoveTheTableIdentifiersAndEntriesGoOutAsBcd) {
    CParameterScreen& s = calendar;
    s.opening();
    const int daily = item(s, u"日时段表"), display = item(s, u"循环显示项目");
    s.tick(daily) = s.tick(display) = true;
    // All ten entries of both lists are filled, the first daily entry with a real time.
    for (int k = 0; k < 10; ++k) s.field(daily, k) = s.field(display, k) = QStringLiteral("0");
    s.field(daily, 0) = QStringLiteral("083002");
    const QStringList tables =
        prollen::parameters::ListChoices(prollen::parameters::CalendarDef(), 0);
    const QStringList groups =
        prollen::parameters::ListChoices(prollen::parameters::CalendarDef(), 1);
    // Eight table choices and ten display groups of ten items each.
    EXPECT_EQ(tables.size(), 8);
    EXPECT_EQ(tables[2], QStringLiteral("日时段表3"));
    EXPECT_EQ(groups.size(), 10);
    EXPECT_EQ(groups[0], QStringLiteral("第一组( 1 --10)"));
    EXPECT_EQ(groups[7], QStringLiteral("第八组(71--80)"));
    EXPECT_EQ(groups[9], QStringLiteral("第十组(91--100)"));
    // Choice indexes are zero-based: 2 is the third table, 7 the eighth group.
    s.m_lists = {2, 7};  // 日时段表3, 第八组(71--80)
    meter.clearRequests();
    s.write();
    // The daily table's ten identifiers go out before the display group's. C351 for the third
    // table fits C331 + 2*0x10, since the first table reads from C331 below.
    std::vector<std::uint16_t> expected = run(0xC351, 10);
    for (const std::uint16_t di : run(0xC680, 10)) expected.push_back(di);
    EXPECT_EQ(heard(), expected);
    // 083002 as 02 30 08 behind the identifier, class 01 and password 50 73 19.
    EXPECT_EQ(meter.requests().front(),
              (Bytes{0x68, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x68, 0x04, 0x09, 0x84,
                     0xF6, 0x34, 0x83, 0xA6, 0x4C, 0x35, 0x63, 0x3B, 0x38, 0x16}));

    // No entry chosen counts as the first; a read fills the fields in order.
    s.m_lists = {-1, -1};
    // Unticking the display list leaves only the daily table, so exactly ten requests are heard.
    s.tick(display) = false;
    meter.clearRequests();
    s.read();
    EXPECT_EQ(heard(), run(0xC331, 10));
    EXPECT_EQ(s.field(daily, 9), QStringLiteral("200002"));  // C33A: 20:00, tariff 2
}

TEST_F(ParameterTest, ValuesAndHexTextsGoOutAsTheirBytes) {
    struct Case {
        Which which;
        const char16_t* item;
        int part;
        const char16_t* text;
        Bytes frame;
    };
    const Case cases[] = {
        {Which::OtherOne, u"六费率功率限额（kW）", 0, u"12.5", {0x68, 0x66, 0x55, 0x44, 0x33,
                                                                0x22, 0x11, 0x68, 0x04, 0x12,
                                                                0x4B, 0xF5, 0x34, 0x83, 0xA6,
                                                                0x4C, 0x83, 0x45, 0x34, 0x33,
                                                                0x34, 0x33, 0x34, 0x33, 0x34,
                                                                0x33, 0x34, 0x33, 0xFF, 0x16}},
        {Which::OtherTwo, u"剩余电量限额（元）", 0, u"0.5", {0x68, 0x66, 0x55, 0x44, 0x33, 0x22,
                                                             0x11, 0x68, 0x04, 0x0A, 0x4C, 0xF5,
                                                             0x34, 0x83, 0xA6, 0x4C, 0x33, 0x83,
                                                             0x33, 0x33, 0x49, 0x16}},
        {Which::OtherOne, u"计量方式1(写入)", 0, u"1A2B", {0x68, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11,
                                                           0x68, 0x04, 0x0D, 0x56, 0xF3, 0x34, 0x83,
                                                           0xA6, 0x4C, 0x5E, 0x4D, 0x33, 0x33, 0x33,
                                                           0x33, 0x33, 0xE2, 0x16}},
    };
    for (const Case& c : cases) {
        CParameterScreen& s = screen(c.which);
        s.opening();
        const int i = item(s, c.item);
        s.tick(i) = true;
        // Every field is preset to 0.01 so the item's other parts pass the check; only the tested
        // part differs.
        for (int k = 0; k < s.fieldCount(i); ++k) s.field(i, k) = QStringLiteral("0.01");
        s.field(i, c.part) = QString::fromUtf16(c.text);
        meter.clearRequests();
        s.write();
        // A multi-field item goes out whole in a single frame.
        ASSERT_EQ(meter.requests().size(), 1u) << QString::fromUtf16(c.item).toStdString();
        EXPECT_EQ(meter.requests().front(), c.frame) << QString::fromUtf16(c.item).toStdString();
    }
}

TEST_F(ParameterTest, StatusWordBitsAndFailuresShowInTheirOwnFields) {
    CParameterScreen& one = calendar.otherOne();
    one.opening();
    const int word = item(one, u"周修状态字");
    one.tick(word) = true;
    meter.setItem(0xC022, {0x05});  // 0x38 on the line
    one.read();
    // Reading 0x05 sets boxes 4 and 6: box k stands for bit 6 - k, so bit 0 is box 6 and bit 2 is
    // box 4.
    EXPECT_EQ(one.m_bits, (std::array<bool, 7>{false, false, false, false, true, false, true}));
    // Written back as the byte of the boxes; a failed read leaves every box clear.
    one.m_bits = {true, false, false, false, false, false, true};
    one.write();
    // Boxes 0 and 6 give bits 6 and 0, 0x40 + 0x01 = 0x41.
    EXPECT_EQ(meter.item(0xC022), (Bytes{0x41}));
    EXPECT_EQ(host.lastStatus(), QStringLiteral("写参数成功"));
    meter.setItemFault(0xC022, silentFault());
    one.read();
    // A failed read clears the boxes instead of keeping the earlier pattern, and the status shows
    // no answer.
    EXPECT_EQ(one.m_bits, (std::array<bool, 7>{}));
    EXPECT_EQ(host.lastStatus(), QStringLiteral("无应答"));

    // A table entry that fails shows 出错 or 无 in its own field only.
    CParameterScreen& s = calendar;
    s.opening();
    const int zones = item(s, u"年时区表"), tariffs = item(s, u"费率数");
    s.tick(zones) = s.tick(tariffs) = true;
    // Zone entries get 1 to 10, so the third entry, C323, holds "3" before the write.
    for (int k = 0; k < 10; ++k) s.field(zones, k) = QString::number(k + 1);
    s.field(tariffs) = QStringLiteral("4");
    meter.setItemFault(0xC323, silentFault());
    meter.setItemFault(0xC313, silentFault());
    s.write();
    // Only the failing entry shows 出错; its neighbour keeps the text it was given.
    EXPECT_EQ(s.field(zones, 2), QStringLiteral("出错"));
    EXPECT_EQ(s.field(zones, 3), QStringLiteral("4"));
    EXPECT_EQ(s.field(tariffs), QStringLiteral("出错"));
    s.read();
    // After the read, the failed entry shows 无 and the others show the meter's text, six digits
    // wide.
    EXPECT_EQ(s.field(zones, 2), QStringLiteral("无"));
    EXPECT_EQ(s.field(zones, 3), QStringLiteral("000004"));
    // Reopening shows what the user had entered.
    s.opening();
    // Neither 出错 nor 无 comes back on reopening; the fields show the texts as entered.
    EXPECT_EQ(s.field(tariffs), QStringLiteral("4"));
    EXPECT_EQ(s.field(zones, 2), QStringLiteral("3"));

    // A masked item shows its failure beside the entry, which keeps its text.
    one.opening();
    const int mode = item(one, u"计量方式2(写入)");
    one.tick(mode) = true;
    one.field(mode) = QStringLiteral("1A");
    meter.setItemFault(0xC024, silentFault());
    one.write();
    // The entry keeps 1A; the failure appears only in readOut().
    EXPECT_EQ(one.field(mode), QStringLiteral("1A"));
    EXPECT_EQ(one.readOut(mode), QStringLiteral("出错"));
}

TEST_F(ParameterTest, EveryTickedEntryIsCheckedBeforeAnythingIsSent) {
    struct Case {
        Which which;
        const char16_t* item;
        int part;
        const char16_t* text;
        const char16_t* message;
    };
    const Case cases[] = {
        {Which::Calendar, u"日时段表", 2, u"", u"“日时段表/3”不能为空。"},
        {Which::Calendar, u"费率数", 0, u"无", u"“费率数”只能输入数字 0-9。"},
        {Which::Calendar, u"公假日数", 0, u"100", u"“公假日数”超出范围：最大为 99。"},
        {Which::OtherOne, u"日期及周次", 0, u"123456789",
         u"“日期及周次”超出范围：最大为 99999999。"},
        {Which::OtherOne, u"有功", 0, u"-2000", u"“电表常数/有功”不能为负数。"},
        {Which::OtherOne, u"六费率功率限额（kW）", 1, u"1,5",
         u"“六费率功率限额（kW）/费率2”须为数值，例如 12.5。"},
        {Which::OtherOne, u"六费率功率限额（kW）", 5, u"100",
         u"“六费率功率限额（kW）/费率6”超出范围：最大为 99.99。"},
        {Which::OtherOne, u"计量方式1(写入)", 0, u"123456789ABCDEF",
         u"“计量方式1(写入)”最多 14 个十六进制数字。"},
        {Which::OtherOne, u"表号", 0, u"12345X", u"“表号”只能输入十六进制数字 0-9、A-F。"},
        {Which::OtherTwo, u"剩余电量限额（元）", 0, u"10000",
         u"“剩余电量限额（元）”超出范围：最大为 9999.9999。"},
        {Which::OtherTwo, u"密码权限及密码", 0, u"", u"“密码权限及密码”不能为空。"},
        {Which::OtherTwo, u"1类", 0, u"出错", u"“负荷曲线间隔时间/1类”只能输入数字 0-9。"},
    };
    for (const Case& c : cases) {
        CParameterScreen& s = screen(c.which);
        s.opening();
        // A good item ahead of the bad one is not sent either.
        const int good = c.which == Which::Calendar ? item(s, u"日时段") : 0;
        s.tick(good) = true;
        for (int k = 0; k < s.fieldCount(good); ++k) s.field(good, k) = QStringLiteral("1");
        const int i = item(s, c.item);
        s.tick(i) = true;
        for (int k = 0; k < s.fieldCount(i); ++k) s.field(i, k) = QStringLiteral("1");
        // Cases include 100 in one byte, over 99; -2000, refused as negative; 1,5, not a number
        // because only a point separates decimals; and fifteen hex digits, over the fourteen of
        // seven bytes.
        s.field(i, c.part) = QString::fromUtf16(c.text);
        host.clear();
        meter.clearRequests();
        s.write();
        EXPECT_TRUE(meter.requests().empty()) << QString::fromUtf16(c.item).toStdString();
        // The message names the item, followed by a slash and the field when there is one: part 2
        // of 日时段表 is named /3, counted from one.
        EXPECT_EQ(host.messages, QStringList{QString::fromUtf16(c.message)});
        // The message box caption is 读参量表 on all three screens.
        EXPECT_EQ(host.captions, QStringList{QStringLiteral("读参量表")});
    }
    // Nothing was kept either.
    EXPECT_EQ(text("m_rsd"), QStringLiteral("-"));
}

TEST_F(ParameterTest, SelectAllThenWriteAsksOnceNamingWhatItWrites) {
    CParameterScreen& one = calendar.otherOne();
    one.opening();
    const int battery = item(one, u"电池运行时间");
    one.tick(battery) = true;
    // The battery tick and the first status box are set by hand, so the later checks can show that
    // tickAll(false) leaves them.
    one.m_bits[0] = true;
    // A fresh profile: the first empty field is named, nothing is asked or sent.
    one.tickAll(true);
    meter.clearRequests();
    one.write();
    EXPECT_EQ(host.messages, QStringList{QStringLiteral("“日期及周次”不能为空。")});
    EXPECT_TRUE(host.confirmations.isEmpty());
    EXPECT_TRUE(meter.requests().empty());

    for (int i = 0; i < one.itemCount(); ++i)
        for (int k = 0; k < one.fieldCount(i); ++k) one.field(i, k) = QStringLiteral("1");
    // The date needs a valid value, so its "1" is replaced by a full date.
    one.field(item(one, u"日期及周次")) = QStringLiteral("27010401");
    host.clear();
    // Declining the single question sends nothing and keeps nothing.
    host.answers = {false};
    one.write();
    ASSERT_EQ(host.confirmations.size(), 1);
    // The question gives the count and lists the items, starting with 日期及周次 and 时间. It ends by
    // naming the clock and the meter constant among them, and 通讯版本号, which tickAll skips, is
    // absent.
    const QString& question = host.confirmations.front();
    EXPECT_TRUE(
        question.startsWith(QStringLiteral("将向电表写入全部选定的 27 项：\n日期及周次、时间、")))
        << question.toStdString();
    EXPECT_TRUE(question.contains(QStringLiteral("、电池运行时间、电表常数/有功、")));
    EXPECT_TRUE(question.endsWith(QStringLiteral("其中包括电表时钟、电表常数。\n确定写入吗？")));
    EXPECT_FALSE(question.contains(QStringLiteral("通讯版本号")));
    EXPECT_TRUE(meter.requests().empty());
    EXPECT_EQ(text("m_rqzc"), QStringLiteral("-"));
    // Accepted: all of them go out, after that one question.
    host.clear();
    one.write();
    EXPECT_EQ(host.confirmations.size(), 1);
    // There are 27 requests, one for each item named in the question.
    EXPECT_EQ(meter.requests().size(), 27u);

    // 全部选定 leaves 电池运行时间 and the status-word boxes as they were.
    one.tickAll(false);
    // tickAll(false) clears only what tickAll(true) set, so the battery tick remains.
    EXPECT_TRUE(one.tick(battery));
    EXPECT_TRUE(one.m_bits[0]);
    EXPECT_FALSE(one.tick(0));
    // Without 全部选定 nothing is asked.
    host.clear();
    one.write();
    EXPECT_TRUE(host.confirmations.isEmpty());

    // The second screen leaves the record mode and the six intervals alone and
    // names the password item.
    CParameterScreen& two = calendar.otherTwo();
    two.opening();
    // On this screen tickAll skips the record mode and the interval items but ticks the password
    // item.
    two.tickAll(true);
    EXPECT_FALSE(two.tick(item(two, u"负荷曲线记录模式")));
    EXPECT_FALSE(two.tick(item(two, u"3类")));
    EXPECT_TRUE(two.tick(item(two, u"密码权限及密码")));
    for (int i = 0; i < two.itemCount(); ++i)
        for (int k = 0; k < two.fieldCount(i); ++k) two.field(i, k) = QStringLiteral("1");
    host.clear();
    host.answers = {false};
    two.write();
    ASSERT_EQ(host.confirmations.size(), 1);
    // The question was declined, so only its text is checked.
    EXPECT_TRUE(host.confirmations.front().contains(QStringLiteral("其中包括密码权限及密码。")));
}

TEST_F(ParameterTest, StopEndsAPassBetweenRequests) {
    CParameterScreen& s = calendar;
    s.opening();
    s.tick(item(s, u"公假日表")) = true;
    meter.clearRequests();
    // stopWhen is consulted between requests, so the pass ends once three have gone out.
    host.stopWhen = [this] { return meter.requests().size() >= 3; };
    s.read();
    // 公假日表 reads from C411, so the three identifiers heard are C411 to C413.
    EXPECT_EQ(heard(), run(0xC411, 3));
}

}  // namespace
}  // namespace prollen_test
