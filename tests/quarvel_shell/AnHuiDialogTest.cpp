// The two Anhui screens in their dialogs: typing, captions and masked fields.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "common/platform/Clock.h"
#include "common/platform/MemoryLine.h"
#include "common/platform/SettingsStore.h"
#include "common/platform/Sound.h"
#include "common/screen_qt/ScreenDialog.h"
#include "quarvel/anhui/AnHuiTeShuGongNeng.h"
#include "quarvel/anhui/AnHuiZhongHeXingXi.h"
#include "quarvel/link/Communication.h"
#include "tests/support/ScriptedGuiHost.h"

namespace {

// Builds the Anhui screens inside ScreenDialog over an in-memory line, a scripted host and a
// virtual clock, so no device or real time is involved.
class AnHuiDialogTest : public ::testing::Test {
protected:
    // The editor of the control with this caption.
    static QLineEdit* field(screen::Screen& s, screenqt::ScreenDialog& dialog,
                            const QString& caption) {
        // Editors are indexed by position in controls(), so the matching control's index is what
        // goes to dialog.editor. Only text controls count, and a miss records a failure and
        // returns nullptr for the caller to assert on.
        const std::vector<screen::Control> controls = s.controls();
        for (std::size_t i = 0; i < controls.size(); ++i)
            if (controls[i].caption == caption && controls[i].kind == screen::ControlKind::Text)
                return qobject_cast<QLineEdit*>(dialog.editor(static_cast<int>(i)));
        ADD_FAILURE() << "no field " << caption.toStdString();
        return nullptr;
    }

    // Every caption the dialog shows beside or above its controls.
    static QStringList shownCaptions(const QDialog& dialog) {
        // isVisibleTo judges visibility against the dialog itself, so captions are collected even
        // when the dialog was never shown.
        QStringList shown;
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            if (label->isVisibleTo(&dialog)) shown << label->text();
        for (const QGroupBox* box : dialog.findChildren<QGroupBox*>())
            if (box->isVisibleTo(&dialog)) shown << box->title();
        return shown;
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
    // The other two fields are filled first, so the later checks show that the shortcut in the
    // first mode field leaves them alone.
    QTest::keyClicks(date, QStringLiteral("20260331"));
    QTest::keyClicks(mode2, QStringLiteral("12"));
    QTest::keyClicks(mode1, QStringLiteral("abKV"));
    EXPECT_EQ(mode1->text(), QStringLiteral("abKV"));
    // Four typed characters stay as typed; the fifth completes the shortcut, and the field at once
    // holds the expanded value in place of the letters.
    QTest::keyClicks(mode1, QStringLiteral("L"));
    EXPECT_EQ(mode1->text(), QStringLiteral("5C27E0B94A13"));
    EXPECT_EQ(mode2->text(), QStringLiteral("12"));
    EXPECT_EQ(date->text(), QStringLiteral("20260331"));
}

TEST_F(AnHuiDialogTest, ValueFieldsBesideTheirBoxRepeatNoCaption) {
    quarvel::CAnHuiZhongHeXingXi info;
    screenqt::ScreenDialog infoDialog(info, host);
    // Only the date and time beside the date-time block and the check date beside
    // the checker code keep a caption: no box of their own stands before them.
    const QStringList expected{QStringLiteral("当前日期值"), QStringLiteral("当前时间值"),
                               QStringLiteral("检定日期")};
    // For each text control the caption must be shown exactly when it is one of the three
    // expected, so a caption that is wrongly hidden fails and so does one that is wrongly
    // repeated.
    const QStringList shown = shownCaptions(infoDialog);
    for (const screen::Control& c : info.controls()) {
        if (c.kind != screen::ControlKind::Text) continue;
        EXPECT_EQ(shown.contains(c.caption), expected.contains(c.caption))
            << c.caption.toStdString();
    }

    quarvel::CAnHuiTeShuGongNeng special;
    screenqt::ScreenDialog specialDialog(special, host);
    // Compared as a list, so order counts: labels are gathered before group boxes.
    EXPECT_EQ(shownCaptions(specialDialog),
              (QStringList{QStringLiteral("一级"), QStringLiteral("二级"), QStringLiteral("原密码"),
                           QStringLiteral("新密码"), QStringLiteral("电表密码"),
                           QStringLiteral("修改密码")}));
}

TEST_F(AnHuiDialogTest, MeterPasswordsAreTypedAndShownMasked) {
    quarvel::CAnHuiTeShuGongNeng special;
    screenqt::ScreenDialog dialog(special, host);
    dialog.prepare();
    // Each of the four password fields must be masked and come filled with the same preset text,
    // while the device address field stays in normal echo.
    for (const char* caption : {"一级", "二级", "原密码", "新密码"}) {
        QLineEdit* password = field(special, dialog, QString::fromUtf8(caption));
        ASSERT_NE(password, nullptr) << caption;
        EXPECT_EQ(password->echoMode(), QLineEdit::Password) << caption;
        EXPECT_EQ(password->text(), QStringLiteral("482913")) << caption;
    }
    EXPECT_EQ(field(special, dialog, QStringLiteral("设备地址"))->echoMode(), QLineEdit::Normal);
}

}  // namespace
