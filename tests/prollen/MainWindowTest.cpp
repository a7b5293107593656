/*
 * Builds the prollen main window on CProllenComm, which talks to MeterSim over an in-memory line
 * on the real clock. The tests check the title, status panes and menus, traffic drawing, command
 * running and the opening of screens. The fixture constructor seeds two settings, sends the host's
 * traffic to the view, and opens the port before any test runs. Members depend on declaration
 * order: line, meter, settings and host exist before comm, comm before the catalog, and the
 * catalog before the frame. Checks that depend on the event loop poll with waitUntil.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QTimer>

#include "common/platform/Clock.h"
#include "common/platform/MemoryLine.h"
#include "common/platform/SettingsStore.h"
#include "common/screen_qt/ScreenDialog.h"
#include "prollen/app/screens/ProllenCatalog.h"
#include "prollen/app/shell/MainFrm.h"
#include "prollen/app/shell/ProllenView.h"
#include "prollen/link/ProllenComm.h"
#include "sim/MeterSim.h"
#include "sim/prollen_meter.h"
#include "tests/support/GuiTestMain.h"
#include "tests/support/ScriptedGuiHost.h"

namespace {

using testing_support::waitUntil;

// The main window on the simulated meter over an in-memory line.
class MainWindowTest : public ::testing::Test {
protected:
    MainWindowTest() {
        sim::SetUpProllenMeter(meter);
        meter.setReplyTiming(5, 0);
        line.attach(&meter);
        settings.writeInt(QStringLiteral("test"), QStringLiteral("CZJYS"), 1);
        settings.writeText(QStringLiteral("test"), QStringLiteral("ZJYS"), QStringLiteral("0"));
        // Every byte run the host sees, sent or received, is passed to the view, so the drawing
        // tests see the command's frames.
        host.setTrafficSink([this](bool received, const platform::Bytes& bytes) {
            frame.view()->ShowTraffic(received, bytes);
        });
        comm.OpenPort();
    }

    platform::SystemClock clock;
    platform::MemoryLine line{clock};
    sim::MeterSim meter{clock};
    platform::MemorySettingsStore settings;
    testing_support::ScriptedGuiHost host;
    prollen::CProllenComm comm{line.hostPort(), clock, settings, host};
    prollen::ProllenCatalog catalog{comm};
    prollen::CMainFrame frame{catalog, host};
};

TEST_F(MainWindowTest, TitleStatusPanesAndMenu) {
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("岚溪多功能电表通讯规约测试软件"));
    // Panes 0 to 5 exist and pane 6 does not.
    ASSERT_NE(frame.statusPane(5), nullptr);
    EXPECT_EQ(frame.statusPane(6), nullptr);
    EXPECT_EQ(frame.statusPane(1)->width(), 190);
    EXPECT_EQ(frame.statusPane(2)->width(), 100);
    EXPECT_EQ(frame.statusPane(3)->text(), QStringLiteral("大写"));
    EXPECT_EQ(frame.statusPane(5)->text(), QStringLiteral("滚动"));

    QStringList titles;
    for (QAction* a : frame.menuBar()->actions()) titles << a->text();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("通讯功能"), QStringLiteral("基本命令"),
                                   QStringLiteral("表操作"), QStringLiteral("特殊命令"),
                                   QStringLiteral("查看(&V)"), QStringLiteral("帮助(&H)")}));
    // Each menu item's prompt must become the status tip of its action.
    for (const auto& item : prollen::ProllenMenu()) {
        QAction* a = frame.action(item.caption);
        ASSERT_NE(a, nullptr) << item.caption.toStdString();
        EXPECT_EQ(a->statusTip(), item.prompt);
    }
    EXPECT_FALSE(frame.action(QStringLiteral("负荷记录数据（配变表）"))->isEnabled());
    for (const char* caption :
         {"端口初始化", "从站设置", "端口设置", "选项设置", "广播较时", "写设备地址",
          "更改通讯速率", "修改密码", "最大需量清零", "电表清0", "退出", "关于 prollen(&A)..."}) {
        QAction* a = frame.action(QString::fromUtf8(caption));
        ASSERT_NE(a, nullptr) << caption;
        EXPECT_TRUE(a->isEnabled()) << caption;
    }
    EXPECT_EQ(frame.action(QStringLiteral("广播较时"))->statusTip(),
              QStringLiteral("强制主站.从站时间同步"));
}

TEST_F(MainWindowTest, EveryByteOfALongFrameLandsInsideTheViewOnceAtEveryWidth) {
    frame.show();
    platform::Bytes bytes(150);
    // Byte values are i*7+3 cut to eight bits, e.g. i = 40 gives 283, shown as 1B, so the row
    // mixes many different hex texts.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    prollen::CProllenView& view = *frame.view();
    for (const int width : {800, 1024, 1366, 700}) {
        SCOPED_TRACE(width);
        frame.resize(width, 768);
        // Both the widget and its canvas must reach the new width before any frame is drawn.
        ASSERT_TRUE(
            waitUntil([&] { return view.width() == width && view.canvas().width() == width; }));
        // Enough frames that the rows wrap to the top at least once.
        for (int i = 0; i < 12; ++i) view.ShowTraffic(i % 2, bytes);
        const prollen::TrafficMetrics m = view.metrics();
        const QFontMetrics fm = view.fontMetrics();
        // The last frame's steps: from its prefix on.
        const std::vector<prollen::TrafficOp>& drawn = view.drawn();
        // Searching backwards for the last 收: or 发: prefix finds where the last frame starts.
        auto prefix = std::find_if(drawn.rbegin(), drawn.rend(), [](const auto& op) {
            return op.text == QStringLiteral("收:") || op.text == QStringLiteral("发:");
        });
        ASSERT_NE(prefix, drawn.rend());
        QStringList texts;
        // prefix.base() - 1 turns the reverse iterator into a forward one at the prefix op.
        for (auto op = prefix.base() - 1; op != drawn.end(); ++op) {
            // Rows start at 1 plus a multiple of lineStep, e.g. 1, 17, 33 for a step of 16.
            EXPECT_EQ((op->y - 1) % m.lineStep, 0);
            EXPECT_LE(op->y + m.lineStep, view.height());
            if (op->isBlank()) continue;
            EXPECT_LE(op->x + fm.horizontalAdvance(op->text), width) << op->text.toStdString();
            texts << op->text;
            // On the canvas exactly as drawn alone: nothing cut it or drew over it.
            const QRect box(op->x, op->y, fm.horizontalAdvance(op->text), m.lineStep);
            QImage alone(box.size(), view.canvas().format());
            alone.fill(Qt::white);
            QPainter p(&alone);
            p.setFont(view.font());
            p.setPen(QColor::fromRgb(op->rgb));
            p.drawText(0, fm.ascent(), op->text);
            p.end();
            EXPECT_EQ(view.canvas().copy(box), alone) << op->text.toStdString();
        }
        // 151 texts: the prefix plus one per byte.
        ASSERT_EQ(texts.size(), 151);
        // Offset 1 skips the prefix; each byte shows as two upper-case hex digits.
        for (std::size_t i = 0; i < bytes.size(); ++i)
            EXPECT_EQ(texts[static_cast<int>(i) + 1],
                      QStringLiteral("%1").arg(bytes[i], 2, 16, QLatin1Char('0')).toUpper());
    }
    // Narrower again: the newest frames are laid out afresh from the top, inside the view.
    frame.resize(640, 500);
    ASSERT_TRUE(waitUntil([&] { return view.canvas().width() == 640; }));
    const QFontMetrics fm = view.fontMetrics();
    ASSERT_FALSE(view.drawn().empty());
    // After narrowing, the first op sits on the second row, at y = 1 + lineStep.
    EXPECT_EQ(view.drawn().front().y, 1 + view.metrics().lineStep);
    for (const prollen::TrafficOp& op : view.drawn()) {
        if (op.isBlank()) continue;
        EXPECT_LE(op.x + fm.horizontalAdvance(op.text), 640);
        EXPECT_LE(op.y + view.metrics().lineStep, view.height());
    }
}

TEST_F(MainWindowTest, DemoModeIsMarkedInTheTitleAndAPane) {
    frame.markDemo();
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("岚溪多功能电表通讯规约测试软件（模拟电表）"));
    ASSERT_NE(frame.demoPane(), nullptr);
    EXPECT_EQ(frame.demoPane()->text(), QStringLiteral("模拟电表"));
}

TEST_F(MainWindowTest, CommandRunsWhileTheWindowPaintsAndDrawsItsTraffic) {
    frame.resize(900, 600);
    frame.show();
    frame.action(QStringLiteral("写设备地址"))->trigger();
    // Checked right after trigger returns, so the menu is disabled while the command is still
    // running.
    EXPECT_FALSE(frame.menuBar()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !frame.commandRunning(); }));
    ASSERT_TRUE(waitUntil([&] { return frame.menuBar()->isEnabled(); }));
    EXPECT_EQ(host.messages, QStringList{QStringLiteral("写设备地址成功")});
    EXPECT_TRUE(host.boxesOnUiThread);

    // The sent line is red, the reply blue, one empty line apart; a repaint keeps them.
    const QImage& canvas = frame.view()->canvas();
    const auto m = frame.view()->metrics();
    // Looks for the colour anywhere in the first 300 pixels of one text row.
    auto lineHas = [&](int top, QRgb colour) {
        for (int y = top; y < top + m.lineStep; ++y)
            for (int x = 0; x < 300; ++x)
                if (canvas.pixel(x, y) == colour) return true;
        return false;
    };
    const int first = 1 + m.lineStep;
    // The reply is two rows below the sent line, so the row between them must hold no red.
    const int second = first + 2 * m.lineStep;
    EXPECT_TRUE(lineHas(first, qRgb(200, 0, 0)));
    EXPECT_TRUE(lineHas(second, qRgb(0, 0, 200)));
    EXPECT_FALSE(lineHas(first + m.lineStep, qRgb(200, 0, 0)));
    const QImage before = frame.view()->grab().toImage();
    frame.view()->update();
    QApplication::processEvents();
    // A repaint must reproduce the grabbed image, so painting shows the kept canvas and does not
    // lose the drawn traffic.
    EXPECT_EQ(frame.view()->grab().toImage(), before);
}

TEST_F(MainWindowTest, StatusTextSentWhileTheBarIsHiddenShowsWhenItComesBack) {
    frame.show();
    frame.statusBar()->hide();
    host.setStatusSink([this](const QString& text, int pane) { frame.setStatusText(text, pane); });
    host.showStatus(QStringLiteral("电表正在清0"));
    frame.statusBar()->show();
    // Text sent while the bar was hidden must be shown once the bar is back.
    EXPECT_EQ(frame.statusPane(0)->text(), QStringLiteral("电表正在清0"));
}

TEST_F(MainWindowTest, ScreensAndCommandsTellTheCatalogWhichEntryOpens) {
    QStringList opening;
    catalog.beforeOpen = [&](const screen::ScreenEntry& entry) {
        // A "!" would mean a modal dialog was already up, so the expected plain captions show that
        // the catalog is told before the screen opens.
        opening << entry.caption + (QApplication::activeModalWidget() ? "!" : "");
    };
    // Runs once the dialog's own event loop starts and rejects it, which lets trigger return.
    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    frame.action(QStringLiteral("端口设置"))->trigger();
    frame.action(QStringLiteral("写设备地址"))->trigger();
    ASSERT_TRUE(waitUntil([&] { return !frame.commandRunning(); }));
    EXPECT_EQ(opening, (QStringList{QStringLiteral("端口设置"), QStringLiteral("写设备地址")}));
}

TEST_F(MainWindowTest, SlaveSetupFromTheMenuStoresThePaddedAddress) {
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<screenqt::ScreenDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("从站设置"));
        auto* address = qobject_cast<QLineEdit*>(dialog->editor(0));
        ASSERT_NE(address, nullptr);
        // The address editor shows the default device address and takes at most 12 characters.
        EXPECT_EQ(address->text(), QStringLiteral("999999999999"));
        EXPECT_EQ(address->maxLength(), 12);
        // The stored passwords are shown masked.
        auto* password = qobject_cast<QLineEdit*>(dialog->editor(2));
        ASSERT_NE(password, nullptr);
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        address->setText(QStringLiteral("4321"));
        EXPECT_TRUE(dialog->press(QStringLiteral("确定")));
    });
    frame.action(QStringLiteral("从站设置"))->trigger();
    // The four digits typed are stored left-padded with zeros to twelve.
    EXPECT_EQ(settings.readText(QStringLiteral("test"), QStringLiteral("DEVICE"), {}),
              QStringLiteral("000000004321"));
}

}  // namespace

int main(int argc, char** argv) {
    return testing_support::runGuiTests(argc, argv);
}
