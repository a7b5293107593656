// The Zhejiang and Jiangsu windows in Quarvel's menu, with their prompts and personas.
#include <gtest/gtest.h>

#include "quarvel/shell/QuarvelScreens.h"

namespace {

// Each of the three entries must be found by its caption under the 通信协议 menu; its prompt and
// persona are checked, and opening it gives a screen with the expected title.
TEST(SinglePhaseMenu, TheThreeEntriesOpenTheirScreensWithTheirPersonas) {
    quarvel::QuarvelScreens screens;
    struct Expected {
        const char* caption;
        const char* prompt;
        const char* persona;
        const char* title;
    } expected[] = {
        {"浙江协议(单相表)(&Z)", "浙江复费费通信规约测试", "zhejiang",
         "浙江复费率电能表通信规约测试(DL/T645协议、单相表)"},
        {"江苏协议(单相表)(&J)", "江苏单相表部分的测试", "jiangsu", "江苏单相表规约测试"},
        {"江苏显示扩展", "广播命令，电表收到命令会显示所选择项目，显示时间为循显时间", "jiangsu",
         "江苏扩展（电表收到后显示所选择项目，时间为循显时间）"},
    };
    // The entries are copied once, so every find_if below searches the same list.
    const std::vector<screen::ScreenEntry> entries = screens.entries();
    for (const Expected& e : expected) {
        const auto found =
            std::find_if(entries.begin(), entries.end(), [&](const screen::ScreenEntry& entry) {
                return entry.caption == QString::fromUtf8(e.caption);
            });
        // ASSERT ends the test at the first missing caption, before found is dereferenced.
        ASSERT_NE(found, entries.end()) << e.caption;
        EXPECT_EQ(found->menu, QStringLiteral("通信协议(&T)"));
        EXPECT_EQ(found->prompt, QString::fromUtf8(e.prompt)) << e.caption;
        EXPECT_EQ(found->persona, QString::fromUtf8(e.persona)) << e.caption;
        ASSERT_TRUE(found->available()) << e.caption;
        screen::Screen* screen = found->open();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->title(), QString::fromUtf8(e.title)) << e.caption;
    }
}

// The Zhejiang entry gives the same screen on every opening, while the display window is built
// anew each time, so a choice changed in one is not seen in the next.
TEST(SinglePhaseMenu, TheZhejiangScreenStaysAndTheDisplayWindowIsNewAtEachOpening) {
    quarvel::QuarvelScreens screens;
    const std::vector<screen::ScreenEntry> entries = screens.entries();
    auto entry = [&](const char* caption) {
        return *std::find_if(entries.begin(), entries.end(), [&](const screen::ScreenEntry& e) {
            return e.caption == QString::fromUtf8(caption);
        });
    };
    const screen::ScreenEntry zhejiang = entry("浙江协议(单相表)(&Z)");
    EXPECT_EQ(zhejiang.open(), zhejiang.open());
    const screen::ScreenEntry show = entry("江苏显示扩展");
    screen::Screen* first = show.open();
    std::vector<screen::Control> controls = first->controls();
    *controls[0].number = 5;
    screen::Screen* second = show.open();
    EXPECT_EQ(*second->controls()[0].number, 0);  // 日期 again
}

}  // namespace
