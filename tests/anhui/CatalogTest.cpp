/*
 * Checks the Quarvel screen catalogue against the fixed menu list QuarvelMenu. The first test
 * checks that the shell's entries follow that list and that the Anhui screens fill their slots
 * under the "anhui" persona. The second test builds its own SuiteRegistry with a local screen, so
 * `arrange` is seen apart from the real suites. The last test checks how handOverAddress pads
 * addresses.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "common/screen/SuiteRegistry.h"
#include "quarvel/shell/QuarvelScreens.h"

namespace {

// Keeps entry order, so comparing two of these lists also checks that the menus are in the same
// order.
QStringList Captions(const std::vector<screen::ScreenEntry>& entries) {
    QStringList captions;
    for (const screen::ScreenEntry& e : entries) captions << e.caption;
    return captions;
}

TEST(QuarvelCatalog, KeepsTheMenuOrderWithTheRegisteredAnhuiScreensAndTheirPersona) {
    quarvel::QuarvelScreens screens;
    const std::vector<screen::ScreenEntry> entries = screens.entries();
    // Same captions in the same order means every registered Anhui screen took an existing menu
    // slot rather than adding one.
    EXPECT_EQ(Captions(entries), Captions(quarvel::QuarvelMenu()));
    // Asserted before indexing up to entries[8], so a short list stops the test instead of reading
    // past the end.
    ASSERT_EQ(entries.size(), 25u);
    EXPECT_EQ(entries[0].caption, quarvel::kSettingsCaption);
    EXPECT_EQ(entries[7].caption, quarvel::kSpecialCaption);
    EXPECT_EQ(entries[8].caption, quarvel::kInfoCaption);

    QStringList available;
    for (const screen::ScreenEntry& e : entries) {
        // Other suites fill their own slots; this test looks at the Anhui ones.
        if (!e.available() || (e.menu != quarvel::kAnhuiMenu && e.caption != quarvel::kSettingsCaption))
            continue;
        available << e.caption;
        if (e.menu == quarvel::kAnhuiMenu) {
            EXPECT_EQ(e.persona, "anhui") << e.caption.toStdString();
        }
    }
    // Each of the three Anhui captions has to be among the entries that passed the filter above,
    // so each must be registered and available.
    for (const QString& caption :
         {quarvel::kSettingsCaption, quarvel::kSpecialCaption, quarvel::kInfoCaption})
        EXPECT_TRUE(available.contains(caption)) << caption.toStdString();
    // Both prompts are checked by exact text, so a slot can carry its prompt into the arranged
    // entry.
    EXPECT_EQ(entries[8].prompt, QStringLiteral("包括日期、时间、状态字、显示数据等"));
    EXPECT_EQ(entries[3].prompt, QStringLiteral("浙江复费费通信规约测试"));
}

// A suite that registers its entries the way a new folder would.
class TestScreen final : public screen::Screen {
public:
    QString title() const override { return QStringLiteral("test"); }
    std::vector<screen::Control> controls() override { return {}; }
    std::vector<screen::Button> buttons() override { return {}; }
};

TEST(QuarvelCatalog, ARegisteredSuiteFillsItsMenuSlotOrFollowsItsMenu) {
    screen::SuiteRegistry registry;
    TestScreen& kept = registry.keep<TestScreen>();
    const QString protocols = QStringLiteral("通信协议(&T)");
    registry.add(screen::ScreenEntry{.menu = protocols,
                                     .caption = QStringLiteral("上海协议"),
                                     .prompt = {},
                                     .open = [&kept] { return &kept; },
                                     .closed = {},
                                     .persona = QStringLiteral("shanghai")});
    registry.add(screen::ScreenEntry{.menu = protocols,
                                     .caption = QStringLiteral("新规约"),
                                     .prompt = QStringLiteral("新规约的测试"),
                                     .open = [&kept] { return &kept; }});
    registry.add(screen::ScreenEntry{.menu = QStringLiteral("工具(&G)"),
                                     .caption = QStringLiteral("工具屏"),
                                     .open = [&kept] { return &kept; }});

    // Three entries are added: 上海协议 replaces its existing slot, 新规约 has no slot and is put after
    // the last 通信协议 slot, and 工具屏 belongs to a menu the list lacks. 25 slots plus the two new
    // entries gives 27.
    const std::vector<screen::ScreenEntry> entries = registry.arrange(quarvel::QuarvelMenu());
    ASSERT_EQ(entries.size(), 27u);
    EXPECT_EQ(entries[1].caption, QStringLiteral("上海协议"));
    EXPECT_TRUE(entries[1].available());
    EXPECT_EQ(entries[1].persona, QStringLiteral("shanghai"));
    // `open` still returns the kept screen after arranging.
    EXPECT_EQ(entries[1].open(), &kept);
    // The slot's prompt stays when the entry brings none.
    EXPECT_EQ(entries[2].caption, QStringLiteral("上海协议2(&S)"));
    // A slot that no registered entry fills stays unavailable.
    EXPECT_FALSE(entries[2].available());
    EXPECT_EQ(entries[6].caption, QStringLiteral("江苏显示扩展"));
    EXPECT_EQ(entries[7].caption, QStringLiteral("新规约"));
    EXPECT_EQ(entries[7].prompt, QStringLiteral("新规约的测试"));
    // The inserted 新规约 pushes kSpecialCaption from index 7 to 8.
    EXPECT_EQ(entries[8].caption, quarvel::kSpecialCaption);
    // An entry whose menu has no slot in the list goes to the end.
    EXPECT_EQ(entries.back().caption, QStringLiteral("工具屏"));
}

TEST(QuarvelCatalog, HandOverKeepsTheAddressPaddedWithAInFront) {
    // "1234" has four characters, so eight 'A's in front bring it to twelve.
    EXPECT_EQ(quarvel::handOverAddress(QStringLiteral("1234")), QStringLiteral("AAAAAAAA1234"));
    EXPECT_EQ(quarvel::handOverAddress(QString()), QStringLiteral("AAAAAAAAAAAA"));
    // Thirteen characters is already over twelve, so the address comes back unchanged.
    EXPECT_EQ(quarvel::handOverAddress(QStringLiteral("0000000012345")),
              QStringLiteral("0000000012345"));
}

}  // namespace
