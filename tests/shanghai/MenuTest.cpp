// The two Shanghai screens in Quarvel's menu, in order, with their prompt and persona.
#include <gtest/gtest.h>

#include <algorithm>

#include "quarvel/shell/QuarvelScreens.h"

namespace {

TEST(ShanghaiMenu, BothEntriesOpenTheirLastingScreensWithThePersona) {
    quarvel::QuarvelScreens screens;
    const std::vector<screen::ScreenEntry> entries = screens.entries();
    // Finds an entry by its exact caption; it yields end() when there is none.
    auto at = [&](const char* caption) {
        return std::find_if(entries.begin(), entries.end(), [&](const screen::ScreenEntry& e) {
            return e.caption == QString::fromUtf8(caption);
        });
    };
    const auto first = at("上海协议");
    const auto second = at("上海协议2(&S)");
    ASSERT_NE(first, entries.end());
    ASSERT_NE(second, entries.end());
    // Being adjacent in the entry list is what puts the two screens next to each other in the
    // menu.
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(first->menu, QStringLiteral("通信协议(&T)"));
    EXPECT_EQ(first->prompt, QString());
    EXPECT_EQ(second->prompt, QStringLiteral("上海通信协议"));
    for (const auto& entry : {*first, *second}) {
        EXPECT_EQ(entry.persona, QStringLiteral("shanghai"));
        // An ASSERT inside the loop ends the whole test, so open() is never called on an entry
        // that is unavailable.
        ASSERT_TRUE(entry.available());
        screen::Screen* screen = entry.open();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->title(), QStringLiteral("上海通信协议"));
        // A second open() must return the pointer from the first, not a new screen.
        EXPECT_EQ(entry.open(), screen);  // the same object at every opening
    }
}

}  // namespace
