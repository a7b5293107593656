/*
 * Tests the screen that ticks one box per item and reads or writes them as a bit map of the
 * meter's list. Each test starts from an opened screen. `ticked()` turns the box states into a set
 * of indices, and `chooseMode` changes the mode list the way a user edit would. Reads and decodes
 * replace every box from the map's bits. Writes pack the ticked boxes into a map and send it after
 * one confirmation.
 */
#include <set>

#include "SettingsFixture.h"
#include "quarvel/anhui/AnHuiReadScreen.h"
#include "quarvel/anhui/AnHuiShowCode.h"

namespace anhui_settings_test::show_code {
namespace {

using anhui_test::ScreenDriver;
using Screen = quarvel::CAnHuiShowCode;

// Ticked after opening and after choosing mode 0. Mode 1 ticks these plus items 93 to 120.
const std::set<int> kAutoDefaults = {0, 1, 38, 40, 41, 42, 43, 45, 46, 47, 48, 127};

class ShowCodeTest : public anhui_test::AnHuiFixture {
protected:
    ShowCodeTest() { screen.opening(); }

    // Walks every index from 0 to kItemCount - 1, so a comparison covers the whole screen at once.
    std::set<int> ticked() const {
        std::set<int> items;
        for (int n = 0; n < Screen::kItemCount; ++n)
            if (screen.ticked(n)) items.insert(n);
        return items;
    }
    // Sets the list's number directly and then runs its edited hook. The tests depend on that hook
    // to re-tick the defaults.
    void chooseMode(int mode) {
        const screen::Control& c = ui.control(QStringLiteral("数据域选择"));
        *c.number = mode;
        c.edited();
    }
    Bytes mapReply(std::uint16_t di, Bytes map) { return ReadReplyFrame(di, std::move(map)); }

    // Declared before ui, so the screen is built before the driver binds to it.
    Screen screen;
    ScreenDriver ui{screen};
};

TEST_F(ShowCodeTest, EveryItemHasAnAddressableBoxInBitOrder) {
    anhui_test::ExpectAddressableControls(screen);
    // Collects the check boxes in control order, so position n in boxes must be item n.
    std::vector<bool*> boxes;
    for (const screen::Control& c : ui.controls())
        if (c.kind == screen::ControlKind::Check) boxes.push_back(c.checked);
    // 169 boxes cover items 0 to 168, the range every other test uses.
    ASSERT_EQ(boxes.size(), 169u);
    // Spot checks of the grids: each box is the bit its place names.
    screen.setTicked(26, true);   // 当前正向有功总最大需量时间
    screen.setTicked(92, true);   // 上月反向无功指数 谷
    screen.setTicked(120, true);  // 最近一次断流起始时间 C相
    screen.setTicked(168, true);  // 三十
    for (int n : {26, 92, 120, 168}) EXPECT_TRUE(*boxes[static_cast<std::size_t>(n)]) << n;
    const screen::Control& last = ui.control(QStringLiteral("三十"));
    EXPECT_EQ(last.group, QStringLiteral("第二十一到三十节假日采用的日时段表号"));
    // Equal pointers mean the control found by caption and the box found by position share one
    // storage.
    EXPECT_EQ(ui.control(QStringLiteral("上月反向无功指数谷")).checked, boxes[92]);
    EXPECT_EQ(ui.control(QStringLiteral("最近一次断流起始时间C相")).checked, boxes[120]);
}

TEST_F(ShowCodeTest, OpeningAndModeChoiceTickTheDefaults) {
    screen.setTicked(100, true);
    // Reopening ticks the defaults again but leaves item 100 as it was.
    screen.opening();  // other boxes keep their state
    std::set<int> expected = kAutoDefaults;
    expected.insert(100);
    EXPECT_EQ(ticked(), expected);

    chooseMode(1);
    std::set<int> key = kAutoDefaults;
    // The mode 1 set is 12 defaults plus the 28 items from 93 to 120, which makes the 40 checked
    // next.
    for (int n = 93; n <= 120; ++n) key.insert(n);
    EXPECT_EQ(ticked(), key);
    EXPECT_EQ(ticked().size(), 40u);
    // Going back to mode 0 drops 93 to 120, so a mode choice replaces the ticks rather than adding
    // to them.
    chooseMode(0);
    EXPECT_EQ(ticked(), kAutoDefaults);
}

TEST_F(ShowCodeTest, ReadsTheChosenModesMap) {
    chooseMode(1);
    screen.setTicked(5, true);
    // Empties the line history so only the read request is compared.
    takeWritten();
    ui.press(QStringLiteral("抄  读"));
    EXPECT_EQ(takeWritten(), H("FE FE FE FE 68 AA AA AA AA AA AA 68 01 02 34 07 0A 16"));
    std::set<int> key = kAutoDefaults;
    for (int n = 93; n <= 120; ++n) key.insert(n);
    EXPECT_EQ(ticked(), key);  // the simulated meter's key-stepped list
    EXPECT_EQ(screen.mode(), 1);
}

TEST_F(ShowCodeTest, DecodesTheMapBitByBit) {
    Bytes map(22, 0x00);
    // 0x03 sets bits 0 and 1 of byte 0, which are items 0 and 1.
    map[0] = 0x03;
    screen.decodeReply(mapReply(0xD400, map));
    EXPECT_EQ(ticked(), (std::set<int>{0, 1}));
    // Byte 21 holds only item 168; the bits past it tick nothing.
    map[0] = 0x00;
    // Bit 0 of byte 21 is item 21 × 8 = 168. Bits 1 to 7 would be items 169 to 175, past
    // kItemCount.
    map[21] = 0xFF;
    // Items 0 and 1 go out, so each decode sets every box rather than only adding ticks.
    screen.decodeReply(mapReply(0xD401, map));
    EXPECT_EQ(ticked(), (std::set<int>{168}));
    // Another identifier changes nothing.
    screen.decodeReply(mapReply(0xD402, Bytes(22, 0xFF)));
    EXPECT_EQ(ticked(), (std::set<int>{168}));
}

TEST_F(ShowCodeTest, AShortMapIsAnErrorAndChangesNothing) {
    // 21 bytes, one short of the 22 that the map needs.
    meter.setItem(0xD400, Bytes(21, 0xFF));
    ui.press(QStringLiteral("抄  读"));
    EXPECT_EQ(ticked(), kAutoDefaults);
    EXPECT_EQ(host.lastStatus(), quarvel::anhui::ShortReplyText(0xD400, 22, 21));
}

TEST_F(ShowCodeTest, WritesTheMapOfTheTickedItems) {
    // Ticks only the first and last items and clears all others.
    for (int n = 0; n < Screen::kItemCount; ++n) screen.setTicked(n, n == 0 || n == 168);
    takeWritten();
    ui.press(QStringLiteral("写数据"));
    EXPECT_EQ(host.confirmations.size(), 1);
    EXPECT_EQ(takeWritten(),
              H("FE FE FE FE 68 AA AA AA AA AA AA 68 04 1C 33 07 34 46 5C 7B 34 33 33 33 33 33 "
                "33 33 33 33 33 33 33 33 33 33 33 33 33 33 33 34 DB 16"));
    EXPECT_EQ(host.lastStatus(), kWriteOk);
}

TEST_F(ShowCodeTest, WrittenMapReadsBack) {
    chooseMode(1);
    // Picks items on both sides of byte boundaries (7/8 and 63/64) and the last item, 168.
    std::set<int> chosen = {2, 7, 8, 63, 64, 100, 139, 150, 167, 168};
    for (int n = 0; n < Screen::kItemCount; ++n) screen.setTicked(n, chosen.count(n) > 0);
    ui.press(QStringLiteral("写数据"));
    // Ticking everything first means the read must untick each item outside the written map.
    ui.press(QStringLiteral("全选"));
    EXPECT_EQ(ticked().size(), 169u);
    ui.press(QStringLiteral("抄  读"));
    EXPECT_EQ(ticked(), chosen);
    // The automatic list is untouched.
    chooseMode(0);
    ui.press(QStringLiteral("抄  读"));
    EXPECT_EQ(ticked(), kAutoDefaults);
}

TEST_F(ShowCodeTest, SelectAllTogglesEveryBox) {
    ui.press(QStringLiteral("全选"));
    EXPECT_EQ(ticked().size(), 169u);
    ui.press(QStringLiteral("全清"));
    EXPECT_TRUE(ticked().empty());
}

}  // namespace
}  // namespace anhui_settings_test::show_code
