/*
 * Tests the Anhui comprehensive-information screen. A test ticks items, types into fields and
 * presses 读数据, 写数据, 广播校时 or the selection buttons. It then checks the frames written, the
 * simulated meter's stored items, the field texts, the status lines and the confirmation
 * questions. The fixture starts each test with empty shared address and passwords, so frames go to
 * the wildcard address unless a test sets one. The helpers return references into the driver's
 * control state, so assigning to them is how a test types or ticks.
 */
#include <QStringList>

#include "AnHuiFixture.h"
#include "quarvel/anhui/AnHuiZhongHeXingXi.h"

namespace anhui_test {
namespace {

// Short form for the many UTF-8 caption literals that the helpers take.
QString U(const char* text) {
    return QString::fromUtf8(text);
}

const QString kSettable = QStringLiteral("此框内为可设项目");
const QString kDays = QStringLiteral("周休日(打勾为工作日)");
const QString kWriteOk = QStringLiteral("写数据正确------校验和正确");
// The seven rest-day boxes in bit order, used to tick or check them all at once.
const char* const kDayBoxes[] = {"日", "1", "2", "3", "4", "5", "6"};

class ZhongHeXingXiTest : public AnHuiFixture {
protected:
    // The shared values are set before `opening`, so opening starts from empty shared values.
    ZhongHeXingXiTest() {
        screen.setSharedAddress(QString());
        screen.setSharedPassword1(QString());
        screen.setSharedPassword2(QString());
        screen.opening();
    }
    // Returns a reference, so `item(x) = true` ticks the box on the screen.
    bool& item(const char* caption) { return ui.tick(U(caption)); }
    bool& settableItem(const char* caption) { return ui.tick(U(caption), kSettable); }
    QString& field(const char* caption, const QString& group = {}) {
        return ui.text(U(caption), group);
    }
    QString& programDates() { return ui.multiLine(QStringLiteral("最近五次编程日期值")); }

    // Declared before `ui`, which binds to it.
    quarvel::CAnHuiZhongHeXingXi screen;
    ScreenDriver ui{screen};
};

TEST_F(ZhongHeXingXiTest, ControlsAreAddressable) {
    ExpectAddressableControls(screen);
    EXPECT_EQ(screen.title(), "综合信息(此窗口快捷键为“ALT+Z”)");
}

TEST_F(ZhongHeXingXiTest, OpeningAppliesTheDefaultsAndKeepsEverythingElse) {
    // Fields and ticks are changed before reopening to show what opening resets and what it keeps.
    field("电压合格上限阀值值", kSettable) = QStringLiteral("9999");
    field("编程次数值") = QStringLiteral("0042");
    ui.tick(QStringLiteral("日"), kDays) = false;
    item("电量清零") = true;
    item("编程次数") = true;
    screen.opening();
    const struct {
        const char* caption;
        const char* value;
    } defaults[] = {
        {"电压合格上限阀值值", "2400"},
        {"电压合格下限阀值值", "2000"},
        {"电表有功常数值", "2000"},
        {"电表无功常数值", "2000"},
        {"正向有功功率上限值值", "0400"},
        {"反向有功功率上限值值", "0400"},
        {"屏幕循显时间值", "05"},
        {"低功耗显示项目数值", "12"},
        {"断流判定比例及阀值值", "05015000"},
        {"自动抄表日期值", "0100"},
        {"电表管理状态值", "04"},
    };
    for (const auto& d : defaults) EXPECT_EQ(field(d.caption, kSettable), U(d.value)) << d.caption;
    for (const char* day : kDayBoxes) EXPECT_TRUE(ui.tick(U(day), kDays)) << day;
    // Opening unticks the clear command but leaves 编程次数 ticked and its value 0042 as typed.
    EXPECT_FALSE(item("电量清零"));
    EXPECT_TRUE(item("编程次数"));
    EXPECT_EQ(field("编程次数值"), "0042");
}

TEST_F(ZhongHeXingXiTest, ReadsTheDateTimeBlockFromTheWildcardAddress) {
    settableItem("日期时间数据块") = true;
    ui.press(QStringLiteral("读数据"));
    EXPECT_EQ(takeWritten(), (Bytes{0xFE, 0xFE, 0xFE, 0xFE, 0x68, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA,
                                    0xAA, 0x68, 0x01, 0x02, 0x52, 0xF3, 0x14, 0x16}));
    // 2026-03-31 17:30:05 UTC: Wednesday 1 April, 01:30:05 in Beijing.
    EXPECT_EQ(field("当前日期值", kSettable), "26040103");
    EXPECT_EQ(field("当前时间值", kSettable), "013005");
    EXPECT_EQ(host.status, (QStringList{QStringLiteral("正在抄读当前日期时间块"),
                                        QStringLiteral("读数据正确返回------校验和正确")}));
}

TEST_F(ZhongHeXingXiTest, WritesPadThresholdsOnTheRightAndConstantsOnTheLeft) {
    settableItem("电表有功常数") = true;
    settableItem("电压合格上限阀值") = true;
    field("电表有功常数值", kSettable) = QStringLiteral("22");
    field("电压合格上限阀值值", kSettable) = QStringLiteral("22");
    ui.press(QStringLiteral("写数据"));
    // The empty shared address is the wildcard: the one question names it.
    EXPECT_EQ(host.confirmations,
              QStringList{QStringLiteral("现在准备写数据，通信地址AAAAAAAAAAAA含通配符AA，"
                                         "线上所有地址相符的电表都将执行此命令！确定吗？")});
    // Item order: 电表有功常数 (C030) before 电压合格上限阀值 (D409); password block 01 482913.
    EXPECT_EQ(takeWritten(),
              (Bytes{0xFE, 0xFE, 0xFE, 0xFE, 0x68, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0x68, 0x04,
                     0x09, 0x63, 0xF3, 0x34, 0x46, 0x5C, 0x7B, 0x55, 0x33, 0x33, 0x3B, 0x16, 0xFE,
                     0xFE, 0xFE, 0xFE, 0x68, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0x68, 0x04, 0x08,
                     0x3C, 0x07, 0x34, 0x46, 0x5C, 0x7B, 0x33, 0x55, 0xF4, 0x16}));
    EXPECT_EQ(host.lastStatus(), kWriteOk);
    EXPECT_EQ(meter.item(0xD409), (Bytes{0x00, 0x22}));
    EXPECT_EQ(meter.item(0xC030), (Bytes{0x22, 0x00, 0x00}));
}

TEST_F(ZhongHeXingXiTest, OnlyTheThreeClearCommandsTicked) {
    item("电量清零") = true;
    item("其它清零") = true;
    item("需量清零") = true;
    // The clear commands are not read, so 读数据 sends nothing.
    ui.press(QStringLiteral("读数据"));
    EXPECT_TRUE(takeWritten().empty());

    ui.press(QStringLiteral("写数据"));
    EXPECT_EQ(takeWritten(),
              (Bytes{0xFE, 0xFE, 0xFE, 0xFE, 0x68, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA,
                     0x68, 0x04, 0x06, 0x43, 0x07, 0x34, 0x46, 0x5C, 0x7B, 0x71, 0x16,  // D410
                     0xFE, 0xFE, 0xFE, 0xFE, 0x68, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA,
                     0x68, 0x04, 0x06, 0x45, 0x07, 0x34, 0x46, 0x5C, 0x7B, 0x73, 0x16,  // D412
                     0xFE, 0xFE, 0xFE, 0xFE, 0x68, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA,
                     0x68, 0x04, 0x06, 0x44, 0x07, 0x34, 0x46, 0x5C, 0x7B, 0x72, 0x16}));  // D411
    // One write and one 写数据正确 status for each clear, in box order.
    EXPECT_EQ(host.status.filter(kWriteOk).size(), 3);
    EXPECT_EQ(host.status.filter(QStringLiteral("正在设置")),
              (QStringList{QStringLiteral("正在设置电表清零"), QStringLiteral("正在设置其它清零"),
                           QStringLiteral("正在设置需量清零")}));
    // The simulated meter cleared its energy, demand and cover-opening records.
    EXPECT_EQ(meter.item(0x9010), (Bytes{0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(meter.item(0xA010), (Bytes{0x00, 0x00, 0x00}));
    EXPECT_EQ(meter.item(0xD40D), (Bytes{0x00, 0x00, 0x00, 0x00}));
}

// Even with nothing ticked, 写数据 asks its question; it just sends no frames.
TEST_F(ZhongHeXingXiTest, NothingTickedSendsNothingButWriteStillAsks) {
    ui.press(QStringLiteral("读数据"));
    EXPECT_TRUE(host.confirmations.isEmpty());
    ui.press(QStringLiteral("写数据"));
    EXPECT_EQ(host.confirmations.size(), 1);
    EXPECT_TRUE(takeWritten().empty());
}

TEST_F(ZhongHeXingXiTest, WriteToTheBroadcastAddressNamesItInTheOneQuestion) {
    screen.setSharedAddress(QStringLiteral("999999999999"));
    settableItem("电表管理状态") = true;
    // The question is answered no, so nothing goes out.
    host.answers = {false};
    ui.press(QStringLiteral("写数据"));
    EXPECT_EQ(host.confirmations,
              QStringList{QStringLiteral("现在准备写数据，通信地址999999999999是广播地址，"
                                         "线上所有电表都将执行此命令！确定吗？")});
    EXPECT_TRUE(takeWritten().empty());

    // One meter's address: the plain question, and the write goes out.
    host.clear();
    screen.setSharedAddress(QStringLiteral("000000000001"));
    ui.press(QStringLiteral("写数据"));
    EXPECT_EQ(host.confirmations, QStringList{QStringLiteral("现在准备写数据，确定吗？")});
    EXPECT_EQ(host.lastStatus(), kWriteOk);
    // 04 is the default that opening put in 电表管理状态值.
    EXPECT_EQ(meter.item(0xD403), (Bytes{0x04}));
}

TEST_F(ZhongHeXingXiTest, CancelledWriteSendsNothing) {
    host.defaultAnswer = false;
    settableItem("电表管理状态") = true;
    ui.press(QStringLiteral("写数据"));
    ui.press(QStringLiteral("广播校时"));
    EXPECT_EQ(host.confirmations.size(), 2);
    EXPECT_TRUE(takeWritten().empty());
}

TEST_F(ZhongHeXingXiTest, RestDayByteTicksAndClearsTheDayBoxesBothWays) {
    const struct {
        std::uint8_t byte;
        bool ticked;
    } cases[] = {{0x7F, true}, {0x00, false}};
    settableItem("周休日状态字") = true;
    for (const auto& c : cases) {
        meter.setItem(0xC022, {c.byte});
        // Each box starts opposite to the expected result, so the read must change every one.
        for (const char* day : kDayBoxes) ui.tick(U(day), kDays) = !c.ticked;
        ui.press(QStringLiteral("读数据"));
        for (const char* day : kDayBoxes) EXPECT_EQ(ui.tick(U(day), kDays), c.ticked) << day;
    }
    // Written from the boxes: 日 is bit 0, box n bit n.
    ui.tick(QStringLiteral("日"), kDays) = true;
    ui.tick(QStringLiteral("2"), kDays) = true;
    ui.tick(QStringLiteral("4"), kDays) = true;
    ui.tick(QStringLiteral("6"), kDays) = true;
    // Drops the read frames, so only the write frame is compared.
    takeWritten();
    // After the 0x00 case every box is clear, so only 日, 2, 4 and 6 are ticked: bits 0, 2, 4 and
    // 6.
    ui.press(QStringLiteral("写数据"));
    EXPECT_EQ(takeWritten(),
              (Bytes{0xFE, 0xFE, 0xFE, 0xFE, 0x68, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0x68,
                     0x04, 0x07, 0x55, 0xF3, 0x34, 0x46, 0x5C, 0x7B, 0x88, 0xF8, 0x16}));
}

TEST_F(ZhongHeXingXiTest, CurrentFailureRatioReadsAndWritesInTheSameByteOrder) {
    // The meter holds 05 00 50 01, which is shown as 05015000.
    meter.setItem(0xD408, {0x05, 0x00, 0x50, 0x01});
    settableItem("断流判定比例及阀值") = true;
    // Cleared so that the read has to fill the field again.
    field("断流判定比例及阀值值", kSettable).clear();
    ui.press(QStringLiteral("读数据"));
    EXPECT_EQ(field("断流判定比例及阀值值", kSettable), "05015000");

    takeWritten();
    ui.press(QStringLiteral("写数据"));
    EXPECT_EQ(takeWritten(), (Bytes{0xFE, 0xFE, 0xFE, 0xFE, 0x68, 0xAA, 0xAA, 0xAA, 0xAA,
                                    0xAA, 0xAA, 0x68, 0x04, 0x0A, 0x3B, 0x07, 0x34, 0x46,
                                    0x5C, 0x7B, 0x38, 0x33, 0x83, 0x34, 0x8F, 0x16}));
}

TEST_F(ZhongHeXingXiTest, RowIsFilledOnlyWhenAllItsBytesArrived) {
    item("最近五次编程日期") = true;
    // Twenty bytes, five rows of four. The first row, 30 14 28 03, appears as 03281430, last byte
    // first.
    Bytes dates{0x30, 0x14, 0x28, 0x03, 0x00, 0x10, 0x15, 0x03, 0x20, 0x09,
                0x02, 0x03, 0x45, 0x16, 0x20, 0x02, 0x00, 0x08, 0x05, 0x01};
    meter.setItem(0xD413, dates, false);
    ui.press(QStringLiteral("读数据"));
    EXPECT_EQ(programDates(), "03281430,03151000,03020920,02201645,01050800");
    EXPECT_TRUE(ui.control(QStringLiteral("最近五次编程日期值")).readOnly);

    dates.pop_back();  // 19 bytes
    meter.setItem(0xD413, dates, false);
    ui.press(QStringLiteral("读数据"));
    // With one byte missing the field ends up empty, while the status still reports a correct
    // read.
    EXPECT_EQ(programDates(), "");
    EXPECT_EQ(host.lastStatus(), "读数据正确返回------校验和正确");

    // 检定人代码 is cleared before its read, 检定日期 keeps its text unless filled.
    item("最近五次编程日期") = false;
    settableItem("检定人代码") = true;
    field("检定日期", kSettable) = QStringLiteral("old");
    // Five bytes: the code field is cleared and stays empty, and 检定日期 keeps "old".
    meter.setItem(0xD404, {0x45, 0x23, 0x01, 0x15, 0x01});
    ui.press(QStringLiteral("读数据"));
    EXPECT_EQ(field("检定人代码值", kSettable), "");
    EXPECT_EQ(field("检定日期", kSettable), "old");
    meter.setItem(0xD404, {0x45, 0x23, 0x01, 0x15, 0x01, 0x26});
    ui.press(QStringLiteral("读数据"));
    // Six bytes: 45 23 01 gives 012345 and 15 01 26 gives 260115, each last byte first.
    EXPECT_EQ(field("检定人代码值", kSettable), "012345");
    EXPECT_EQ(field("检定日期", kSettable), "260115");
}

TEST_F(ZhongHeXingXiTest, ShortOrForeignReadRepliesChangeNoField) {
    const Bytes replies[] = {
        {0x22},                          // not even a whole data identifier
        {0x22, 0xC0},                    // rest-day word without its byte
        {0x13, 0xD4, 0x01, 0x02, 0x03},  // another item than the one asked for, too short
        {0x99, 0x99, 0x00, 0x00, 0x00},  // an identifier the screen does not know
    };
    settableItem("周休日状态字") = true;
    // Box 3 is cleared and box 4 stays ticked, so a reply applied by mistake would show on either
    // one.
    ui.tick(QStringLiteral("3"), kDays) = false;
    programDates() = QStringLiteral("kept");
    for (const Bytes& data : replies) {
        meter.setCommandHandler(0x01, [data](sim::MeterSim&, const sim::Request&) {
            return std::optional<sim::Reply>(sim::Reply{0x81, data});
        });
        ui.press(QStringLiteral("读数据"));
        EXPECT_EQ(host.lastStatus(), "读数据正确返回------校验和正确");
        EXPECT_FALSE(ui.tick(QStringLiteral("3"), kDays));
        EXPECT_TRUE(ui.tick(QStringLiteral("4"), kDays));
        EXPECT_EQ(programDates(), "kept");
    }
}

TEST_F(ZhongHeXingXiTest, StatusWordsSetTheirBoxes) {
    item("电表运行状态字") = true;
    item("电网运行状态字") = true;
    meter.setItem(0xC020, {0x3D}, false);  // bits 0, 2, 3, 4, 5
    meter.setItem(0xC021, {0x8A}, false);  // bits 1, 3, 7
    ui.press(QStringLiteral("读数据"));
    const QString run = QStringLiteral("电表运行状态");
    const struct {
        const char* box;
        bool ticked;
    } runBoxes[] = {{"自动抄表", false}, {"手动抄表", true},  {"滑差需量", true},
                    {"区间需量", false}, {"电池正常", false}, {"电池欠压", true},
                    {"正向有功", false}, {"反向有功", true},  {"正向无功", false},
                    {"反向无功", true}};
    for (const auto& b : runBoxes) EXPECT_EQ(ui.tick(U(b.box), run), b.ticked) << b.box;
    // Status words are shown as two lowercase hex digits.
    EXPECT_EQ(field("电表运行状态字值"), "3d");
    EXPECT_EQ(field("电网运行状态字值"), "8a");
    const QString loss = QStringLiteral("失压");
    const QString over = QStringLiteral("过压");
    EXPECT_FALSE(ui.tick(QStringLiteral("A"), loss));
    EXPECT_TRUE(ui.tick(QStringLiteral("B"), loss));
    EXPECT_FALSE(ui.tick(QStringLiteral("C"), loss));
    for (const char* phase : {"A", "B", "C"}) EXPECT_FALSE(ui.tick(U(phase), over)) << phase;
}

TEST_F(ZhongHeXingXiTest, ModeWordShortcutReplacesTheEditedFieldAndIsWrittenWithLeadingZeros) {
    // The front ends call a control's edit hook after the user changed its text.
    const auto edit = [this](const char* caption, const QString& text) {
        field(caption, kSettable) = text;
        const screen::Control& c = ui.control(U(caption), kSettable);
        ASSERT_TRUE(c.edited) << caption;
        c.edited();
    };
    edit("模式字1值", QStringLiteral("abKVLcd"));
    // A typed text containing the trigger is replaced as a whole by the fixed mode word.
    EXPECT_EQ(field("模式字1值", kSettable), "5C27E0B94A13");
    edit("模式字2值", QStringLiteral("KV"));
    // "KV" alone does not trigger the replacement.
    EXPECT_EQ(field("模式字2值", kSettable), "KV");

    settableItem("模式字1") = true;
    ui.press(QStringLiteral("写数据"));
    EXPECT_EQ(takeWritten(), (Bytes{0xFE, 0xFE, 0xFE, 0xFE, 0x68, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA,
                                    0xAA, 0x68, 0x04, 0x0D, 0x56, 0xF3, 0x34, 0x46, 0x5C, 0x7B,
                                    0x46, 0x7D, 0xEC, 0x13, 0x5A, 0x8F, 0x33, 0x55, 0x16}));

    // The trigger and the value are settings; an empty trigger switches it off.
    setText("ModeWordShortcut", QStringLiteral("XY"));
    setText("ModeWordShortcutValue", QStringLiteral("01"));
    // With the trigger set to XY, the setting's value 01 replaces the whole text.
    edit("模式字2值", QStringLiteral("KVLXY"));
    EXPECT_EQ(field("模式字2值", kSettable), "01");
    setText("ModeWordShortcut", QString());
    edit("模式字2值", QStringLiteral("XY"));
    EXPECT_EQ(field("模式字2值", kSettable), "XY");
}

TEST_F(ZhongHeXingXiTest, ModeWordReadFromTheMeterIsWrittenBackAsReadWhateverTheTrigger) {
    // Only typing replaces a mode word: a read value that happens to hold the
    // trigger is written back unchanged.
    setText("ModeWordShortcut", QStringLiteral("5c"));
    field("模式字1值", kSettable) = QStringLiteral("5C27E0B94A13");
    settableItem("模式字1") = true;
    ui.press(QStringLiteral("写数据"));
    const Bytes firstWrite = takeWritten();
    ui.press(QStringLiteral("读数据"));
    // The read shows seven bytes as fourteen lowercase digits, including the leading 00.
    ASSERT_EQ(field("模式字1值", kSettable), "005c27e0b94a13");
    takeWritten();
    ui.press(QStringLiteral("写数据"));
    EXPECT_EQ(field("模式字1值", kSettable), "005c27e0b94a13");
    // The write after the read sends the same frame as the first write, although the text contains
    // the trigger 5c.
    EXPECT_EQ(takeWritten(), firstWrite);
}

TEST_F(ZhongHeXingXiTest, SharedPasswordIsPaddedAndAWrongOneIsReported) {
    screen.setSharedPassword2(QStringLiteral("1234"));
    settableItem("电表管理状态") = true;
    ui.press(QStringLiteral("写数据"));
    const Bytes written = takeWritten();
    // Checked first, so slicing bytes 16 to 20 stays inside the frame.
    ASSERT_GE(written.size(), 20u);
    // Level 01, then 001234 with its last pair first.
    EXPECT_EQ(Bytes(written.begin() + 16, written.begin() + 20), (Bytes{0x34, 0x67, 0x45, 0x33}));
    // The padded 001234 is not the meter's password, so the meter refuses it.
    EXPECT_EQ(host.lastStatus(), "有错误信息返回------校验和正确    错误信息为：密码错");
}

TEST_F(ZhongHeXingXiTest, SelectAllLeavesCtPtAndTheClearsAndSelectSettableOnlyTicks) {
    item("CT") = true;
    item("电量清零") = true;
    // 全选 ticks the readable items but leaves CT, PT and the clear commands as they were.
    ui.press(QStringLiteral("全选"));
    EXPECT_TRUE(item("编程次数"));
    EXPECT_TRUE(settableItem("模式字2"));
    EXPECT_TRUE(item("CT"));
    EXPECT_FALSE(item("PT"));
    EXPECT_FALSE(item("电量清零"));
    // 全清 unticks the items but leaves CT as it was.
    ui.press(QStringLiteral("全清"));
    EXPECT_FALSE(item("编程次数"));
    EXPECT_FALSE(settableItem("模式字2"));
    EXPECT_TRUE(item("CT"));

    ui.press(QStringLiteral("全选设置项"));
    int settable = 0;
    for (const screen::Control& c : ui.controls())
        if (c.group == kSettable && c.kind == screen::ControlKind::Check && *c.checked) ++settable;
    // Sixteen settable boxes; the write test below expects one 写数据正确 for each.
    EXPECT_EQ(settable, 16);
    // 全选设置项 also unticks the items that are not settable, but CT stays.
    EXPECT_FALSE(item("编程次数"));
    EXPECT_TRUE(item("CT"));
}

TEST_F(ZhongHeXingXiTest, BroadcastClockAddsEightHoursAsACalendarDate) {
    const struct {
        QDateTime utc;
        Bytes frame;
    } cases[] = {
        {QDateTime(QDate(2026, 3, 9), QTime(17, 30, 0), Qt::UTC),
         {0xFE, 0xFE, 0xFE, 0xFE, 0x68, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99,
          0x68, 0x08, 0x06, 0x33, 0x63, 0x34, 0x43, 0x36, 0x59, 0x10, 0x16}},
        {QDateTime(QDate(2026, 12, 31), QTime(20, 0, 0), Qt::UTC),
         {0xFE, 0xFE, 0xFE, 0xFE, 0x68, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99,
          0x68, 0x08, 0x06, 0x33, 0x33, 0x37, 0x34, 0x34, 0x5A, 0xD3, 0x16}},
    };
    for (const auto& c : cases) {
        clock.setSystemUtc(c.utc);
        ui.press(QStringLiteral("广播校时"));
        EXPECT_EQ(takeWritten(), c.frame) << c.utc.toString().toStdString();
    }
    // Each press asks one question.
    EXPECT_EQ(host.confirmations.size(), 2);
    EXPECT_TRUE(host.status.isEmpty());  // sent once, no reply awaited
    // The meter's date confirms the step into the next year.
    EXPECT_EQ(meter.meterTime().date(), QDate(2027, 1, 1));
}

// Demo mode promise: every settable item written to the simulated meter reads back.
TEST_F(ZhongHeXingXiTest, EverySettableItemWrittenReadsBack) {
    setInt("MLYS", 0);
    ui.press(QStringLiteral("全选设置项"));
    // Values that the simulated meter can store and return unchanged.
    field("当前日期值", kSettable) = QStringLiteral("26050502");
    field("当前时间值", kSettable) = QStringLiteral("080000");
    field("检定人代码值", kSettable) = QStringLiteral("123456");
    field("检定日期", kSettable) = QStringLiteral("260505");
    field("电表有功常数值", kSettable) = QStringLiteral("001000");
    field("电表无功常数值", kSettable) = QStringLiteral("003000");
    field("模式字1值", kSettable) = QStringLiteral("01020304050607");
    field("模式字2值", kSettable) = QStringLiteral("11121314151617");
    ui.tick(QStringLiteral("3"), kDays) = false;
    ui.press(QStringLiteral("写数据"));
    EXPECT_EQ(host.status.filter(kWriteOk).size(), 16) << host.status.join('\n').toStdString();

    std::vector<std::pair<const screen::Control*, QString>> written;
    // Keeps each settable text and then clears it. 当前时间值 is left out because the meter's clock
    // runs on between the write and the read.
    for (const screen::Control& c : ui.controls())
        if (c.kind == screen::ControlKind::Text && c.group == kSettable &&
            c.caption != QStringLiteral("当前时间值")) {
            written.emplace_back(&c, *c.text);
            c.text->clear();
        }
    ui.tick(QStringLiteral("3"), kDays) = true;
    host.clear();
    ui.press(QStringLiteral("读数据"));
    for (const auto& [control, value] : written)
        EXPECT_EQ(*control->text, value) << control->caption.toStdString();
    EXPECT_FALSE(ui.tick(QStringLiteral("3"), kDays));
    // Only hours and minutes are compared, since the seconds may have moved on.
    EXPECT_TRUE(field("当前时间值", kSettable).startsWith(QStringLiteral("0800")));
}

TEST_F(ZhongHeXingXiTest, EveryReadableItemIsAnsweredByTheSimulatedMeter) {
    setInt("MLYS", 0);
    ui.press(QStringLiteral("全选"));
    // CT and PT are ticked by hand because 全选 leaves them alone; this gives 37 reads.
    item("CT") = true;
    item("PT") = true;
    ui.press(QStringLiteral("读数据"));
    EXPECT_EQ(host.status.filter(QStringLiteral("读数据正确返回")).size(), 37)
        << host.status.join('\n').toStdString();
    // Every text field must have been filled by some read.
    for (const screen::Control& c : ui.controls()) {
        if (c.kind != screen::ControlKind::Text) continue;
        EXPECT_FALSE(c.text->isEmpty()) << c.caption.toStdString();
    }
}

}  // namespace
}  // namespace anhui_test
