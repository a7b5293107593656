/*
 * Tests the tariff screen against the simulated meter: reading and writing the 参数 counts, the 年时区表
 * zones, a chosen 日时段表 and a chosen 公共假日 block. The fixture opens the screen when it is built and
 * hands out fields and tick boxes as references into its ScreenDriver's controls, looked up by
 * caption within one of four groups. A test fills fields, ticks items, picks a table or block with
 * choose and presses 读数据 or 写数据. Sent frames are taken from the port and compared whole, and
 * replies are judged by the fields they fill and by the host's status lines, confirmations and
 * messages.
 */
#include <functional>

#include "SettingsFixture.h"
#include "quarvel/anhui/AnHuiShiDuanFeiLv.h"

namespace anhui_settings_test::tariffs {
namespace {

using anhui_test::ScreenDriver;
using Screen = quarvel::CAnHuiShiDuanFeiLv;

// Group captions; the same field name is looked up within one of these groups.
const QString kCounts = QStringLiteral("参数");
const QString kZones = QStringLiteral("年时区表(MMDDNN:月日日时段表号)");
const QString kPeriods = QStringLiteral("日时段表(hhmmNN:时分费率号)");
const QString kHolidays = QStringLiteral("公共假日(MMDDNN:月日日时段表号)");

class ShiDuanFeiLvTest : public anhui_test::AnHuiFixture {
protected:
    // Opening runs for every test, so the defaults checked in OpeningAppliesTheDefaults are in
    // place before any test code.
    ShiDuanFeiLvTest() { screen.opening(); }

public:
    // The accessors return references into the control text, so assigning sets the field and
    // reading returns what is shown.
    QString& zone(int n) { return ui.text(QStringLiteral("时区%1").arg(n), kZones); }
    QString& period(int n) { return ui.text(QStringLiteral("时段%1").arg(n), kPeriods); }
    QString& holiday(int n) { return ui.text(QStringLiteral("假日%1").arg(n), kHolidays); }
    // A count's value field has the caption of its item with 值 appended.
    QString& count(const char* caption) {
        return ui.text(U(caption) + QStringLiteral("值"), kCounts);
    }
    bool& item(const char* caption) { return ui.tick(U(caption)); }
    // Chooses an entry of a selector as the dialog does: value, then the hook.
    void choose(const char* caption, int index) {
        const screen::Control& c = ui.control(U(caption));
        *c.number = index;
        if (c.edited) c.edited();
    }

    Screen screen;
    // Declared after screen because members are built in declaration order and the driver binds to
    // the screen.
    ScreenDriver ui{screen};
};

TEST_F(ShiDuanFeiLvTest, OpeningAppliesTheDefaults) {
    anhui_test::ExpectAddressableControls(screen);
    EXPECT_EQ(count("年时区数"), "12");
    EXPECT_EQ(count("日时段表数"), "08");
    EXPECT_EQ(count("日时段数"), "10");
    EXPECT_EQ(count("费率数"), "04");
    EXPECT_EQ(count("公共假日数"), "30");
    EXPECT_EQ(count("周休日时段表号"), "01");
    EXPECT_EQ(count("日时段切换及标志"), "040310000020");
    EXPECT_EQ(period(1), "080003");
    EXPECT_EQ(period(6), "230004");
    EXPECT_EQ(period(7), "000000");
    EXPECT_EQ(zone(1), "010100");
    EXPECT_EQ(zone(12), "000000");
    EXPECT_EQ(holiday(10), "000000");
}

// Zones 2 and 3 are set and the rest keep the defaults from opening; zone 1 is 010100 and zone 12
// is 000000.
TEST_F(ShiDuanFeiLvTest, WritesTheZoneBlock) {
    item("时区起始日期及日时段表号") = true;
    zone(2) = QStringLiteral("050102");
    zone(3) = QStringLiteral("100103");
    ui.press(QStringLiteral("写数据"));
    // One question; the wildcard address is named in it.
    ASSERT_EQ(host.confirmations.size(), 1);
    EXPECT_TRUE(host.confirmations[0].startsWith(QStringLiteral("现在准备写数据，")));
    EXPECT_TRUE(host.confirmations[0].contains(QStringLiteral("AAAAAAAAAAAA")));
    EXPECT_EQ(takeWritten(),
              H("FE FE FE FE 68 AA AA AA AA AA AA 68 04 2A 62 F6 34 46 5C 7B 33 34 34 35 34 38 "
                "36 34 43 33 33 33 33 33 33 33 33 33 33 33 33 33 33 33 33 33 33 33 33 33 33 33 "
                "33 33 33 33 ED 16"));
    EXPECT_EQ(host.lastStatus(), kWriteOk);
}

// Index 5 picks the table the frame is addressed to; the other seven periods are set to zero
// explicitly.
TEST_F(ShiDuanFeiLvTest, WritesTheChosenDayTable) {
    item("日时段表时段起始数据块") = true;
    choose("日时段表号", 5);
    period(1) = QStringLiteral("80003");  // sent as 080003
    period(2) = QStringLiteral("093002");
    period(3) = QStringLiteral("120001");
    for (int p = 4; p <= 10; ++p) period(p) = QStringLiteral("000000");
    ui.press(QStringLiteral("写数据"));
    EXPECT_EQ(takeWritten(),
              H("FE FE FE FE 68 AA AA AA AA AA AA 68 04 24 C2 F6 34 46 5C 7B 36 33 3B 35 63 3C "
                "34 33 45 33 33 33 33 33 33 33 33 33 33 33 33 33 33 33 33 33 33 33 33 33 50 16"));
    // The meter's first single item holds period 1, 080003, low byte first, after the block write.
    EXPECT_EQ(meter.item(0xC381), (Bytes{0x03, 0x00, 0x08}));  // the single follows the block
}

// Two items are ticked, so two frames are expected one after the other from a single press, the
// holiday block first and the switch flag second.
TEST_F(ShiDuanFeiLvTest, WritesTheChosenHolidayBlockAndTheSwitchFlag) {
    item("公共假日日期及时段表号数据块") = true;
    item("日时段切换及标志") = true;
    choose("公共假日数据块号", 2);
    holiday(1) = QStringLiteral("010101");
    holiday(2) = QStringLiteral("050102");
    for (int h = 3; h <= 10; ++h) holiday(h) = QStringLiteral("000000");
    count("日时段切换及标志") = QStringLiteral("0403");  // padded on the right
    ui.press(QStringLiteral("写数据"));
    Bytes expected =
        H("FE FE FE FE 68 AA AA AA AA AA AA 68 04 24 82 F7 34 46 5C 7B 34 34 34 35 "
          "34 38 33 33 33 33 33 33 33 33 33 33 33 33 33 33 33 33 33 33 33 33 33 33 "
          "33 33 C3 16");
    const Bytes flag =
        H("FE FE FE FE 68 AA AA AA AA AA AA 68 04 0C 48 07 34 46 5C 7B 33 33 33 33 36 37 B5 16");
    expected.insert(expected.end(), flag.begin(), flag.end());
    EXPECT_EQ(takeWritten(), expected);
}

// Both requests go out in one press; the frame named table comes second.
TEST_F(ShiDuanFeiLvTest, ReadsAskForTheChosenTableAndBlock) {
    item("日时段表时段起始数据块") = true;
    item("公共假日日期及时段表号数据块") = true;
    choose("日时段表号", 5);
    choose("公共假日数据块号", 2);
    ui.press(QStringLiteral("读数据"));
    Bytes expected = H("FE FE FE FE 68 AA AA AA AA AA AA 68 01 02 82 F7 48 16");
    const Bytes table = H("FE FE FE FE 68 AA AA AA AA AA AA 68 01 02 C2 F6 87 16");
    expected.insert(expected.end(), table.begin(), table.end());
    EXPECT_EQ(takeWritten(), expected);
    EXPECT_EQ(period(1), "080003");  // the simulated meter's table
    EXPECT_EQ(holiday(1), "000000");
}

// Four fields are cleared first, so their values afterwards show that the read refilled them.
TEST_F(ShiDuanFeiLvTest, ReadsEveryItem) {
    ui.press(QStringLiteral("全选"));
    for (QString* f : {&count("年时区数"), &count("费率数"), &zone(1), &period(1)}) f->clear();
    ui.press(QStringLiteral("读数据"));
    EXPECT_EQ(count("当前日时段表号"), "01");
    EXPECT_EQ(count("费率数"), "04");
    EXPECT_EQ(count("公共假日数"), "30");
    EXPECT_EQ(count("年时区数"), "12");
    EXPECT_EQ(count("日时段表数"), "08");
    EXPECT_EQ(count("日时段数"), "10");
    EXPECT_EQ(count("日时段切换及标志"), "040310000020");
    EXPECT_EQ(count("周休日时段表号"), "01");
    EXPECT_EQ(zone(1), "010100");
    EXPECT_EQ(period(6), "230004");
}

// Fills every editable field with distinct values, writes, clears them all and reads back. The
// lists of editable texts taken before and after must be equal.
TEST_F(ShiDuanFeiLvTest, WrittenValuesReadBack) {
    ui.press(QStringLiteral("全选"));
    choose("日时段表号", 7);
    choose("公共假日数据块号", 1);
    // Zone n is n in two digits, then n + 10, then n mod 8 in two digits; zone 1 is 011101 and
    // zone 12 is 122204.
    for (int n = 1; n <= 12; ++n)
        zone(n) = QStringLiteral("%1%2%3")
                      .arg(n, 2, 10, QLatin1Char('0'))
                      .arg(n + 10)
                      .arg(n % 8, 2, 10, QLatin1Char('0'));
    // Period n is n + 10 followed by n mod 4 + 1 in four digits, so period 1 is 110002; holiday n
    // is n in two digits followed by n + 1000, so holiday 1 is 011001.
    for (int n = 1; n <= 10; ++n) {
        period(n) = QStringLiteral("%1%2").arg(n + 10).arg(n % 4 + 1, 4, 10, QLatin1Char('0'));
        holiday(n) = QStringLiteral("%1%2").arg(n, 2, 10, QLatin1Char('0')).arg(n + 1000);
    }
    count("费率数") = QStringLiteral("03");
    count("日时段切换及标志") = QStringLiteral("123456789012");
    count("周休日时段表号") = QStringLiteral("02");
    std::vector<QString> before;
    // Read-only controls are left out, because a read may fill them while a write never sends
    // them.
    for (const screen::Control& c : ui.controls())
        if (c.text && !c.readOnly) before.push_back(*c.text);
    ui.press(QStringLiteral("写数据"));
    for (const screen::Control& c : ui.controls())
        if (c.text && !c.readOnly) c.text->clear();
    ui.press(QStringLiteral("读数据"));
    std::vector<QString> after;
    for (const screen::Control& c : ui.controls())
        if (c.text && !c.readOnly) after.push_back(*c.text);
    EXPECT_EQ(after, before);
    // After the write, the chosen block still holds exactly 30 bytes.
    EXPECT_EQ(meter.item(0xC3AF)->size(), 30u);
    EXPECT_EQ(meter.item(0xC3A1), (Bytes{0x02, 0x00, 0x11}));  // period 1: 110002
}

// A write never sends an empty or non-digit field as 00 bytes: nothing at all is
// sent and the user is told which field.
TEST_F(ShiDuanFeiLvTest, RefusesEmptyOrNonDigitFieldsBeforeSendingAnything) {
    // Each case names the item to tick, the field to spoil and the bad text: empty, a letter among
    // digits, or a leading space.
    const struct {
        const char* item;
        std::function<QString&(ShiDuanFeiLvTest&)> field;
        const char* text;
    } cases[] = {
        {"时区起始日期及日时段表号", [](ShiDuanFeiLvTest& t) -> QString& { return t.zone(12); },
         ""},
        {"日时段表时段起始数据块", [](ShiDuanFeiLvTest& t) -> QString& { return t.period(4); },
         "12a456"},
        {"公共假日日期及时段表号数据块",
         [](ShiDuanFeiLvTest& t) -> QString& { return t.holiday(1); }, ""},
        {"费率数", [](ShiDuanFeiLvTest& t) -> QString& { return t.count("费率数"); }, " 4"},
    };
    // The screen is reopened and the host cleared on each pass, so the counts checked belong to
    // one case. 年时区数 is ticked too, to show that a good item ticked alongside is held back as
    // well.
    for (const auto& c : cases) {
        screen.opening();
        host.clear();
        item("年时区数") = true;  // a good item before it: not sent either
        item(c.item) = true;
        c.field(*this) = U(c.text);
        ui.press(QStringLiteral("写数据"));
        EXPECT_TRUE(takeWritten().empty()) << c.item;
        EXPECT_TRUE(host.confirmations.isEmpty()) << c.item;
        ASSERT_EQ(host.messages.size(), 1) << c.item;
        // Unticks the case's item so that the next case writes only its own item and 年时区数.
        item(c.item) = false;
    }
}

TEST_F(ShiDuanFeiLvTest, AFailedReadLeavesNothingAWriteWouldSend) {
    item("时区起始日期及日时段表号") = true;
    // The zone read fails, and the default 010100 shown after opening must be emptied.
    meter.setNextFault(sim::Fault{.silent = true});
    ui.press(QStringLiteral("读数据"));
    EXPECT_TRUE(zone(1).isEmpty());
    // Discards the read request so that only what the write sends is examined.
    takeWritten();
    ui.press(QStringLiteral("写数据"));
    EXPECT_TRUE(takeWritten().empty());
    // The meter still holds its own first zone, 010101 low byte first.
    EXPECT_EQ(meter.item(0xC321), (Bytes{0x00, 0x01, 0x01}));
}

TEST_F(ShiDuanFeiLvTest, ANewDayTableOrHolidayBlockEmptiesItsFields) {
    // A new day table empties only the period fields; the holidays keep their defaults, and a new
    // holiday block leaves the zones alone.
    choose("日时段表号", 3);
    for (int p = 1; p <= 10; ++p) EXPECT_TRUE(period(p).isEmpty()) << p;
    EXPECT_EQ(holiday(1), "000000");
    choose("公共假日数据块号", 1);
    for (int h = 1; h <= 10; ++h) EXPECT_TRUE(holiday(h).isEmpty()) << h;
    EXPECT_EQ(zone(1), "010100");
}

TEST_F(ShiDuanFeiLvTest, ABlockIsShownOnlyWhenAllItsBytesArrived) {
    // Thirty bytes where the zone block needs 36 leave the zones as they were.
    screen.decodeReply(ReadReplyFrame(0xC32F, Bytes(30, 0x11)));
    EXPECT_EQ(zone(1), "010100");
    Bytes zones(36, 0x00);
    // Zone 12's three bytes are shown last byte first: {0x03, 0x25, 0x12} becomes 122503.
    zones[33] = 0x03;  // zone 12: bytes 35, 34, 33
    zones[34] = 0x25;
    zones[35] = 0x12;
    screen.decodeReply(ReadReplyFrame(0xC32F, zones));
    EXPECT_EQ(zone(1), "000000");
    EXPECT_EQ(zone(12), "122503");
    // Any day table's reply fills the period fields, whatever the selector shows.
    screen.decodeReply(ReadReplyFrame(0xC36F, Bytes(30, 0x21)));
    EXPECT_EQ(period(10), "212121");
    // A 29-byte reply does not overwrite the 212121 from the 30-byte one.
    screen.decodeReply(ReadReplyFrame(0xC36F, Bytes(29, 0x22)));
    EXPECT_EQ(period(10), "212121");
}

// A meter that answers day table 0's request with table 5 (or the holiday block's
// with another block) fills nothing, says why, and leaves nothing a write would
// put into the table asked for.
TEST_F(ShiDuanFeiLvTest, AReplyForAnotherIdentifierFillsNothing) {
    using Field = std::function<QString&(ShiDuanFeiLvTest&)>;
    // Each case gives the item, the identifier asked and the one the meter answers with, the first
    // and last fields that must stay empty, and the expected status text.
    const struct {
        const char* item;
        std::uint16_t asked, answered;
        Field first, last;
        const char* status;
    } cases[] = {
        {"日时段表时段起始数据块", 0xC33F, 0xC38F,
         [](ShiDuanFeiLvTest& t) -> QString& { return t.period(1); },
         [](ShiDuanFeiLvTest& t) -> QString& { return t.period(10); },
         "返回的数据标识C38F不是所抄读的C33F，未显示"},
        {"公共假日日期及时段表号数据块", 0xC42F, 0xC44F,
         [](ShiDuanFeiLvTest& t) -> QString& { return t.holiday(1); },
         [](ShiDuanFeiLvTest& t) -> QString& { return t.holiday(10); },
         "返回的数据标识C44F不是所抄读的C42F，未显示"},
        {"费率数", 0xC313, 0xC314,
         [](ShiDuanFeiLvTest& t) -> QString& { return t.count("费率数"); },
         [](ShiDuanFeiLvTest& t) -> QString& { return t.count("费率数"); },
         "返回的数据标识C314不是所抄读的C313，未显示"},
    };
    for (const auto& c : cases) {
        screen.opening();
        host.clear();
        item(c.item) = true;
        // The fault applies to the asked identifier only and is cleared at the end of each pass,
        // so the next case starts from a meter that answers correctly.
        meter.setItemFault(c.asked, sim::Fault{.otherIdentifier = c.answered});
        ui.press(QStringLiteral("读数据"));
        EXPECT_TRUE(c.first(*this).isEmpty()) << c.item;
        EXPECT_TRUE(c.last(*this).isEmpty()) << c.item;
        EXPECT_EQ(host.lastStatus(), U(c.status)) << c.item;
        takeWritten();
        // The emptied fields must keep the write from sending anything.
        ui.press(QStringLiteral("写数据"));
        EXPECT_TRUE(takeWritten().empty()) << c.item;
        meter.clearFaults();
        item(c.item) = false;
    }
    // The meter answering as asked fills the fields again.
    item("日时段表时段起始数据块") = true;
    ui.press(QStringLiteral("读数据"));
    EXPECT_EQ(period(1), "080003");
}

// With nothing ticked, a read sends nothing while a write still asks its question; ticking 当前日时段表号
// alone gives the same result, because that item is not written.
TEST_F(ShiDuanFeiLvTest, NothingTickedOrOnlyTheCurrentTableSendsNothing) {
    ui.press(QStringLiteral("读数据"));
    EXPECT_TRUE(takeWritten().empty());
    ui.press(QStringLiteral("写数据"));
    EXPECT_EQ(host.confirmations.size(), 1);
    item("当前日时段表号") = true;
    ui.press(QStringLiteral("写数据"));
    EXPECT_EQ(host.confirmations.size(), 2);
    EXPECT_TRUE(takeWritten().empty());
}

TEST_F(ShiDuanFeiLvTest, UsesTheHandedOverPassword) {
    // The password handed over from another screen replaces the default one in the write frame.
    screen.setSharedPassword2(QStringLiteral("1234"));
    item("费率数") = true;
    ui.press(QStringLiteral("写数据"));
    const Bytes sent = takeWritten();
    ASSERT_GE(sent.size(), 22u);
    // Bytes 16 to 19 follow the four FE bytes, the header and the two identifier bytes. Less the
    // 0x33 offset they are 01 34 12 00: level 1, then 1234 low byte first.
    EXPECT_EQ(Bytes(sent.begin() + 16, sent.begin() + 20), (Bytes{0x34, 0x67, 0x45, 0x33}));
    // The simulated meter refuses this password, and the refusal reaches the status line.
    EXPECT_EQ(host.lastStatus(),
              QStringLiteral("有错误信息返回------校验和正确    错误信息为：密码错"));
}

}  // namespace
}  // namespace anhui_settings_test::tariffs
