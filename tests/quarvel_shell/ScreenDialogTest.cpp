/*
 * Exercises screenqt::ScreenDialog, which builds a window from a screen::Screen's controls and
 * buttons and talks to a platform::UserHost, here a ScriptedGuiHost that records statuses, traffic
 * and messages. The test screens bind each control to one of their public fields, so a test sets
 * fields, builds the dialog, works its widgets or keys, then reads the fields and the host back.
 * Pressing a button takes the editors' values into the screen unless one is refused. 读数据 starts a
 * pass that keeps running after press returns, until stop, Escape or the close box ends it.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "common/platform/Clock.h"
#include "common/screen/Controls.h"
#include "common/screen_qt/ScreenDialog.h"
#include "tests/support/GuiTestMain.h"
#include "tests/support/ScriptedGuiHost.h"

using screen::ButtonRole;
using screen::ControlKind;
using testing_support::waitUntil;

namespace {

// One control of each kind, a pass that runs until stopped, a value-only
// button and two closing buttons.
class SampleScreen final : public screen::Screen {
public:
    // The screen keeps a reference to the host for its pass, so the host must outlive it.
    explicit SampleScreen(platform::UserHost& host) : m_host(host) {}

    QString title() const override { return QStringLiteral("样例"); }
    // Editors are numbered in this order, and the tests rely on it: 0 address, 1 delay, 2 and 6
    // the tick boxes, 3 the radio group, 4 the list, 5 result, 7 mode word. Both tick boxes bind
    // the same item.
    std::vector<screen::Control> controls() override {
        using screen::Control;
        return {
            Control{.caption = QStringLiteral("地址"),
                    .kind = ControlKind::Text,
                    .text = &address,
                    .maxLength = 12},
            Control{.caption = QStringLiteral("命令间延时"),
                    .group = QStringLiteral("设置"),
                    .kind = ControlKind::Integer,
                    .number = &delay,
                    .minimum = 0,
                    .maximum = 60000,
                    .unit = QStringLiteral("ms")},
            Control{.caption = QStringLiteral("日期时间"),
                    .group = QStringLiteral("设置"),
                    .kind = ControlKind::Check,
                    .checked = &item},
            Control{.caption = QStringLiteral("速率"),
                    .kind = ControlKind::Radio,
                    .number = &rate,
                    .choices = {QStringLiteral("1200"), QStringLiteral("2400")}},
            Control{.caption = QStringLiteral("费率"),
                    .group = QStringLiteral("设置"),
                    .kind = ControlKind::List,
                    .number = &tariff,
                    .choices = {QStringLiteral("尖"), QStringLiteral("峰"), QStringLiteral("平")}},
            Control{.caption = QStringLiteral("结果"),
                    .kind = ControlKind::Text,
                    .text = &result,
                    .readOnly = true},
            Control{.caption = QStringLiteral("已读"),
                    .kind = ControlKind::Check,
                    .checked = &item,
                    .readOnly = true},
            // Typing the shortcut "KV" makes the value "5C27" and ticks 日期时间.
            Control{.caption = QStringLiteral("模式字"),
                    .kind = ControlKind::Text,
                    .text = &modeWord,
                    .maxLength = 6,
                    .edited =
                        [this] {
                            // Every call is counted, so a test can tell which changes reached the
                            // hook; only a value containing KV is rewritten.
                            ++edits;
                            if (!modeWord.contains(QStringLiteral("KV"))) return;
                            modeWord = QStringLiteral("5C27");
                            item = true;
                        }},
        };
    }
    std::vector<screen::Button> buttons() override {
        return {
            {.caption = QStringLiteral("读数据"), .handler = [this] { readPass(); }},
            {.caption = QStringLiteral("全选"),
             .liveCaption = &toggleCaption,
             .talksToMeter = false,
             .handler =
                 [this] {
                     item = !item;
                     toggleCaption = item ? QStringLiteral("全清") : QStringLiteral("全选");
                 }},
            {.caption = QStringLiteral("保存退出"),
             .role = ButtonRole::Close,
             .handler = [this] { saved = true; }},
            {.caption = QStringLiteral("取　消"), .role = ButtonRole::Close, .isDefault = true},
        };
    }
    // Escape on an idle dialog, and its close box, press this button, so they save rather than
    // cancel.
    QString escapeButton() const override { return QStringLiteral("保存退出"); }

    QString address = QStringLiteral("1234");
    int delay = 800;
    // Bound to editors 2 and 6, and changed by 全选 and by the mode-word hook.
    bool item = false;
    int rate = -1;
    // Index 1 makes the list start on its second entry.
    int tariff = 1;
    QString result;
    QString modeWord;
    // Hook calls so far; a refresh that leaves it unchanged shows it did not call the hook.
    int edits = 0;
    QString toggleCaption = QStringLiteral("全选");
    bool saved = false;
    // Rounds of the running pass; tests wait on it to be sure the pass is under way.
    int rounds = 0;

private:
    // Reports progress until the user stops it; refreshes the fields and shows
    // one message box on the way.
    void readPass() {
        // Each round reports a status and one sent frame, then sleeps 5 ms, so a running pass
        // keeps feeding the host until stopRequested turns true.
        platform::SystemClock clock;
        while (!m_host.stopRequested()) {
            m_host.showStatus(QStringLiteral("正在抄读"));
            m_host.traffic(false, {0x68, 0x01});
            // Only the first round sets result, refreshes the fields and raises a message, so the
            // tests expect exactly one message.
            if (++rounds == 1) {
                result = QStringLiteral("during");
                showFields();
                m_host.message(QStringLiteral("中途"));
            }
            clock.sleepMs(5);
        }
        // Set after the loop, so seeing after in editor 5 shows the fields were refreshed once the
        // pass ended.
        result = QStringLiteral("after");
    }

    platform::UserHost& m_host;
};

class ScreenDialogTest : public ::testing::Test {
protected:
    // Declared before sample so the host exists when sample binds its reference to it.
    testing_support::ScriptedGuiHost host;
    SampleScreen sample{host};

    // Gives null when editor i is not a line edit, so tests use it only for text and integer
    // controls.
    QLineEdit* edit(screenqt::ScreenDialog& d, int i) {
        return qobject_cast<QLineEdit*>(d.editor(i));
    }
};

TEST_F(ScreenDialogTest, ValuesMoveBetweenScreenAndControls) {
    // Set before the dialog is built, so its first display checks the second radio button.
    sample.rate = 1;
    screenqt::ScreenDialog dialog(sample, host);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("样例"));
    EXPECT_EQ(edit(dialog, 0)->text(), QStringLiteral("1234"));
    EXPECT_EQ(edit(dialog, 1)->text(), QStringLiteral("800"));
    auto radios = dialog.editor(3)->findChildren<QRadioButton*>();
    ASSERT_EQ(radios.size(), 2);
    EXPECT_TRUE(radios[1]->isChecked());
    EXPECT_EQ(qobject_cast<QComboBox*>(dialog.editor(4))->currentText(), QStringLiteral("峰"));
    EXPECT_TRUE(edit(dialog, 5)->isReadOnly());

    edit(dialog, 0)->setText(QStringLiteral("5678"));
    // The padded text is taken as 1000, so spaces around a number are accepted.
    edit(dialog, 1)->setText(QStringLiteral(" 1000 "));
    radios[0]->setChecked(true);
    qobject_cast<QComboBox*>(dialog.editor(4))->setCurrentIndex(2);
    // The handler runs after the values are taken, toggling item from false to true and the
    // caption to 全清.
    ASSERT_TRUE(dialog.press(QStringLiteral("全选")));  // takes the values, then shows them

    EXPECT_EQ(sample.address, QStringLiteral("5678"));
    EXPECT_EQ(sample.delay, 1000);
    EXPECT_EQ(sample.rate, 0);
    EXPECT_EQ(sample.tariff, 2);
    EXPECT_TRUE(sample.item);
    EXPECT_TRUE(qobject_cast<QCheckBox*>(dialog.editor(2))->isChecked());
    EXPECT_EQ(dialog.button(QStringLiteral("全清"))->text(), QStringLiteral("全清"));
    // Holds when the dialog was never shown or has no result yet, since 全选 is not a Close button.
    EXPECT_TRUE(dialog.isHidden() || dialog.result() == 0);  // still open
}

TEST_F(ScreenDialogTest, OutOfRangeOrNonNumberIsRefusedAndDialogStaysOpen) {
    screenqt::ScreenDialog dialog(sample, host);
    dialog.show();
    // Above the maximum, below the minimum, not a number, and empty: each must give the same
    // single range message.
    for (const QString& bad :
         {QStringLiteral("60001"), QStringLiteral("-1"), QStringLiteral("abc"), QString()}) {
        host.messages.clear();
        // A changed address gives the check at the loop's end something to catch.
        edit(dialog, 0)->setText(QStringLiteral("99"));
        edit(dialog, 1)->setText(bad);
        dialog.press(QStringLiteral("保存退出"));
        EXPECT_EQ(host.messages,
                  QStringList{QStringLiteral("请输入一个介于 0 和 60000 之间的整数。")})
            << bad.toStdString();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(dialog.closedBy().isEmpty());
        EXPECT_FALSE(sample.saved);
        EXPECT_EQ(sample.address, QStringLiteral("1234"));  // nothing taken while refused
    }
    // The maximum itself is accepted, so the range is inclusive, and the dialog then closes
    // through 保存退出.
    edit(dialog, 1)->setText(QStringLiteral("60000"));
    dialog.press(QStringLiteral("保存退出"));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.closedBy(), QStringLiteral("保存退出"));
    EXPECT_TRUE(sample.saved);
    EXPECT_EQ(sample.delay, 60000);
}

// A tick box followed by a field and a radio group that show no caption of their own.
class UncaptionedScreen final : public screen::Screen {
public:
    QString title() const override { return QStringLiteral("无标题"); }
    // The tick box and the text at row 0 share group 命令. The text and both radio groups hide their
    // captions, and one radio group sits outside any group.
    std::vector<screen::Control> controls() override {
        using screen::Control;
        return {
            Control{.caption = QStringLiteral("写设备地址"),
                    .group = QStringLiteral("命令"),
                    .kind = ControlKind::Check,
                    .checked = &write,
                    .row = 0,
                    .column = 0},
            Control{.caption = QStringLiteral("设备地址"),
                    .group = QStringLiteral("命令"),
                    .kind = ControlKind::Text,
                    .text = &address,
                    .row = 0,
                    .column = 1,
                    .captionShown = false},
            Control{.caption = QStringLiteral("通信速率"),
                    .kind = ControlKind::Radio,
                    .number = &rate,
                    .choices = {QStringLiteral("1200"), QStringLiteral("2400")},
                    .captionShown = false},
            Control{.caption = QStringLiteral("新密码级别"),
                    .group = QStringLiteral("命令"),
                    .kind = ControlKind::Radio,
                    .number = &rate,
                    .choices = {QStringLiteral("一级"), QStringLiteral("二级")},
                    .row = 1,
                    .column = 1,
                    .captionShown = false},
        };
    }
    // No buttons of the screen's own.
    std::vector<screen::Button> buttons() override { return {}; }

    bool write = false;
    QString address;
    int rate = 0;
};

TEST_F(ScreenDialogTest, CaptionsNotShownGetNoLabelAndNoBox) {
    UncaptionedScreen uncaptioned;
    screenqt::ScreenDialog dialog(uncaptioned, host);
    QStringList shown;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) shown << label->text();
    for (const QGroupBox* box : dialog.findChildren<QGroupBox*>()) shown << box->title();
    // Only the group's title appears, so hidden captions get neither a label nor a box, and the
    // tick box's caption is not among the QLabel texts.
    EXPECT_EQ(shown, QStringList{QStringLiteral("命令")});
    // The uncaptioned text field still has its line edit at index 1.
    EXPECT_NE(edit(dialog, 1), nullptr);
    // The radio group without a caption still holds both choices.
    EXPECT_EQ(dialog.editor(2)->findChildren<QRadioButton*>().size(), 2);
}

// Fields of one column with captions of different lengths, one without a button
// beside it, one with a unit.
class FormScreen final : public screen::Screen {
public:
    QString title() const override { return QStringLiteral("从站设置"); }
    // Captions of different lengths, a secret field and a field with a unit, yet the test expects
    // all three editors to share left and right edges.
    std::vector<screen::Control> controls() override {
        using screen::Control;
        return {
            Control{.caption = QStringLiteral("设备地址"), .kind = ControlKind::Text, .text = &a},
            Control{.caption = QStringLiteral("最高权限密码"),
                    .kind = ControlKind::Text,
                    .text = &b,
                    .secret = true},
            Control{.caption = QStringLiteral("延时"),
                    .kind = ControlKind::Integer,
                    .number = &n,
                    .maximum = 99,
                    .unit = QStringLiteral("ms")},
        };
    }
    std::vector<screen::Button> buttons() override { return {screen::closeButton(QStringLiteral("取消"))}; }
    QString a, b;
    int n = 0;
};

TEST_F(ScreenDialogTest, FieldsOfOneColumnLineUp) {
    FormScreen form;
    screenqt::ScreenDialog dialog(form, host);
    dialog.show();
    // Waits until the window is exposed so the layout has placed the editors before they are
    // measured.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QList<QRect> places;
    for (int i = 0; i < 3; ++i) {
        QWidget* e = dialog.editor(i);
        // Positions are taken in the dialog's coordinates so editors can be compared whatever
        // widget holds each one.
        places << QRect(e->mapTo(&dialog, QPoint(0, 0)), e->size());
    }
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(places[i].left(), places[0].left()) << i;
        EXPECT_EQ(places[i].right(), places[0].right()) << i;
    }
}

// Names the identifier it is given at construction.
class NamingScreen final : public screen::Screen {
public:
    NamingScreen(std::uint16_t di, QString name) : m_di(di), m_name(std::move(name)) {}
    QString title() const override { return m_name; }
    std::vector<screen::Control> controls() override { return {}; }
    std::vector<screen::Button> buttons() override { return {}; }
    // Names only m_di; any other identifier gets an empty string.
    QString itemName(std::uint16_t identifier) const override {
        return identifier == m_di ? m_name : QString();
    }

private:
    std::uint16_t m_di;
    QString m_name;
};

// shownItemName is static and asks the open dialogs, newest first, for the first non-empty name.
TEST_F(ScreenDialogTest, OpenScreensNameIdentifiersTopmostFirst) {
    NamingScreen parent(0x9010, QStringLiteral("正向有功总电量")), child(0x9010, QStringLiteral("当前止码"));
    NamingScreen other(0xC010, QStringLiteral("日期"));
    {
        screenqt::ScreenDialog p(parent, host);
        // o is newer than p but names only 0xC010, so the 0x9010 lookup falls through to p.
        screenqt::ScreenDialog o(other, host);
        EXPECT_EQ(screenqt::ScreenDialog::shownItemName(0x9010), QStringLiteral("正向有功总电量"));
        {
            screenqt::ScreenDialog c(child, host);
            // c is now the newest dialog naming 0x9010, so its name wins over p's.
            EXPECT_EQ(screenqt::ScreenDialog::shownItemName(0x9010), QStringLiteral("当前止码"));
            EXPECT_EQ(screenqt::ScreenDialog::shownItemName(0xC010), QStringLiteral("日期"));
        }
        // Destroying c drops it from the lookup, and p answers again.
        EXPECT_EQ(screenqt::ScreenDialog::shownItemName(0x9010), QStringLiteral("正向有功总电量"));
        EXPECT_EQ(screenqt::ScreenDialog::shownItemName(0xB611), QString());
    }
    // With every dialog destroyed, no name is found.
    EXPECT_EQ(screenqt::ScreenDialog::shownItemName(0x9010), QString());
}

TEST_F(ScreenDialogTest, TextFieldKeepsItsLengthLimit) {
    screenqt::ScreenDialog dialog(sample, host);
    dialog.show();
    QLineEdit* address = edit(dialog, 0);
    address->clear();
    // Sixteen characters are typed against maxLength 12; only the first 12 stay.
    QTest::keyClicks(address, QStringLiteral("1234567890ABCDEF"));
    EXPECT_EQ(address->text(), QStringLiteral("1234567890AB"));
    // Pressing takes the cut-down text into the screen.
    dialog.press(QStringLiteral("全选"));
    EXPECT_EQ(sample.address, QStringLiteral("1234567890AB"));
}

TEST_F(ScreenDialogTest, EditHookSeesEachChangeAndWhatItChangesIsShownAtOnce) {
    screenqt::ScreenDialog dialog(sample, host);
    dialog.show();
    edit(dialog, 0)->setText(QStringLiteral("99"));  // typed, not taken in yet
    QLineEdit* mode = edit(dialog, 7);
    // Each keystroke calls the hook, so two characters make two calls, and modeWord already holds
    // the typed text when the hook runs.
    QTest::keyClicks(mode, QStringLiteral("1K"));
    EXPECT_EQ(sample.edits, 2);
    EXPECT_EQ(sample.modeWord, QStringLiteral("1K"));
    EXPECT_EQ(mode->text(), QStringLiteral("1K"));
    // The third keystroke makes 1KV. The hook rewrites it to 5C27 and sets item, and the dialog
    // shows both without a press.
    QTest::keyClicks(mode, QStringLiteral("V"));
    EXPECT_EQ(mode->text(), QStringLiteral("5C27"));
    EXPECT_TRUE(qobject_cast<QCheckBox*>(dialog.editor(2))->isChecked());
    // A field the hook left alone keeps what the user typed there.
    EXPECT_EQ(edit(dialog, 0)->text(), QStringLiteral("99"));
    // The address was typed but never taken in, so the screen keeps its old value.
    EXPECT_EQ(sample.address, QStringLiteral("1234"));

    // Only the user's typing calls the hook, not the screen's own refreshes.
    sample.modeWord = QStringLiteral("KV");
    // showFields puts KV into the editor without calling the hook, so edits stays 3 and KV is not
    // rewritten.
    dialog.showFields();
    EXPECT_EQ(sample.edits, 3);
    EXPECT_EQ(mode->text(), QStringLiteral("KV"));
}

TEST_F(ScreenDialogTest, EnterPressesDefaultAndEscapePressesEscapeButton) {
    {
        screenqt::ScreenDialog dialog(sample, host);
        dialog.show();
        QTest::keyClick(edit(dialog, 0), Qt::Key_Return);
        EXPECT_EQ(dialog.closedBy(), QStringLiteral("取　消"));
        EXPECT_FALSE(sample.saved);
    }
    {
        screenqt::ScreenDialog dialog(sample, host);
        dialog.show();
        // Escape presses the escape button and runs its handler.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_EQ(dialog.closedBy(), QStringLiteral("保存退出"));
        EXPECT_TRUE(sample.saved);
    }
}

TEST_F(ScreenDialogTest, PassRunsWhileDialogPaintsAndStopEndsIt) {
    screenqt::ScreenDialog dialog(sample, host);
    dialog.show();
    // press returns with the pass still running.
    ASSERT_TRUE(dialog.press(QStringLiteral("读数据")));
    ASSERT_TRUE(dialog.passRunning());
    EXPECT_TRUE(dialog.stopButton()->isEnabled());
    // During a pass the editors and the closing buttons are disabled, and only stop is enabled.
    EXPECT_FALSE(dialog.editor(0)->isEnabled());
    EXPECT_FALSE(dialog.button(QStringLiteral("保存退出"))->isEnabled());

    // Status, traffic, the field refresh and the message box arrive while the pass runs.
    ASSERT_TRUE(waitUntil([&] { return host.status.size() >= 3 && host.trafficCount >= 3; }));
    EXPECT_EQ(host.status.front(), QStringLiteral("正在抄读"));
    EXPECT_EQ(host.lastTraffic, (platform::Bytes{0x68, 0x01}));
    EXPECT_EQ(edit(dialog, 5)->text(), QStringLiteral("during"));
    // Exactly one message, since only the first round raises one.
    EXPECT_EQ(host.messages, QStringList{QStringLiteral("中途")});
    // The host records whether every message box ran on the UI thread.
    EXPECT_TRUE(host.boxesOnUiThread);
    EXPECT_TRUE(dialog.passRunning());

    dialog.stopButton()->click();
    // The pass ends only when its loop next checks stopRequested, so the test polls.
    ASSERT_TRUE(waitUntil([&] { return !dialog.passRunning(); }));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.stopButton()->isEnabled());
    EXPECT_FALSE(dialog.stopButton()->isHidden());
    // Editors are enabled again, except the read-only tick box.
    EXPECT_TRUE(dialog.editor(0)->isEnabled());
    EXPECT_FALSE(dialog.editor(6)->isEnabled());  // read-only stays so
    EXPECT_EQ(edit(dialog, 5)->text(), QStringLiteral("after"));
    // The stop request is cleared once the pass ends, so a later pass is not stopped at once.
    EXPECT_FALSE(host.stopRequested());
    // Whatever the pass showed last, the status bar says it was stopped.
    ASSERT_TRUE(waitUntil([&] { return host.status.back() == QStringLiteral("已停止"); }));
}

TEST_F(ScreenDialogTest, EscapeStopsARunningPassAndTheDialogStaysOpen) {
    screenqt::ScreenDialog dialog(sample, host);
    dialog.show();
    ASSERT_TRUE(dialog.press(QStringLiteral("读数据")));
    // Two rounds done means Escape arrives while the pass is surely running.
    ASSERT_TRUE(waitUntil([&] { return sample.rounds >= 2; }));
    // During a pass, Escape stops it instead of pressing 保存退出, so nothing is saved and the dialog
    // stays open.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !dialog.passRunning(); }));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(sample.saved);
    EXPECT_TRUE(dialog.closedBy().isEmpty());
}

TEST_F(ScreenDialogTest, CloseBoxDuringAPassStopsItThenClosesAsWhenIdle) {
    screenqt::ScreenDialog dialog(sample, host);
    dialog.show();
    ASSERT_TRUE(dialog.press(QStringLiteral("读数据")));
    ASSERT_TRUE(waitUntil([&] { return sample.rounds >= 2; }));
    dialog.close();  // the window's close box
    // Not at once: the pass ends after its current request first.
    EXPECT_TRUE(dialog.isVisible());
    // The close waits for the pass to end, then goes ahead.
    ASSERT_TRUE(waitUntil([&] { return !dialog.isVisible(); }));
    EXPECT_FALSE(dialog.passRunning());
    // As the close box of an idle dialog: the escape button.
    EXPECT_EQ(dialog.closedBy(), QStringLiteral("保存退出"));
    EXPECT_TRUE(sample.saved);
}

TEST_F(ScreenDialogTest, StopHasItsOwnPlaceAndNoButtonMovesWhenAPassStartsOrEnds) {
    screenqt::ScreenDialog dialog(sample, host);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Gathers the stop button and three screen buttons, so any move between idle and running shows
    // up as a changed rectangle.
    const auto places = [&] {
        std::vector<QRect> rects{dialog.stopButton()->geometry()};
        for (const QString& caption : {"读数据", "保存退出", "取　消"})
            rects.push_back(dialog.button(caption)->geometry());
        return rects;
    };
    // There and greyed from the start, left of the screen's buttons.
    EXPECT_TRUE(dialog.stopButton()->isVisible());
    EXPECT_FALSE(dialog.stopButton()->isEnabled());
    // Stop sits left of 读数据.
    EXPECT_LT(dialog.stopButton()->geometry().right(),
              dialog.button(QStringLiteral("读数据"))->geometry().left());
    const std::vector<QRect> idle = places();
    const QSize size = dialog.size();
    ASSERT_TRUE(dialog.press(QStringLiteral("读数据")));
    // Lets queued layout work run before the buttons are measured again.
    QApplication::processEvents();
    EXPECT_EQ(places(), idle);
    EXPECT_EQ(dialog.size(), size);
    dialog.stopButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !dialog.passRunning(); }));
    QApplication::processEvents();
    EXPECT_EQ(places(), idle);
    EXPECT_EQ(dialog.size(), size);
}

}  // namespace

int main(int argc, char** argv) {
    return testing_support::runGuiTests(argc, argv);
}
