/*
 * Builds and runs the main window. Menus come from ProllenMenu(), and each Screen or Command item
 * is enabled only when a catalog entry with the same caption is available. Screens open in a
 * ScreenDialog that is built and destroyed within openScreen(). Commands start on the PassRunner,
 * and the menu bar stays disabled until its finished signal. The status bar holds six panes plus a
 * progress pane and an optional demo pane, and the 查看 menu shows one traffic history window kept
 * for the frame's life.
 */
#include "MainFrm.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

#include "AboutDlg.h"
#include "ProllenView.h"
#include "common/screen/Fields.h"
#include "common/screen_qt/PassRunner.h"
#include "common/screen_qt/ProgressPane.h"
#include "common/screen_qt/ScreenDialog.h"
#include "common/screen_qt/StoppableHost.h"
#include "common/screen_qt/TrafficHistory.h"
#include "common/screen_qt/TrafficHistoryWindow.h"
#include "prollen/app/screens/ProllenCatalog.h"

namespace prollen {

namespace {

// Fixed widths of status panes 1 and 2, which markDemo() calls the maker and port panes.
constexpr int kMakerPaneWidth = 190;
constexpr int kPortPaneWidth = 100;
// Compared with each item's menu caption, ampersand included, to find where 查看 goes; if no item
// has this caption, no 查看 menu is made.
const QString kHelpMenu = QStringLiteral("帮助(&H)");

}  // namespace

CMainFrame::CMainFrame(ProllenCatalog& catalog, screenqt::StoppableHost& host, QWidget* parent)
    : QMainWindow(parent),
      m_catalog(catalog),
      m_host(host),
      m_runner(new screenqt::PassRunner(host, this)),
      m_history(new screenqt::TrafficHistory(this)) {
    // The history names the identifiers of the items the open screens know.
    m_history->setItemNamer(&screenqt::ScreenDialog::shownItemName);
    m_view = new CProllenView(this);
    setCentralWidget(m_view);
    createMenus();
    createStatusBar();
    setWindowTitle(windowTitleText());
    // runCommand() disables the menu bar; this is where it comes back when the command ends.
    connect(m_runner, &screenqt::PassRunner::finished, this,
            [this] { menuBar()->setEnabled(true); });
}

CMainFrame::~CMainFrame() {
    delete m_runner;  // waits for a running command first
    // Cleared so that commandRunning() reports false, rather than touching a deleted runner, while
    // the rest of the frame is torn down.
    m_runner = nullptr;
}

QString CMainFrame::windowTitleText() {
    return QStringLiteral("岚溪多功能电表通讯规约测试软件");
}

void CMainFrame::createMenus() {
    // A menu is made the first time an item names it, so the bar follows ProllenMenu() order.
    QMap<QString, QMenu*> menus;
    const auto entries = m_catalog.entries();
    for (const MenuItem& item : ProllenMenu()) {
        QMenu* menu = menus.value(item.menu);
        if (!menu) {
            menu = menuBar()->addMenu(item.menu);
            menus.insert(item.menu, menu);
        }
        if (item.kind == MenuItem::Kind::Exit || item.kind == MenuItem::Kind::About)
            menu->addSeparator();
        // Runs only once, at the first help item, so 查看 is inserted just before 帮助.
        if (!m_historyMenu && item.menu == kHelpMenu) {
            // 查看 stands before 帮助, holding the traffic history window.
            m_historyMenu = new QMenu(QStringLiteral("查看(&V)"), menuBar());
            menuBar()->insertMenu(menu->menuAction(), m_historyMenu);
            QAction* history = m_historyMenu->addAction(QStringLiteral("通信记录(&L)"));
            history->setStatusTip(
                QStringLiteral("显示本次运行收发的全部帧，可过滤、查找、复制和保存"));
            connect(history, &QAction::triggered, this, &CMainFrame::showHistory);
        }
        QAction* a = menu->addAction(item.caption);
        a->setStatusTip(item.prompt);
        m_commands << a;
        // Copied for the lambdas, which outlive this loop.
        const QString caption = item.caption;
        switch (item.kind) {
            case MenuItem::Kind::Screen:
            case MenuItem::Kind::Command: {
                bool available = false;
                // An item with no catalog entry stays disabled. If several entries share the
                // caption, the last one decides.
                for (const auto& e : entries)
                    if (e.caption == caption) available = e.available();
                a->setEnabled(available);
                if (item.kind == MenuItem::Kind::Screen)
                    connect(a, &QAction::triggered, this, [this, caption] { openScreen(caption); });
                else
                    connect(a, &QAction::triggered, this, [this, caption] { runCommand(caption); });
                break;
            }
            case MenuItem::Kind::Disabled:
            case MenuItem::Kind::HelpTopics:  // no help content ships with the program
                a->setEnabled(false);
                break;
            case MenuItem::Kind::Exit:
                connect(a, &QAction::triggered, this, &QWidget::close);
                break;
            case MenuItem::Kind::About:
                connect(a, &QAction::triggered, this, &CMainFrame::onAbout);
                break;
        }
    }
}

screenqt::TrafficHistoryWindow* CMainFrame::showHistory() {
    // Made on first use; later calls show the same window again.
    if (!m_historyWindow) m_historyWindow = new screenqt::TrafficHistoryWindow(*m_history, this);
    m_historyWindow->show();
    m_historyWindow->raise();
    m_historyWindow->activateWindow();
    return m_historyWindow;
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // The history window is not modal; it goes with the main window.
    if (m_historyWindow) m_historyWindow->close();
    QMainWindow::closeEvent(event);
}

void CMainFrame::createStatusBar() {
    const QStringList texts{QString(),
                            QString(),
                            QString(),
                            QStringLiteral("大写"),
                            QStringLiteral("数字"),
                            QStringLiteral("滚动")};
    for (const QString& text : texts) {
        auto* pane = new QLabel(text, this);
        pane->setFrameShape(QFrame::Panel);
        pane->setFrameShadow(QFrame::Sunken);
        // Read before the pane is appended, so it is this pane's own index: 0 message, 1 maker, 2
        // port, 3 to 5 lock indicators.
        const int index = static_cast<int>(m_panes.size());
        if (index == 0) {
            // Only the message pane stretches. It and the progress pane are normal widgets; all
            // the others are permanent, on the right.
            statusBar()->addWidget(pane, 1);
            // "第 n / N 项" and a bar beside the message pane while a pass runs.
            m_progress = new screenqt::ProgressPane(this);
            statusBar()->addWidget(m_progress);
        } else {
            if (index == 1) pane->setFixedWidth(kMakerPaneWidth);
            if (index == 2) pane->setFixedWidth(kPortPaneWidth);
            // The lock indicators show their caption greyed: their state is not known here.
            if (index >= 3) pane->setEnabled(false);
            statusBar()->addPermanentWidget(pane);
        }
        m_panes << pane;
    }
}

void CMainFrame::markDemo() {
    setWindowTitle(windowTitleText() + QStringLiteral("（模拟电表）"));
    // Repeat calls only set the title again; the pane is made once.
    if (m_demoPane) return;
    m_demoPane = new QLabel(QStringLiteral("模拟电表"), this);
    m_demoPane->setFrameShape(QFrame::Panel);
    m_demoPane->setFrameShadow(QFrame::Sunken);
    m_demoPane->setToolTip(QStringLiteral("程序连接的是内置的模拟电表，不是串口上的电表"));
    // After the message and progress panes, before the maker and port panes.
    constexpr int kFirstPermanent = 2;
    statusBar()->insertPermanentWidget(kFirstPermanent, m_demoPane);
}

void CMainFrame::setStatusText(const QString& text, int pane) {
    QLabel* label = statusPane(pane);
    // An index outside the panes is ignored.
    if (!label) return;
    // Kept while the bar is hidden, so it shows when the bar comes back.
    label->setText(text);
    if (statusBar()->isVisible()) label->repaint();
}

QLabel* CMainFrame::statusPane(int pane) const {
    return pane >= 0 && pane < m_panes.size() ? m_panes.at(pane) : nullptr;
}

QAction* CMainFrame::action(const QString& caption) const {
    for (QAction* a : m_commands)
        if (screen::captionMatches(a->text(), caption)) return a;
    return nullptr;
}

std::optional<screen::ScreenEntry> CMainFrame::entry(const QString& caption) const {
    for (screen::ScreenEntry& e : m_catalog.entries())
        if (e.caption == caption) return std::move(e);
    return std::nullopt;
}

void CMainFrame::openScreen(const QString& caption) {
    // Nothing opens while a command runs, and an unknown or unavailable caption is ignored.
    if (commandRunning()) return;
    const std::optional<screen::ScreenEntry> found = entry(caption);
    if (!found || !found->available()) return;
    // The catalog is told before the screen is built; runCommand() makes the same call for
    // commands.
    m_catalog.entryOpening(*found);
    screen::Screen* shown = found->open();
    if (!shown) return;
    {
        // The dialog lives only in this block, so it is destroyed before closed() receives the
        // screen pointer.
        screenqt::ScreenDialog dialog(*shown, m_host, this);
        dialog.run();
    }
    if (found->closed) found->closed(shown);
}

void CMainFrame::runCommand(const QString& caption) {
    const auto command = m_catalog.command(caption);
    // Refused when the caption has no command or another command is running.
    if (!command || commandRunning()) return;
    // A command talks to the meter as its screen would.
    if (const std::optional<screen::ScreenEntry> found = entry(caption))
        m_catalog.entryOpening(*found);
    menuBar()->setEnabled(false);
    // If start() fails, the bar is re-enabled here; otherwise the finished signal re-enables it.
    if (!m_runner->start(command)) menuBar()->setEnabled(true);
}

bool CMainFrame::commandRunning() const {
    return m_runner && m_runner->running();
}

void CMainFrame::onAbout() {
    CAboutDlg about(this);
    // exec() is modal and returns once 确定 or closing dismisses the dialog.
    about.exec();
}

}  // namespace prollen
