// The reading engine's pure parts, the catalog entries of the ten windows and the
// address they are handed.
#include <QStringList>

#include "ReadingsFixture.h"
#include "quarvel/anhui/AnHuiSuite.h"
#include "quarvel/shell/QuarvelScreens.h"

namespace readings_test {
namespace {

using quarvel::anhui::IdRule;

// ValuePattern names bytes from first + count - 1 down to first: (82, 4) gives B85B84B83B82, and a
// count of 0 gives an empty pattern.
TEST(ValuePattern, JoinsTheBytesOfAValueLastFirst) {
    const struct {
        int first;
        int count;
        const char* pattern;
    } cases[] = {
        {0, 4, "B3B2B1B0"}, {6, 2, "B7B6"}, {0, 1, "B0"}, {82, 4, "B85B84B83B82"}, {3, 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quarvel::ValuePattern(c.first, c.count), c.pattern) << c.first << "," << c.count;
}

// Choices below the count take first + choice × step, so D730 + 2 × 0x20 = D770 and 901F + 2 ×
// 0x400 = 981F. At the count, a rule without month codes has none. Otherwise the month table gives
// the block at the rule's index, until past its last month (12 for demand). A bare code such as
// B650 answers every choice.
TEST(IdRule, StepsThroughTheFirstChoicesThenTakesTheMonthCodes) {
    const quarvel::MonthCodes active{0xD79F, 3, 11, 4};
    const quarvel::MonthCodes demand{0xD4CF, 3, 11, 4};
    const struct {
        IdRule rule;
        int choice;
        std::optional<std::uint16_t> code;
    } cases[] = {
        {{0xD730, 0x20, 3}, 2, 0xD770},
        {{0xD730, 0x20, 3}, 3, std::nullopt},
        {{0x901F, 0x400, 3, active, 1}, 2, 0x981F},
        {{0x901F, 0x400, 3, active, 1}, 4, 0xD7EF},
        {{0x902F, 0x400, 3, active, 2}, 4, 0xD80F},  // D7FF is no block
        {{0xD74F, 0x20, 3, active, 3}, 11, 0xD9EF},
        {{0xA010, 0x400, 3, demand, 0}, 3, 0xD4CF},
        {{0xB02F, 0x400, 3, demand, 3}, 11, 0xD72F},
        {{0xB02F, 0x400, 3, demand, 3}, 12, std::nullopt},
        {{0xD41F, 0x10, 5}, 4, 0xD45F},
        {{0xD41F, 0x10, 5}, 5, std::nullopt},
        {{0xB650}, 7, 0xB650},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.rule.code(c.choice), c.code) << std::hex << c.rule.first << " " << c.choice;
}

// Pairs of a menu caption, with its accelerator, and the title of the window it opens.
const char* const kWindows[][2] = {
    {"日时段费率表切换电量记录(R)", "日时段费率表切换电量记录"},
    {"电量清零记录(&D)", "电量清零记录"},
    {"最大需量清零记录(&J)", "最大需量清零记录"},
    {"最大需量信息(&I)", "最大需量信息"},
    {"断相信息(&O)", "断相信息"},
    {"断流信息(&P)", "断流信息"},
    {"有功信息(&Y)", "有功信息"},
    {"无功信息(&W)", "无功信息"},
    {"电压信息(&V)", "电压信息"},
    {"电力瞬时量(&L)", "电力瞬时量"},
};

class ReadingCatalogTest : public AnHuiFixture {
protected:
    // Looks up an entry by menu caption. A miss is recorded as a test failure and returns nullptr.
    const screen::ScreenEntry* entry(const QString& caption) {
        for (const screen::ScreenEntry& e : entries)
            if (e.caption == caption) return &e;
        ADD_FAILURE() << caption.toStdString();
        return nullptr;
    }
    quarvel::QuarvelScreens catalog;
    std::vector<screen::ScreenEntry> entries = catalog.entries();
};

TEST_F(ReadingCatalogTest, EveryWindowIsInTheAnhuiMenuWithItsTitleAndPersona) {
    for (const auto& w : kWindows) {
        // Each entry must be available, under the Anhui menu with the anhui persona. open() must
        // return the same screen every time.
        const screen::ScreenEntry* e = entry(U(w[0]));
        ASSERT_TRUE(e && e->available()) << w[0];
        EXPECT_EQ(e->menu, quarvel::kAnhuiMenu);
        EXPECT_EQ(e->persona, "anhui");
        screen::Screen* shown = e->open();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->title(), U(w[1]));
        EXPECT_EQ(e->open(), shown) << "one screen object for the whole run";
        anhui_test::ExpectAddressableControls(*shown);
    }
    EXPECT_EQ(entry(U("日时段费率表切换电量记录(R)"))->prompt, U("不含公共假日和厂休费率表"));
}

// The address typed into 特殊功能 is kept when that screen closes and is used by every reading window
// opened afterwards.
TEST_F(ReadingCatalogTest, WindowsReadFromTheAddressKeptWhen特殊功能Closes) {
    const screen::ScreenEntry* special = entry(quarvel::kSpecialCaption);
    screen::Screen* specialScreen = special->open();
    specialScreen->opening();
    ScreenDriver(*specialScreen).text(QStringLiteral("设备地址")) = QStringLiteral("1234");
    special->closed(specialScreen);

    meter.setAddress(QStringLiteral("000000001234"));
    for (const auto& w : kWindows) {
        meter.clearRequests();
        const screen::ScreenEntry* e = entry(U(w[0]));
        screen::Screen* shown = e->open();
        shown->opening();
        ScreenDriver ui(*shown);
        // Clearing every check box and then ticking only the first leaves one item, so each window
        // sends exactly one request.
        for (const screen::Control& c : ui.controls())
            if (c.kind == screen::ControlKind::Check) *c.checked = false;
        for (const screen::Control& c : ui.controls())
            if (c.kind == screen::ControlKind::Check) {
                *c.checked = true;
                break;
            }
        ui.press(QStringLiteral("抄  读"));
        ASSERT_EQ(meter.requests().size(), 1u) << w[0];
        const Bytes frame = meter.requests().front();
        // Frame bytes 1..6 carry the address low byte first: 1234 becomes 34 12, and the rest stay
        // AA.
        EXPECT_EQ(Bytes(frame.begin() + 1, frame.begin() + 7),
                  (Bytes{0x34, 0x12, 0xAA, 0xAA, 0xAA, 0xAA}))
            << w[0];
        EXPECT_EQ(host.lastStatus(), U("读数据正确返回------校验和正确")) << w[0];
    }
}

}  // namespace
}  // namespace readings_test
