/*
 * Drives screenqt::ScreenDialog from the outside, over FrameworkScreen and over the small screens
 * defined here. Each test prepares and shows a dialog, finds editors by control path through the
 * fixture's index helper, then clicks, types or presses buttons by caption. It then checks both
 * the widgets and the screen's bound members. The ScriptedGuiHost records messages and their
 * icons, so refusals are checked without a real box. Child windows and message boxes block inside
 * press or host calls, so onNextModal arms a polling timer before the call that opens them, and
 * that timer acts from inside the nested event loop.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "common/screen/Controls.h"
#include "common/screen/Fields.h"
#include "common/screen_qt/ScreenDialog.h"
#include "common/screen_qt/ScreenPictures.h"
#include "tests/support/FrameworkScreen.h"
#include "tests/support/GuiTestMain.h"
#include "tests/support/ScriptedGuiHost.h"

using testing_support::FrameworkScreen;
using testing_support::waitUntil;

namespace {

// Runs `act` on the next modal dialog once it is shown (a child window, a message box).
void onNextModal(std::function<void(QWidget*)> act) {
    // The timer has no parent, so it outlives this function's scope; it deletes itself through
    // deleteLater after acting once.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        QWidget* modal = QApplication::activeModalWidget();
        // A modal that exists but is not yet visible is skipped, so act never sees a half-shown
        // window.
        if (!modal || !modal->isVisible()) return;
        // Stopped before act runs, because act often closes the modal or opens another through
        // nested event loops, and the same timer must not fire again meanwhile.
        timer->stop();
        timer->deleteLater();
        // act runs inside whatever event loop shows the modal, while the test body that armed it
        // is still blocked, so references it captured from that body are still alive.
        act(modal);
    });
    timer->start();
}

// Each test builds its dialog on these two members; dialogs are locals in the test body, so they
// are destroyed before the fixture's fields.
class FrameworkDialogTest : public ::testing::Test {
protected:
    // The index of a control by its path ("字段/表地址", "费率/一月/尖").
    int index(const QString& path) {
        // controls() is asked afresh on each lookup, and a control's position in that list is the
        // number the tests pass to editor and secretToggle.
        const auto controls = screen.controls();
        for (int i = 0; i < static_cast<int>(controls.size()); ++i)
            if (screen::controlPath(controls[i]) == path) return i;
        // A missing path records a non-fatal failure and returns -1, so the test goes on to its
        // next check.
        ADD_FAILURE() << "no control " << path.toStdString();
        return -1;
    }
    template <typename W>
    W* widget(screenqt::ScreenDialog& d, const char* path) {
        // qobject_cast yields nullptr when the editor at that index is not a W.
        return qobject_cast<W*>(d.editor(index(QString::fromUtf8(path))));
    }

    testing_support::ScriptedGuiHost host;
    FrameworkScreen screen;
};

// Checks that the indicator is a greyed label while not lit. The first 运行 press takes the remarks
// into the screen and lights the indicator; the second press stops it and shows the log.
TEST_F(FrameworkDialogTest, IndicatorAndMultiLineShowTheirValues) {
    screenqt::ScreenDialog dialog(screen, host);
    dialog.prepare();
    dialog.show();
    auto* state = widget<QLabel>(dialog, "状态/状态");
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->text(), QStringLiteral("未运行"));
    EXPECT_FALSE(state->isEnabled());  // not lit: greyed
    auto* log = widget<QPlainTextEdit>(dialog, "状态/记录");
    auto* remarks = widget<QPlainTextEdit>(dialog, "状态/说明");
    ASSERT_NE(log, nullptr);
    ASSERT_NE(remarks, nullptr);
    EXPECT_TRUE(log->isReadOnly());
    EXPECT_FALSE(remarks->isReadOnly());
    // Five and three lines tall.
    EXPECT_GE(log->height(), 5 * log->fontMetrics().lineSpacing());
    // The remarks box stays under five line spacings, which tells it apart from the five-line log.
    EXPECT_LT(remarks->height(), 5 * remarks->fontMetrics().lineSpacing());

    remarks->setPlainText(QStringLiteral("第一行\n第二行"));
    ASSERT_TRUE(dialog.press(QStringLiteral("运行")));
    // The edited text was copied into the bound member before the handler ran, line break
    // included.
    EXPECT_EQ(screen.m_remarks, QStringLiteral("第一行\n第二行"));
    EXPECT_EQ(state->text(), QStringLiteral("运行中"));
    EXPECT_TRUE(state->isEnabled());
    ASSERT_TRUE(dialog.press(QStringLiteral("运行")));
    // Each of the two presses appended one numbered line, and each line ends in a newline.
    EXPECT_EQ(log->toPlainText(), QStringLiteral("第1次\n第2次\n"));
    EXPECT_EQ(state->text(), QStringLiteral("已停止"));
    EXPECT_FALSE(state->isEnabled());
}

TEST_F(FrameworkDialogTest, HooksRunAsTheUserChangesAControlAndTheirChangesShowAtOnce) {
    screenqt::ScreenDialog dialog(screen, host);
    dialog.prepare();
    dialog.show();
    // Coupled boxes.
    auto* forward = widget<QCheckBox>(dialog, "方向/正向");
    auto* reverse = widget<QCheckBox>(dialog, "方向/反向");
    // Real clicks go through the widget's user signals, which are the path on which hooks run.
    QTest::mouseClick(forward, Qt::LeftButton);
    EXPECT_TRUE(screen.m_forward);
    // Ticking 反向 runs a hook that clears m_forward, and the dialog shows the cleared 正向 box at
    // once.
    QTest::mouseClick(reverse, Qt::LeftButton);
    EXPECT_TRUE(reverse->isChecked());
    EXPECT_FALSE(forward->isChecked());
    EXPECT_FALSE(screen.m_forward);

    // The mode radio re-ticks the grid's first row, and clears it.
    QWidget* mode = dialog.editor(index(QStringLiteral("模式/模式")));
    const auto radios = mode->findChildren<QRadioButton*>();
    ASSERT_EQ(radios.size(), 2);
    const auto firstRow = [&] {
        QList<bool> row;
        for (const char* cell : {"费率/一月/尖", "费率/一月/峰", "费率/一月/平", "费率/一月/谷"})
            row << widget<QCheckBox>(dialog, cell)->isChecked();
        return row;
    };
    // Radio 0 sets m_mode to 0 and ticks all four 一月 cells, leaving other months such as 二月 alone;
    // radio 1 clears the row again.
    QTest::mouseClick(radios[0], Qt::LeftButton);
    EXPECT_EQ(screen.m_mode, 0);
    EXPECT_EQ(firstRow(), (QList<bool>{true, true, true, true}));
    EXPECT_FALSE(widget<QCheckBox>(dialog, "费率/二月/尖")->isChecked());
    QTest::mouseClick(radios[1], Qt::LeftButton);
    EXPECT_EQ(firstRow(), (QList<bool>{false, false, false, false}));

    // A list's hook fills another field; a field the hook leaves alone keeps its typing.
    auto* address = widget<QLineEdit>(dialog, "字段/表地址");
    address->setText(QStringLiteral("12"));
    auto* month = widget<QComboBox>(dialog, "月份");
    month->setCurrentIndex(2);
    // setCurrentIndex alone does not emit activated, which is the signal for a user's pick, so it
    // is emitted here by hand.
    emit month->activated(2);
    EXPECT_EQ(widget<QLineEdit>(dialog, "月份说明")->text(), QStringLiteral("第2月"));
    // setText does not pass the value to m_address, so it stays empty; the refresh after the hook
    // still leaves the text in 表地址 as it was.
    EXPECT_EQ(address->text(), QStringLiteral("12"));
    EXPECT_TRUE(screen.m_address.isEmpty());

    // The screen's own refreshes call no hook.
    screen.m_forward = true;
    screen.m_reverse = true;
    dialog.showFields();
    EXPECT_TRUE(forward->isChecked() && reverse->isChecked());
}

TEST_F(FrameworkDialogTest, EnabledStateFollowsItsBoundValueAndPasses) {
    screenqt::ScreenDialog dialog(screen, host);
    dialog.prepare();
    dialog.show();
    auto* allow = widget<QCheckBox>(dialog, "字段/允许备注");
    auto* note = widget<QLineEdit>(dialog, "字段/备注");
    // The note starts disabled because its bound enable value starts false.
    EXPECT_FALSE(note->isEnabled());
    QTest::mouseClick(allow, Qt::LeftButton);
    EXPECT_TRUE(note->isEnabled());
    // Text typed while the note is enabled stays in the widget through the disable and the later
    // refresh, and still reaches m_note on 运行.
    QTest::keyClicks(note, QStringLiteral("abc"));
    QTest::mouseClick(allow, Qt::LeftButton);
    EXPECT_FALSE(note->isEnabled());
    // A screen that switches the state itself shows it with its fields.
    screen.m_noteEnabled = true;
    dialog.showFields();
    EXPECT_TRUE(note->isEnabled());
    ASSERT_TRUE(dialog.press(QStringLiteral("运行")));
    EXPECT_EQ(screen.m_note, QStringLiteral("abc"));
}

TEST_F(FrameworkDialogTest, FieldClassesConvertAndBlockWhileTypingAndRefusalsNameTheField) {
    screenqt::ScreenDialog dialog(screen, host);
    dialog.prepare();
    dialog.show();
    auto* address = widget<QLineEdit>(dialog, "字段/表地址");
    auto* clock = widget<QLineEdit>(dialog, "字段/时钟");
    auto* code = widget<QLineEdit>(dialog, "字段/代码");
    // 表地址 keeps only hex digits and upper-cases them: 12ab-g becomes 12AB. The value reaches
    // m_address while the user types, before any button is pressed.
    QTest::keyClicks(address, QStringLiteral("12ab-g"));
    EXPECT_EQ(address->text(), QStringLiteral("12AB"));
    EXPECT_EQ(screen.m_address, QStringLiteral("12AB"));
    // 时钟 keeps digits only: 2026x01 becomes 202601.
    QTest::keyClicks(clock, QStringLiteral("2026x01"));
    EXPECT_EQ(clock->text(), QStringLiteral("202601"));
    // 代码 upper-cases letters but keeps the hyphen: ab-1 becomes AB-1.
    QTest::keyClicks(code, QStringLiteral("ab-1"));
    EXPECT_EQ(code->text(), QStringLiteral("AB-1"));

    // Text that did not come from typing is checked when the values are taken.
    struct Case {
        const char* address;
        const char* clock;
        const char* message;
        QLineEdit* focused;
    };
    // Each case fills both fields with setText, which skips the typing filter. It then expects a
    // single warning that names the field, focus on that field, and no run of the handler.
    const Case cases[] = {
        {"12G4", "", "“表地址”只能输入十六进制数字 0-9、A-F。", address},
        {"12", "2026010112000", "“时钟”须为 14 个字符。", clock},
        {"12", "2026-101120000", "“时钟”只能输入数字 0-9。", clock},
    };
    for (const Case& c : cases) {
        host.messages.clear();
        host.messageIcons.clear();
        // m_runs is reset so that each case checks only its own press.
        screen.m_runs = 0;
        address->setText(QString::fromUtf8(c.address));
        clock->setText(QString::fromUtf8(c.clock));
        // The return value is not checked here; the refusal shows in the host's recorded messages
        // instead.
        dialog.press(QStringLiteral("运行"));
        EXPECT_EQ(host.messages, QStringList{QString::fromUtf8(c.message)}) << c.message;
        EXPECT_EQ(host.messageIcons, QList{platform::MessageIcon::Warning});
        EXPECT_EQ(dialog.focusWidget(), c.focused) << c.message;
        EXPECT_EQ(screen.m_runs, 0) << c.message;  // the handler did not run
    }
    host.messages.clear();
    address->setText(QStringLiteral("00ab"));
    clock->setText(QStringLiteral("20260101120000"));
    // Valid values pass the same checks: 00ab is upper-cased to 00AB, and the 14-digit clock meets
    // both the length and the digit rule.
    ASSERT_TRUE(dialog.press(QStringLiteral("写入")));
    EXPECT_TRUE(host.messages.isEmpty());
    EXPECT_EQ(screen.m_address, QStringLiteral("00AB"));
    EXPECT_TRUE(screen.m_checked) << screen.m_checkMessage.toStdString();
}

TEST_F(FrameworkDialogTest, GridShowsItsHeadersOnceAtTheEdgesAndNoCaptions) {
    screenqt::ScreenDialog dialog(screen, host);
    dialog.prepare();
    dialog.show();
    QGroupBox* grid = nullptr;
    // The grid is found by its group title; if several boxes share the title, the last one wins.
    for (QGroupBox* box : dialog.findChildren<QGroupBox*>())
        if (box->title() == QStringLiteral("费率")) grid = box;
    ASSERT_NE(grid, nullptr);
    QMap<QString, QLabel*> labels;
    QStringList texts;
    for (QLabel* label : grid->findChildren<QLabel*>()) {
        texts << label->text();
        labels.insert(label->text(), label);
    }
    texts.sort();
    // Seven labels in all, three row headers and four column headers, so each header appears once
    // and no cell brings a caption of its own.
    QStringList expected{"一月", "二月", "三月", "尖", "峰", "平", "谷"};
    expected.sort();
    EXPECT_EQ(texts, expected);
    // Centres are mapped to dialog coordinates, so cells and headers with different parents can be
    // compared.
    const auto centre = [&](QWidget* w) { return w->mapTo(&dialog, w->rect().center()); };
    for (const auto& [row, column] : {std::pair{"一月", "尖"}, {"三月", "谷"}, {"二月", "平"}}) {
        auto* cell = widget<QCheckBox>(
            dialog, QStringLiteral("费率/%1/%2").arg(row, column).toUtf8().constData());
        ASSERT_NE(cell, nullptr);
        EXPECT_TRUE(cell->text().isEmpty());
        const QPoint at = centre(cell);
        const QPoint rowHeader = centre(labels.value(QString::fromUtf8(row)));
        const QPoint columnHeader = centre(labels.value(QString::fromUtf8(column)));
        // The row header sits to the left of the cell and within 3 pixels of its height; the
        // column header sits above it and within 3 pixels of its x.
        EXPECT_LT(rowHeader.x(), at.x());
        EXPECT_LE(std::abs(rowHeader.y() - at.y()), 3) << row;
        EXPECT_LT(columnHeader.y(), at.y());
        EXPECT_LE(std::abs(columnHeader.x() - at.x()), 3) << column;
    }
}

TEST_F(FrameworkDialogTest, SecretFieldHasAShowHideToggle) {
    screen.m_password = QStringLiteral("123456");
    screenqt::ScreenDialog dialog(screen, host);
    dialog.prepare();
    dialog.show();
    const int at = index(QStringLiteral("字段/密码"));
    auto* password = qobject_cast<QLineEdit*>(dialog.editor(at));
    QToolButton* toggle = dialog.secretToggle(at);
    ASSERT_NE(toggle, nullptr);
    // Only secret fields get a toggle; 表地址 gets null.
    EXPECT_EQ(dialog.secretToggle(index(QStringLiteral("字段/表地址"))), nullptr);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(toggle->text(), QStringLiteral("显示"));
    // Each click flips the echo mode between Password and Normal and swaps the caption between 显示
    // and 隐藏.
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(password->displayText(), QStringLiteral("123456"));
    EXPECT_EQ(toggle->text(), QStringLiteral("隐藏"));
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
}

TEST_F(FrameworkDialogTest, ChildWindowGetsTheValuesAndHandsItsOwnBack) {
    screenqt::ScreenDialog dialog(screen, host);
    dialog.prepare();
    dialog.show();
    // Set lower case; the child's first field shows 1234AB because the parent's values are taken
    // and normalised before the child opens.
    widget<QLineEdit>(dialog, "字段/表地址")->setText(QStringLiteral("1234ab"));
    QString childTitle;
    QString header;
    // The child opens modally inside press, so the handler is armed first; it reads the child,
    // presses 标记 and then closes with 关闭.
    onNextModal([&](QWidget* modal) {
        auto* child = qobject_cast<screenqt::ScreenDialog*>(modal);
        ASSERT_NE(child, nullptr);
        childTitle = child->windowTitle();
        header = qobject_cast<QLineEdit*>(child->editor(0))->text();
        child->press(QStringLiteral("标记"));
        child->press(QStringLiteral("关闭"));
    });
    ASSERT_TRUE(dialog.press(QStringLiteral("子窗口")));
    EXPECT_EQ(childTitle, QStringLiteral("子窗口"));
    EXPECT_EQ(header, QStringLiteral("1234AB"));  // the parent's values were taken first
    // The note the child made reaches the parent's m_childNote once the child is closed.
    EXPECT_EQ(screen.m_childNote, QStringLiteral("已标记1234AB"));
    EXPECT_TRUE(dialog.isVisible());

    // Closed with Escape: the parent hears of it all the same.
    screen.m_child.m_note = QStringLiteral("x");
    onNextModal([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    ASSERT_TRUE(dialog.press(QStringLiteral("子窗口")));
    EXPECT_EQ(screen.m_childNote, QStringLiteral("x"));
}

// A parent whose child is a screen that runs a pass until stopped, and which
// shows what the child hands back in a field of its own.
class PassChild final : public screen::Screen {
public:
    explicit PassChild(platform::UserHost& host) : m_host(host) {}
    QString title() const override { return QStringLiteral("抄读"); }
    std::vector<screen::Control> controls() override {
        return {screen::indicator(QStringLiteral("抄读中"), &reading)};
    }
    std::vector<screen::Button> buttons() override {
        return {screen::meterButton(QStringLiteral("读数据"),
                                    [this] {
                                        reading = true;
                                        // Refreshes from inside the pass, so the lit indicator
                                        // shows while the loop below still runs.
                                        showFields();
                                        while (!m_host.stopRequested()) QThread::msleep(2);
                                        reading = false;
                                        // Counts finished passes; the parent reads this count when
                                        // the child closes.
                                        ++rounds;
                                    }),
                screen::closeButton(QStringLiteral("返回"))};
    }
    // reading is bound to the 抄读中 indicator, and the test polls it to see the pass under way.
    bool reading = false;
    int rounds = 0;

private:
    platform::UserHost& m_host;
};

class PassParent final : public screen::Screen {
public:
    // The child is built with the parent's host, so its stop requests come from the same host.
    explicit PassParent(platform::UserHost& host) : child(host) {}
    QString title() const override { return QStringLiteral("主窗口"); }
    std::vector<screen::Control> controls() override {
        return {screen::text(QStringLiteral("次数"), &rounds, 4)};
    }
    std::vector<screen::Button> buttons() override {
        return {screen::childButton(
            QStringLiteral("抄读..."), [this] { return &child; },
            [this](screen::Screen* closed) {
                // The closed screen is the child that the first callback handed out, which the
                // static cast relies on; its round count becomes the text of 次数.
                rounds = QString::number(static_cast<PassChild*>(closed)->rounds);
            })};
    }
    QString rounds;
    PassChild child;
};

TEST_F(FrameworkDialogTest, ChildPassRunsOnItsOwnAndTheParentShowsWhatCameBack) {
    PassParent parent(host);
    screenqt::ScreenDialog dialog(parent, host);
    dialog.prepare();
    dialog.show();
    bool wasRunning = false;
    bool litWhileRunning = false;
    onNextModal([&](QWidget* modal) {
        auto* child = qobject_cast<screenqt::ScreenDialog*>(modal);
        ASSERT_NE(child, nullptr);
        child->press(QStringLiteral("读数据"));
        // Read right after press returns, so this is true only if press returned while the pass
        // was still looping.
        wasRunning = child->passRunning();
        ASSERT_TRUE(waitUntil([&] { return parent.child.reading; }));
        // The indicator editor becomes enabled, meaning lit, once the pass has refreshed the
        // fields.
        ASSERT_TRUE(waitUntil([&] { return child->editor(0)->isEnabled(); }));
        litWhileRunning = true;
        // Clicking stop ends the loop, and the wait below confirms the pass is over before the
        // child is closed.
        child->stopButton()->click();
        ASSERT_TRUE(waitUntil([&] { return !child->passRunning(); }));
        EXPECT_FALSE(child->editor(0)->isEnabled());  // not lit any more
        child->press(QStringLiteral("返回"));
    });
    ASSERT_TRUE(dialog.press(QStringLiteral("抄读...")));
    EXPECT_TRUE(wasRunning);
    EXPECT_TRUE(litWhileRunning);
    // One finished pass, so the parent's 次数 field shows 1.
    EXPECT_EQ(qobject_cast<QLineEdit*>(dialog.editor(0))->text(), QStringLiteral("1"));
}

TEST_F(FrameworkDialogTest, PicturesIncludeChildWindows) {
    QTemporaryDir dir;
    screenqt::ScreenDialog dialog(screen, host);
    dialog.prepare();
    dialog.show();
    const QString path = dir.filePath(QStringLiteral("screen-09.png"));
    // saveDialogPictures writes the dialog to the given path and the one child window to a file
    // with the -child-1 suffix beside it. It returns the paths in that order.
    const QStringList written = screenqt::saveDialogPictures(dialog, path);
    EXPECT_EQ(written, (QStringList{path, dir.filePath(QStringLiteral("screen-09-child-1.png"))}));
    for (const QString& file : written) EXPECT_FALSE(QImage(file).isNull()) << file.toStdString();
    // Taking the pictures leaves the dialog shown.
    EXPECT_TRUE(dialog.isVisible());
}

// Groups of tick boxes, as the big read screens have them.
class BigScreen final : public screen::Screen {
public:
    // A deque holds real bool objects, unlike vector<bool>, so each tick can be bound by address;
    // there is one value per group item.
    BigScreen(int groups, int perGroup) : m_values(static_cast<std::size_t>(groups * perGroup)) {
        for (int g = 0; g < groups; ++g)
            for (int i = 0; i < perGroup; ++i)
                m_captions.push_back({QStringLiteral("第%1组").arg(g + 1),
                                      QStringLiteral("上%1月正向有功电能").arg(i + 1)});
    }
    QString title() const override { return QStringLiteral("大屏"); }
    std::vector<screen::Control> controls() override {
        std::vector<screen::Control> c;
        for (std::size_t i = 0; i < m_captions.size(); ++i)
            c.push_back(screen::check(m_captions[i].second, &m_values[i], m_captions[i].first));
        return c;
    }
    std::vector<screen::Button> buttons() override {
        return {screen::closeButton(QStringLiteral("退出"))};
    }

private:
    std::vector<std::pair<QString, QString>> m_captions;
    std::deque<bool> m_values;
};

TEST_F(FrameworkDialogTest, BigScreensFitA1024By768Screen) {
    struct Case {
        int groups;
        int perGroup;
        bool scrolls;
    };
    // 8×10 gives 80 boxes, which must fit without a scroll area; 10×17 gives 170 boxes, which must
    // need one.
    for (const Case& c : {Case{8, 10, false}, Case{10, 17, true}}) {
        BigScreen big(c.groups, c.perGroup);
        screenqt::ScreenDialog dialog(big, host);
        dialog.prepare();
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        // frameGeometry includes the window frame, so the whole window is measured against the
        // screen.
        const QSize size = dialog.frameGeometry().size();
        EXPECT_LE(size.width(), 1024) << c.groups;
        EXPECT_LE(size.height(), 768 - 40) << c.groups;  // a task bar below
        EXPECT_EQ(dialog.scrollArea() != nullptr, c.scrolls) << c.groups;
        // Groups side by side.
        QSet<int> columns;
        for (QGroupBox* box : dialog.findChildren<QGroupBox*>())
            columns.insert(box->mapTo(&dialog, QPoint()).x());
        EXPECT_GE(columns.size(), 3) << c.groups;
        if (c.scrolls) continue;
        // Without a scroll area nothing is cut off.
        for (int i = 0; i < dialog.controlCount(); ++i) {
            QWidget* box = dialog.editor(i);
            const QRect at(box->mapTo(&dialog, QPoint()), box->size());
            EXPECT_TRUE(dialog.rect().contains(at)) << i;
        }
    }
}

// Uses the real GuiHost. Each platform icon must show the matching QMessageBox icon, both in
// message and in confirm; Stop shows as Critical.
TEST(GuiHostIcons, MessageBoxesShowTheIconAsked) {
    screenqt::GuiHost host;
    using platform::MessageIcon;
    const std::pair<MessageIcon, QMessageBox::Icon> cases[] = {
        {MessageIcon::Question, QMessageBox::Question},
        {MessageIcon::None, QMessageBox::NoIcon},
        {MessageIcon::Stop, QMessageBox::Critical},
        {MessageIcon::Warning, QMessageBox::Warning},
        {MessageIcon::Information, QMessageBox::Information},
    };
    for (const auto& [asked, shown] : cases) {
        QMessageBox::Icon messageIcon = QMessageBox::NoIcon;
        QMessageBox::Icon confirmIcon = QMessageBox::NoIcon;
        // Armed before the blocking call, so the timer fires inside the box's own event loop.
        onNextModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            messageIcon = box->icon();
            box->accept();
        });
        host.message(QStringLiteral("提示"), {}, asked);
        onNextModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            confirmIcon = box->icon();
            // Rejecting the box makes confirm return false, which the next check expects.
            box->reject();
        });
        EXPECT_FALSE(host.confirm(QStringLiteral("确认吗？"), {}, asked));
        EXPECT_EQ(messageIcon, shown) << static_cast<int>(asked);
        EXPECT_EQ(confirmIcon, shown) << static_cast<int>(asked);
    }
}

}  // namespace
