/*
 * Tests the main window of a demo CQuarvelApp that uses a settings file in a temporary directory.
 * It covers the title, menus and status panes, menu actions that open catalog screens as modal
 * dialogs, live and repainted traffic drawing, saving and reopening traffic files, and the
 * progress pane during a pass. Screens block inside trigger, so a test either keeps a ModalCloser
 * alive to close each modal as it appears, or queues a single-shot timer that drives the open
 * dialog and then rejects it.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "common/platform/SettingsStore.h"
#include "common/screen_qt/GuiHost.h"
#include "common/screen_qt/ProgressPane.h"
#include "common/screen_qt/ScreenDialog.h"
#include "quarvel/link/Communication.h"
#include "quarvel/shell/MainFrm.h"
#include "quarvel/shell/Quarvel.h"
#include "quarvel/shell/QuarvelDoc.h"
#include "quarvel/shell/QuarvelScreens.h"
#include "quarvel/shell/QuarvelView.h"
#include "tests/support/GuiTestMain.h"

namespace {

// Closes every modal window that appears (screens, message boxes, the About
// box) and remembers their titles, until destroyed.
class ModalCloser {
public:
    // Polls every 5 ms. The title is recorded first; a QDialog is then rejected and any other
    // modal is closed.
    ModalCloser() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                titles << modal->windowTitle();
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
                else
                    modal->close();
            }
        });
        m_timer.start(5);
    }
    QStringList titles;

private:
    QTimer m_timer;
};

class MainWindowTest : public ::testing::Test {
protected:
    // app is built from options() in the initialiser list; dir is declared before app, so the
    // temporary directory already exists when options() names the ini file in it.
    MainWindowTest() : app(options()) { app.InitInstance(); }

    quarvel::AppOptions options() {
        quarvel::AppOptions o;
        o.demo = true;
        o.settingsFile = dir.filePath(QStringLiteral("Quarvel.ini"));
        return o;
    }
    quarvel::CMainFrame& frame() { return app.mainFrame(); }

    QTemporaryDir dir;
    quarvel::CQuarvelApp app;
};

TEST_F(MainWindowTest, StartsMaximizedWithTitleMenusAndStatusPanes) {
    EXPECT_EQ(frame().windowTitle(), QStringLiteral("Quarvel通信测试软件（模拟电表）"));
    EXPECT_TRUE(frame().isMaximized());
    QStringList menus;
    for (QAction* a : frame().menuBar()->actions()) menus << a->text();
    EXPECT_EQ(menus, (QStringList{"文件(&F)", "通信串口(&C)", "通信协议(&T)", "安徽三相表(&A)",
                                  "Mod_bus(&M)", "编辑(&E)", "查看(&V)", "帮助(&H)"}));
    QStringList panes;
    // The first four status panes, in order: message, then the three key-state panes.
    for (int i = 0; i < 4; ++i) panes << frame().statusPane(i)->text();
    EXPECT_EQ(panes, (QStringList{"就绪", "大写", "数字", "滚动"}));
    EXPECT_EQ(frame().action(QStringLiteral("综合信息"))->statusTip(),
              QStringLiteral("包括日期、时间、状态字、显示数据等"));
    // 剪切 starts disabled.
    EXPECT_FALSE(frame().action(QStringLiteral("剪切"))->isEnabled());

    quarvel::ShowStatusText(QStringLiteral("正在抄读日期"));
    EXPECT_EQ(frame().statusPane(0)->text(), QStringLiteral("正在抄读日期"));
}

TEST_F(MainWindowTest, StatusTextSentWhileTheBarIsHiddenShowsWhenItComesBack) {
    QAction* bar = frame().action(QStringLiteral("状态栏"));
    ASSERT_NE(bar, nullptr);
    // Hides the status bar; a status text sent now must still show once the bar is shown again.
    bar->trigger();
    ASSERT_FALSE(frame().statusBar()->isVisible());
    quarvel::ShowStatusText(QStringLiteral("正在抄读时间"));
    bar->trigger();
    ASSERT_TRUE(frame().statusBar()->isVisible());
    EXPECT_EQ(frame().statusPane(0)->text(), QStringLiteral("正在抄读时间"));
}

TEST_F(MainWindowTest, EachOpeningTellsTheCatalogWhichEntryOpensFirst) {
    quarvel::QuarvelScreens& screens = frame().view()->screens();
    QStringList opening;
    // Records each entry; a trailing ! would mean a modal was already up when the catalog was
    // told, which the expected list rules out.
    screens.beforeOpen = [&](const screen::ScreenEntry& entry) {
        // Told before the screen is shown.
        opening << entry.caption + (QApplication::activeModalWidget() ? "!" : "");
    };
    ModalCloser closer;
    frame().action(quarvel::kInfoCaption)->trigger();
    frame().action(quarvel::kSpecialCaption)->trigger();
    EXPECT_EQ(opening, (QStringList{quarvel::kInfoCaption, quarvel::kSpecialCaption}));
    // Two modals closed, one for each triggered screen.
    EXPECT_EQ(closer.titles.size(), 2);
}

TEST_F(MainWindowTest, EveryEnabledScreenCommandOpensItsScreen) {
    int opened = 0;
    // Each catalog entry must have an action whose enabled state matches available(); only the
    // available entries are opened.
    for (const screen::ScreenEntry& entry : frame().view()->screens().entries()) {
        QAction* action = frame().action(entry.caption);
        ASSERT_NE(action, nullptr) << entry.caption.toStdString();
        EXPECT_EQ(action->isEnabled(), entry.available()) << entry.caption.toStdString();
        if (!entry.available()) continue;
        // The expected title comes from a screen that the entry opens directly, before the action
        // runs.
        const QString title = entry.open()->title();
        // A fresh closer for each entry, so titles.front() is this entry's screen.
        ModalCloser closer;
        action->trigger();
        ASSERT_FALSE(closer.titles.isEmpty()) << entry.caption.toStdString();
        EXPECT_EQ(closer.titles.front(), title);
        ++opened;
    }
    EXPECT_GE(opened, 1);
    ModalCloser closer;
    QAction* about = frame().action(QStringLiteral("关于 Quarvel"));
    ASSERT_NE(about, nullptr);
    about->trigger();
    EXPECT_EQ(closer.titles, QStringList{QStringLiteral("关于 Quarvel")});
}

TEST_F(MainWindowTest, AltCOpensTheSettingsBeforeTheMenuAccessKey) {
    frame().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame()));
    ModalCloser closer;
    // Alt+C on the view opens the settings dialog, not the 通信串口 menu whose access key is also C.
    QTest::keyClick(frame().view(), Qt::Key_C, Qt::AltModifier);
    // Waits, because the dialog may open from a later event.
    ASSERT_TRUE(testing_support::waitUntil([&] { return !closer.titles.isEmpty(); }));
    EXPECT_EQ(closer.titles.front(), QStringLiteral("通信设置(此窗口快捷键为“ALT+C”)"));
}

TEST_F(MainWindowTest, TrafficIsDrawnLiveAndRepaintedFromTheDocument) {
    quarvel::CQuarvelView* view = frame().view();
    // Waits until layout has given the view a usable height before anything is drawn.
    ASSERT_TRUE(testing_support::waitUntil([&] { return view->height() > 100; }));
    const int before = view->livePosition();
    ASSERT_TRUE(quarvel::g_comm->SendFrame(
        {0x68, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x68, 0x01, 0x02, 0x43, 0xC3, 0x8B, 0x16}));
    // One sent frame moves the live drawing position down by 20.
    EXPECT_EQ(view->livePosition(), before + 20);
    // The sent line is red on the canvas right after the send.
    bool red = false;
    const QImage& canvas = view->canvas();
    // Scans the 20 rows of the new line, x from 40 to 200, for the exact colour (200, 0, 0).
    for (int y = before; y < before + 20 && !red; ++y)
        for (int x = 40; x < 200 && !red; ++x) red = canvas.pixelColor(x, y) == QColor(200, 0, 0);
    EXPECT_TRUE(red);

    // The document takes the traffic log as its lines; the sent frame becomes one line, a leading
    // 0 followed by the bytes in spaced hex.
    app.document().setLines(quarvel::g_comm->TrafficLog());
    view->repaintFromDocument();
    EXPECT_EQ(app.document().lines(),
              QStringList{QStringLiteral("0 68 01 00 00 00 00 00 68 01 02 43 C3 8B 16")});
}

TEST_F(MainWindowTest, SavedTrafficOpensAgainAndForeignRowsAreSkipped) {
    const QStringList lines{QStringLiteral("0 68 01 16"), QStringLiteral("1 68 81 16 "),
                            QStringLiteral("1 ")};
    // A trailing space and a row with no bytes are both kept exactly through saving and reopening.
    app.document().setLines(lines);
    const QString path = dir.filePath(QStringLiteral("traffic.txt"));
    ASSERT_TRUE(frame().saveFile(path));
    app.document().clear();
    ASSERT_TRUE(frame().openFile(path));
    EXPECT_EQ(app.document().lines(), lines);

    QFile file(dir.filePath(QStringLiteral("mixed.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Of these rows only 0 68 01 and 1 68 are kept; hello, 2 68 and 1 zz are dropped. The CRLF row
    // loses its \r but keeps its trailing space.
    file.write("0 68 01\nhello\n2 68\n1 zz \n1 68 \r\n");
    file.close();
    ASSERT_TRUE(frame().openFile(file.fileName()));
    EXPECT_EQ(app.document().lines(),
              (QStringList{QStringLiteral("0 68 01"), QStringLiteral("1 68 ")}));
}

TEST_F(MainWindowTest, ScreenPassDrawsTrafficAsItRunsAndStopEndsIt) {
    // These settings are zeroed in the app's section before the pass starts.
    for (const char* key : {"MLYS", "RECEIVEDELAY", "ZJYS"})
        app.settings().writeInt(quarvel::kSection, QString::fromLatin1(key), 0);
    quarvel::CQuarvelView* view = frame().view();
    ASSERT_TRUE(testing_support::waitUntil([&] { return view->height() > 100; }));
    int drawnWhileRunning = 0;
    bool stopped = false;
    // Queued before trigger, so it runs inside the screen's modal event loop. It selects every
    // item, starts the read, and waits until both the log and the view have grown.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<screenqt::ScreenDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        dialog->press(QStringLiteral("全选"));
        dialog->press(QStringLiteral("读数据"));
        const int start = view->livePosition();
        // Lines appear in the main window while the pass still runs.
        testing_support::waitUntil([&] {
            return quarvel::g_comm->TrafficLog().size() >= 4 && view->livePosition() != start;
        });
        // Counted only if the pass is still running at this point; a pass that has already
        // finished leaves it at 0 and fails the check.
        if (dialog->passRunning()) drawnWhileRunning = quarvel::g_comm->TrafficLog().size();
        dialog->stopButton()->click();
        stopped = testing_support::waitUntil([&] { return !dialog->passRunning(); });
        dialog->reject();
    });
    frame().action(quarvel::kInfoCaption)->trigger();
    EXPECT_GE(drawnWhileRunning, 4);
    EXPECT_TRUE(stopped);
    // Stopped long before the forty ticked items were all read; the log is in the document.
    const QStringList log = quarvel::g_comm->TrafficLog();
    // Stopping early keeps the log under 60 lines.
    EXPECT_LT(log.size(), 60);
    // After the pass the document holds the same lines as the traffic log.
    EXPECT_EQ(app.document().lines(), log);
}

TEST_F(MainWindowTest, APassShowsWhichItemOfHowManyBesideTheStatusText) {
    for (const char* key : {"MLYS", "RECEIVEDELAY", "ZJYS"})
        app.settings().writeInt(quarvel::kSection, QString::fromLatin1(key), 0);
    screenqt::ProgressPane* pane = frame().progressPane();
    ASSERT_NE(pane, nullptr);
    // The progress pane is hidden until a pass runs.
    EXPECT_TRUE(pane->isHidden());
    QStringList seen;
    bool finished = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<screenqt::ScreenDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        dialog->press(QStringLiteral("全选"));
        dialog->press(QStringLiteral("读数据"));
        // Three items seen, then 停止: the pane goes with the pass.
        testing_support::waitUntil([&] {
            const QString text = pane->text();
            // Records each new non-empty pane text in order, ignoring repeats, until three are
            // seen or the pass ends.
            if (!text.isEmpty() && (seen.isEmpty() || seen.back() != text)) seen << text;
            return seen.size() >= 3 || !dialog->passRunning();
        });
        dialog->stopButton()->click();
        finished = testing_support::waitUntil([&] { return !dialog->passRunning(); });
        // Handles pending events after the pass has ended, before the dialog is closed.
        QApplication::processEvents();
        dialog->reject();
    });
    frame().action(quarvel::kInfoCaption)->trigger();
    ASSERT_TRUE(finished);
    ASSERT_EQ(seen.size(), 3);
    // Pane text has the form 第 n / total 项; the total is captured from the first text and must be
    // at least 20 after 全选.
    const QRegularExpression form(QStringLiteral("^第 1 / (\\d+) 项$"));
    const QRegularExpressionMatch first = form.match(seen.front());
    ASSERT_TRUE(first.hasMatch()) << seen.front().toStdString();
    const QString total = first.captured(1);
    EXPECT_GE(total.toInt(), 20);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("第 1 / %1 项").arg(total),
                                 QStringLiteral("第 2 / %1 项").arg(total),
                                 QStringLiteral("第 3 / %1 项").arg(total)}));
    // The bar's maximum equals the item count shown in the text.
    EXPECT_EQ(pane->bar()->maximum(), total.toInt());
    // It stands beside the message pane and goes once the pass has ended.
    EXPECT_TRUE(pane->isHidden());
    // Exactly one progress pane lives in the status bar.
    EXPECT_EQ(frame().statusBar()->findChildren<screenqt::ProgressPane*>().size(), 1);
}

TEST(HandOver, AddressIsPaddedWithAInFront) {
    // Left-pads with A to twelve characters: empty input gives twelve A, and a full
    // twelve-character address stays unchanged.
    EXPECT_EQ(quarvel::handOverAddress(QStringLiteral("1234")), QStringLiteral("AAAAAAAA1234"));
    EXPECT_EQ(quarvel::handOverAddress(QString()), QStringLiteral("AAAAAAAAAAAA"));
    EXPECT_EQ(quarvel::handOverAddress(QStringLiteral("000000001234")),
              QStringLiteral("000000001234"));
}

}  // namespace
