/*
 * Exercises the event-record extension window, opened from the Changsha screen for meter 1234:
 * record identifiers by kind and age, how a record reply is shown, replies routed by their
 * identifier, and select all or clear all. The fixture constructor opens the parent, types the
 * address, presses the button that must return this window, and reopens the window. Unlike the
 * other files, field() appends "值" to the path itself.
 */
#include "ChangshaFixture.h"
#include "quarvel/regional/changsha/Changsha.h"

namespace changsha_test::time_extension {
namespace {

const QString kRun = QStringLiteral("通    信");
const QString kKinds = QStringLiteral("事件类型");

class EventsTest : public ChangshaFixture {
protected:
    EventsTest() {
        parent.opening();
        Driver(parent).text(QStringLiteral("设备地址值")) = QStringLiteral("1234");
        EXPECT_EQ(Driver(parent).press(QStringLiteral("事件扩展")), &window);
        window.opening();
    }
    QString& field(const QString& path) { return ui.text(path + QStringLiteral("值")); }
    bool& box(const QString& path) { return ui.tick(path); }

    quarvel::CChangsha parent;
    quarvel::CChangshashijiankuozhang& window = parent.events();
    Driver ui{window};
};

// Each identifier is 0xE2A0 + kind × 0x10 + age; for example kind 6 and age 0 give 0xE2A0 + 0x60 =
// 0xE300.
TEST_F(EventsTest, RecordIdentifiersCountOnAcrossE2F9ToE300) {
    EXPECT_EQ(window.title(), "事件记录扩展");
    const struct {
        int kind;
        int age;
        std::uint16_t di;
    } cases[] = {{0, 0, 0xE2A0}, {0, 9, 0xE2A9}, {1, 4, 0xE2B4}, {5, 2, 0xE2F2},
                 {5, 9, 0xE2F9}, {6, 0, 0xE300}, {6, 9, 0xE309}};
    for (const auto& c : cases)
        EXPECT_EQ(quarvel::CChangshashijiankuozhang::RecordIdentifier(c.kind, c.age), c.di)
            << c.kind << " " << c.age;

    ui.choose(kKinds, QStringLiteral("C相反向结束月日时分及当时反向电量"));
    box(QStringLiteral("前三次")) = true;
    ui.press(kRun);
    // The bytes 25 15 minus 0x33 give F2 E2, that is E2F2: kind 5, age 2 for 前三次.
    EXPECT_EQ(takeWritten(), Hex("FE FE FE FE 68 34 12 00 00 00 00 68 01 02 25 15 53 16"));
    box(QStringLiteral("前三次")) = false;

    ui.choose(kKinds, QStringLiteral("开盖月日时分"));
    box(QStringLiteral("前一次")) = true;
    box(QStringLiteral("前十次")) = true;
    ui.press(kRun);
    EXPECT_EQ(takeWritten(), Hex("FE FE FE FE 68 34 12 00 00 00 00 68 01 02 33 16 62 16 "
                                 "FE FE FE FE 68 34 12 00 00 00 00 68 01 02 3C 16 6B 16"));
}

TEST_F(EventsTest, RecordShowsItsTimeAsReceivedAndItsEnergyMostSignificantFirst) {
    meter.setItem(0xE2A0, Hex("12 05 08 30 47 09 02 00"));
    box(QStringLiteral("前一次")) = true;
    ui.press(kRun);
    // Of the eight bytes, the first four are shown as received, then three spaces, then the last
    // four reversed: 47 09 02 00 becomes 00020947.
    EXPECT_EQ(field(QStringLiteral("前一次")), "12050830   00020947");
    EXPECT_EQ(host.lastStatus(), "读数据正确返回------校验和正确");

    // Seven bytes: the field stays empty and the reply counts as failed.
    meter.setItem(0xE2A0, Hex("12 05 08 30 47 09 02"));
    ui.press(kRun);
    EXPECT_EQ(field(QStringLiteral("前一次")), "");
    EXPECT_EQ(host.lastStatus(), "接收不正确！请试试增加字节延时");
    EXPECT_EQ(quarvel::g_replyOk, 0);
}

TEST_F(EventsTest, RepliesFillTheFieldOfTheirIdentifierWhateverKindIsChosen) {
    // A reply for E2B4 while A相反向起始 is chosen fills 前五次.
    window.handleFrame(Hex("68 34 12 00 00 00 00 68 81 0A E7 15 45 38 3B 63 7A 3C 35 33 00 16"));
    EXPECT_EQ(field(QStringLiteral("前五次")), "12050830   00020947");
    meter.setItem(0xB375, Hex("30 12 00"));
    box(QStringLiteral("A相反向用电累计时间")) = true;
    box(QStringLiteral("B相反向用电累计次数")) = true;
    box(QStringLiteral("反向/C相电量")) = true;
    ui.press(kRun);
    EXPECT_EQ(field(QStringLiteral("A相反向用电累计时间")), "001230");
    EXPECT_EQ(field(QStringLiteral("B相反向用电累计次数")), "0000");
    EXPECT_EQ(field(QStringLiteral("反向/C相电量")), "00000020");
    // The read order differs from the tick order: the B-phase count is read before the A-phase
    // time.
    EXPECT_EQ(host.status.filter(QStringLiteral("正在抄读")),
              (QStringList{QStringLiteral("正在抄读B相反向用电次数"),
                           QStringLiteral("正在抄读A相反向用电时间"),
                           QStringLiteral("正在抄读反向C相电量")}));
}

TEST_F(EventsTest, SelectAllTicksAllTwentyFourAndAListWithoutAChoiceReadsNoRecord) {
    ui.press(QStringLiteral("全  选"));
    int ticked = 0;
    for (const screen::Control& c : ui.controls())
        if (c.kind == screen::ControlKind::Check && *c.checked) ++ticked;
    EXPECT_EQ(ticked, 24);

    // With no kind chosen, only the fourteen counter, time and energy items are read, 18 bytes
    // each.
    ui.number(kKinds) = -1;
    ui.press(kRun);
    // Six counters and times, then the eight energies: no record identifier.
    EXPECT_EQ(takeWritten().size(), 14u * 18u);
    EXPECT_EQ(host.status.filter(QStringLiteral("正在抄读前")).size(), 0);

    ui.press(QStringLiteral("全  清"));
    for (const screen::Control& c : ui.controls()) {
        if (c.kind == screen::ControlKind::Check) {
            EXPECT_FALSE(*c.checked);
        }
    }
    // Reopening resets the kind list back to index 0.
    window.opening();
    EXPECT_EQ(ui.number(kKinds), 0);
}

}  // namespace
}  // namespace changsha_test::time_extension
