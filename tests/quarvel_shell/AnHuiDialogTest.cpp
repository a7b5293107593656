// The two Anhui screens in their dialogs: typing, captions and masked fields.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "common/platform/Clock.h"
#include "common/platform/MemoryLine.h"
#include "common/platform/SettingsStore.h"
#include "common/platform/Sound.h"
#include "common/screen_qt/ScreenDialog.h"
#include "quarvel/anhui/AnHuiZhongHeXingXi.h"
#include "quarvel/link/Communication.h"
#include "tests/support/ScriptedGuiHost.h"

namespace {

class AnHuiDialogTest : public ::testing::Test {
protected:
    // The editor of the control with this caption.
    static QLineEdit* field(screen::Screen& s, screenqt::ScreenDialog& dialog,
                            const QString& caption) {
        const std::vector<screen::Control> controls = s.controls();
        for (std::size_t i = 0; i < controls.size(); ++i)
            if (controls[i].caption == caption && controls[i].kind == screen::ControlKind::Text)
                return qobject_cast<QLineEdit*>(dialog.editor(static_cast<int>(i)));
        ADD_FAILURE() << "no field " << caption.toStdString();
        return nullptr;
    }

    platform::VirtualClock clock;
    platform::MemoryLine line{clock};
    platform::MemorySettingsStore settings;
    testing_support::ScriptedGuiHost host;
    platform::SilentSound sound{clock};
    quarvel::CCommunication comm{line.hostPort(), clock, settings, host, sound};
    quarvel::CommBinding binding{comm};
};

TEST_F(AnHuiDialogTest, TypingTheModeWordShortcutShowsTheValueAtOnce) {
    quarvel::CAnHuiZhongHeXingXi screen;
    screenqt::ScreenDialog dialog(screen, host);
    dialog.prepare();
    dialog.show();
    QLineEdit* date = field(screen, dialog, QStringLiteral("当前日期值"));
    QLineEdit* mode1 = field(screen, dialog, QStringLiteral("模式字1值"));
    QLineEdit* mode2 = field(screen, dialog, QStringLiteral("模式字2值"));
    ASSERT_TRUE(date && mode1 && mode2);
    QTest::keyClicks(date, QStringLiteral("20260331"));
    QTest::keyClicks(mode2, QStringLiteral("12"));
    QTest::keyClicks(mode1, QStringLiteral("abKV"));
    EXPECT_EQ(mode1->text(), QStringLiteral("abKV"));
    QTest::keyClicks(mode1, QStringLiteral("L"));
    EXPECT_EQ(mode1->text(), QStringLiteral("5C27E0B94A13"));
    EXPECT_EQ(mode2->text(), QStringLiteral("12"));
    EXPECT_EQ(date->text(), QStringLiteral("20260331"));
}

}  // namespace
