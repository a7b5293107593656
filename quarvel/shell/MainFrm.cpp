/*
 * Builds the main window and carries out its file, print, recent-file and Alt-key commands. The
 * constructor creates the traffic view first, then the menus, toolbar and status bar in that
 * order. The toolbar looks up actions that createMenus registered through addCommand, by caption
 * or object name, so the menus must exist before it. Recent files are kept in the settings section
 * as keys File1..File4: addRecentFile rewrites those keys and rebuildRecentFiles reads them back
 * into menu items. An application-wide event filter turns Alt+A, Alt+Z and Alt+C into deferred
 * triggers of their screen commands.
 */
#include "MainFrm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

#include "AboutDlg.h"
#include "QuarvelDoc.h"
#include "QuarvelScreens.h"
#include "QuarvelView.h"
#include "TrafficPainter.h"
#include "common/platform/SettingsStore.h"
#include "common/platform/UserHost.h"
#include "common/screen/Fields.h"
#include "common/screen_qt/DesktopLook.h"
#include "common/screen_qt/ProgressPane.h"
#include "common/screen_qt/ScreenDialog.h"
#include "common/screen_qt/TrafficHistory.h"
#include "common/screen_qt/TrafficHistoryWindow.h"
#include "quarvel/link/Communication.h"
#include "quarvel/regional/jiangsu/JiangShuShow.h"

namespace quarvel {

namespace {
// Settings section that holds the recent-file keys File1..File4; both addRecentFile and
// rebuildRecentFiles read it.
const QString kRecentSection = QStringLiteral("Recent File List");
constexpr int kRecentFiles = 4;
// Initial text of status pane 0, the message pane.
const QString kIdleText = QStringLiteral("就绪");
const QString kFileFilter = QStringLiteral("通信记录 (*.txt);;所有文件 (*)");
// The printout lays the lines out as on a window this many pixels wide.
constexpr int kPrintWidth = 850;

}  // namespace

CMainFrame::CMainFrame(CQuarvelDoc& doc, screenqt::StoppableHost& host,
                       platform::SettingsStore& settings, QWidget* parent)
    : QMainWindow(parent),
      m_doc(doc),
      m_settings(settings),
      m_history(new screenqt::TrafficHistory(this)) {
    // The history names the identifiers of the items the open screens know.
    m_history->setItemNamer(&screenqt::ScreenDialog::shownItemName);
    // A function code a screen uses in its own way is named as that screen says.
    m_history->setFunctionNamer([](std::uint8_t function) {
        // The cast yields null when no screen is shown or the topmost one is not a CJiangShuShow;
        // an empty name is then returned.
        const auto* display =
            dynamic_cast<const CJiangShuShow*>(screenqt::ScreenDialog::topmostShownScreen());
        return display ? display->functionName(function) : QString();
    });
    // The view must exist before createMenus, which fills the screen menus from m_view->screens().
    m_view = new CQuarvelView(doc, host, this);
    setCentralWidget(m_view);
    createMenus();
    createToolBar();
    createStatusBar();
    // Sees every object's events, so eventFilter gets the Alt keys before any menu does; the
    // destructor removes it so no event reaches a destroyed window.
    qApp->installEventFilter(this);
}

CMainFrame::~CMainFrame() {
    qApp->removeEventFilter(this);
}

// Each command goes into m_commands, the list that action() and the toolbar search; actions made
// outside it (New, the recent files) cannot be found by caption.
QAction* CMainFrame::addCommand(QMenu* menu, const QString& caption, const QString& prompt) {
    auto* action = menu->addAction(caption);
    action->setStatusTip(prompt);
    m_commands << action;
    return action;
}

void CMainFrame::createMenus() {
    QMenuBar* bar = menuBar();

    m_fileMenu = bar->addMenu(QStringLiteral("文件(&F)"));
    QAction* open = addCommand(m_fileMenu, QStringLiteral("打开(&O)...\tCtrl+O"),
                               QStringLiteral("打开一个现有文档"));
    open->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    connect(open, &QAction::triggered, this, &CMainFrame::onOpen);
    QAction* save =
        addCommand(m_fileMenu, QStringLiteral("保存(&S)\tCtrl+S"), QStringLiteral("保存活动文档"));
    save->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    connect(save, &QAction::triggered, this, &CMainFrame::onSave);
    m_fileMenu->addSeparator();
    QAction* print = addCommand(m_fileMenu, QStringLiteral("打印(&P)...\tCtrl+P"),
                                QStringLiteral("打印活动文档"));
    print->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
    connect(print, &QAction::triggered, this, &CMainFrame::onPrint);
    connect(addCommand(m_fileMenu, QStringLiteral("打印预览(&V)"), QStringLiteral("显示整页")),
            &QAction::triggered, this, &CMainFrame::onPrintPreview);
    connect(addCommand(m_fileMenu, QStringLiteral("打印设置(&R)..."),
                       QStringLiteral("改变打印机及打印选项")),
            &QAction::triggered, this, &CMainFrame::onPrintSetup);
    m_fileMenu->addSeparator();
    // Recent-file items are inserted before this separator, so they sit between the print block
    // and 退出.
    m_recentAnchor = m_fileMenu->addSeparator();
    connect(addCommand(m_fileMenu, QStringLiteral("退出(&X)"),
                       QStringLiteral("退出应用程序；提示保存文档")),
            &QAction::triggered, this, &QWidget::close);
    // Needs m_fileMenu and m_recentAnchor, both set just above.
    rebuildRecentFiles();

    // New has no menu item; its accelerator and tool button remain.
    auto* newDoc = new QAction(QStringLiteral("新建"), this);
    newDoc->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
    newDoc->setStatusTip(QStringLiteral("建立新文档"));
    connect(newDoc, &QAction::triggered, this, &CMainFrame::onNew);
    // Added to the window so its shortcut works with no menu item; the object name lets
    // createToolBar find it.
    addAction(newDoc);
    newDoc->setObjectName(QStringLiteral("newDocument"));

    // The screen menus, in order; the edit menu stands between Mod_bus and the view menu.
    const QStringList screenMenus{kSettingsMenu, QStringLiteral("通信协议(&T)"), kAnhuiMenu,
                                  QStringLiteral("Mod_bus(&M)")};
    // Menu title to menu; a screen entry whose menu title is not a key here is skipped below.
    QMap<QString, QMenu*> byTitle;
    for (const QString& title : screenMenus) byTitle.insert(title, bar->addMenu(title));

    QMenu* edit = bar->addMenu(QStringLiteral("编辑(&E)"));
    struct EditItem {
        const char* caption;
        const char* prompt;
        std::initializer_list<const char*> keys;
    };
    const EditItem editItems[] = {
        {"撤消(&U)\tCtrl+Z", "撤消最后一步操作", {"Ctrl+Z", "Alt+Backspace"}},
        {"剪切(&T)\tCtrl+X", "剪切所选内容，并将其放入剪贴板", {"Ctrl+X", "Shift+Del"}},
        {"复制(&C)\tCtrl+C", "复制所选内容，并将其放入剪贴板", {"Ctrl+C", "Ctrl+Ins"}},
        {"粘贴(&P)\tCtrl+V", "插入剪贴板内容", {"Ctrl+V", "Shift+Ins"}},
    };
    // Every edit item gets two shortcuts and stays disabled.
    for (const EditItem& item : editItems) {
        QAction* a =
            addCommand(edit, QString::fromUtf8(item.caption), QString::fromUtf8(item.prompt));
        QList<QKeySequence> keys;
        for (const char* k : item.keys) keys << QKeySequence(QString::fromLatin1(k));
        a->setShortcuts(keys);
        a->setEnabled(false);  // no handler
        // Compares the pointers, so only the first item matches: a separator follows 撤消.
        if (item.caption == editItems[0].caption) edit->addSeparator();
    }

    QMenu* view = bar->addMenu(QStringLiteral("查看(&V)"));
    // Lets screen entries whose menu is 查看 be listed here too.
    byTitle.insert(QStringLiteral("查看(&V)"), view);
    QAction* toolBarItem =
        addCommand(view, QStringLiteral("工具栏(&T)"), QStringLiteral("显示或隐藏工具栏"));
    toolBarItem->setCheckable(true);
    toolBarItem->setChecked(true);
    // createToolBar finds this by name to tie the toolbar's visibility to it.
    toolBarItem->setObjectName(QStringLiteral("toolBarToggle"));
    QAction* statusItem =
        addCommand(view, QStringLiteral("状态栏(&S)"), QStringLiteral("显示或隐藏状态栏"));
    statusItem->setCheckable(true);
    statusItem->setChecked(true);
    connect(statusItem, &QAction::toggled, this, [this](bool on) { statusBar()->setVisible(on); });
    addCommand(view, QStringLiteral("接收()"), QStringLiteral("使程序处于接收状态"));

    for (const screen::ScreenEntry& entry : m_view->screens().entries()) {
        QMenu* menu = byTitle.value(entry.menu);
        if (!menu) continue;
        QAction* a = addCommand(menu, entry.caption, entry.prompt);
        // The enabled state is taken once, when the menus are built.
        a->setEnabled(entry.available());
        const QString caption = entry.caption;
        // Captures the caption, not the entry, and looks it up again on each trigger; every entry
        // with that caption is opened.
        connect(a, &QAction::triggered, this, [this, caption] {
            for (const screen::ScreenEntry& e : m_view->screens().entries())
                if (e.caption == caption) m_view->openScreen(e);
        });
        if (entry.caption == QStringLiteral("上海协议2(&S)")) menu->addSeparator();
    }

    view->addSeparator();
    connect(addCommand(view, QStringLiteral("通信记录(&L)"),
                       QStringLiteral("显示本次运行收发的全部帧，可过滤、查找、复制和保存")),
            &QAction::triggered, this, &CMainFrame::showHistory);

    QMenu* help = bar->addMenu(QStringLiteral("帮助(&H)"));
    connect(addCommand(help, QStringLiteral("关于 Quarvel(&A)..."),
                       QStringLiteral("显示程序信息，版本号和版权")),
            &QAction::triggered, this, &CMainFrame::onAbout);
}

void CMainFrame::createToolBar() {
    QToolBar* tools = addToolBar(QStringLiteral("工具栏"));
    tools->setObjectName(QStringLiteral("toolBar"));
    tools->setAllowedAreas(Qt::AllToolBarAreas);
    tools->setMovable(true);
    // The program's own icons: a desktop without an icon theme would get Qt's
    // unrelated fallbacks (a brush for 剪切, a computer for 打印).
    using screenqt::AppIcon;
    // Copies the target's enabled state only when the button is made, then forwards clicks to the
    // target's trigger; a null target gives a permanently disabled button.
    const auto button = [&](AppIcon icon, const char* tip, QAction* target) {
        QAction* a = tools->addAction(screenqt::appIcon(icon), QString::fromUtf8(tip));
        a->setToolTip(QString::fromUtf8(tip));
        if (target) {
            a->setEnabled(target->isEnabled());
            connect(a, &QAction::triggered, target, &QAction::trigger);
        } else {
            a->setEnabled(false);
        }
    };
    button(AppIcon::New, "新建", findChild<QAction*>(QStringLiteral("newDocument")));
    // Found through action(), which compares captions without access key or a trailing "...".
    button(AppIcon::Open, "打开", action(QStringLiteral("打开")));
    button(AppIcon::Save, "保存", action(QStringLiteral("保存")));
    tools->addSeparator();
    button(AppIcon::Cut, "剪切", nullptr);
    button(AppIcon::Copy, "复制", nullptr);
    button(AppIcon::Paste, "粘贴", nullptr);
    tools->addSeparator();
    button(AppIcon::Print, "打印", action(QStringLiteral("打印")));
    tools->addSeparator();
    button(AppIcon::About, "关于", action(QStringLiteral("关于 Quarvel")));
    QAction* toggle = findChild<QAction*>(QStringLiteral("toolBarToggle"));
    connect(toggle, &QAction::toggled, tools, &QToolBar::setVisible);
}

screenqt::TrafficHistoryWindow* CMainFrame::showHistory() {
    // Created once with this window as parent and reused; later calls only bring it to the front.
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

// m_panes ends as 0 message, 1 大写, 2 数字, 3 滚动; the progress pane is not in that list.
void CMainFrame::createStatusBar() {
    for (const QString& text :
         {kIdleText, QStringLiteral("大写"), QStringLiteral("数字"), QStringLiteral("滚动")}) {
        auto* pane = new QLabel(text, this);
        pane->setFrameShape(QFrame::Panel);
        pane->setFrameShadow(QFrame::Sunken);
        // True only on the first pass, so only the message pane stretches and is followed by the
        // progress pane.
        if (m_panes.isEmpty()) {
            statusBar()->addWidget(pane, 1);
            // "第 n / N 项" and a bar beside the message pane while a pass runs.
            m_progress = new screenqt::ProgressPane(this);
            statusBar()->addWidget(m_progress);
        } else {
            // The lock indicators show their caption greyed: their state is not known here.
            pane->setEnabled(false);
            statusBar()->addPermanentWidget(pane);
        }
        m_panes << pane;
    }
}

void CMainFrame::setStatusText(const QString& text, int pane) {
    QLabel* label = statusPane(pane);
    // An index outside 0..3 is ignored.
    if (!label) return;
    // Kept while the bar is hidden, so it shows when the bar comes back.
    label->setText(text);
    // repaint draws at once rather than waiting for the event loop.
    if (statusBar()->isVisible()) label->repaint();
}

void CMainFrame::setDemoAddress(const QString& address) {
    // Created on the first call; later calls only change the text.
    if (!m_demoPane) {
        m_demoPane = new QLabel(this);
        m_demoPane->setFrameShape(QFrame::Panel);
        m_demoPane->setFrameShadow(QFrame::Sunken);
        m_demoPane->setToolTip(
            QStringLiteral("模拟电表只应答这个地址（及AA通配）；用 --demo-address 选择"));
        // Placed after the message and progress panes, before the lock indicators
        // (the index counts every widget of the bar).
        constexpr int kFirstPermanent = 2;
        statusBar()->insertPermanentWidget(kFirstPermanent, m_demoPane);
    }
    m_demoPane->setText(QStringLiteral("模拟电表地址 %1").arg(address));
}

QLabel* CMainFrame::statusPane(int pane) const {
    // Null for a negative index or one past the last pane.
    return pane >= 0 && pane < m_panes.size() ? m_panes.at(pane) : nullptr;
}

QAction* CMainFrame::action(const QString& caption) const {
    // Menu captions end in "..." where the command opens a dialog; callers may leave it out.
    const auto plain = [](const QString& text) {
        QString stripped = screen::stripAccessKey(text);
        if (stripped.endsWith(QLatin1String("..."))) stripped.chop(3);
        return stripped;
    };
    // Linear search in creation order; the first match wins, and null means none matched.
    for (QAction* a : m_commands)
        if (screen::captionMatches(plain(a->text()), plain(caption))) return a;
    return nullptr;
}

QList<QMenu*> CMainFrame::menus() const {
    // Every QMenu below the menu bar, submenus included.
    return menuBar()->findChildren<QMenu*>();
}

QAction* CMainFrame::triggerFor(int key) const {
    // Keys other than A, Z and C give null, so they pass through the filter untouched.
    switch (key) {
        case Qt::Key_A:
            return action(kSpecialCaption);
        case Qt::Key_Z:
            return action(kInfoCaption);
        case Qt::Key_C:
            return action(kSettingsCaption);
        default:
            return nullptr;
    }
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    // Alt+A, Alt+Z and Alt+C open their screens before any menu's access key.
    const QEvent::Type type = event->type();
    // Only while the main window is active and no modal dialog is up, so a screen's own Alt keys
    // are left alone.
    if ((type == QEvent::ShortcutOverride || type == QEvent::KeyPress) &&
        QApplication::activeWindow() == this && !QApplication::activeModalWidget()) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The keypad bit is masked off; any other extra modifier, for example Alt+Shift+A, makes
        // the comparison below fail.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        QAction* target = mods == Qt::AltModifier ? triggerFor(key->key()) : nullptr;
        if (target) {
            // Accepting the override makes Qt deliver a KeyPress instead of matching menu
            // shortcuts; returning true stops it here.
            if (type == QEvent::ShortcutOverride) {
                event->accept();
                return true;
            }
            if (!key->isAutoRepeat() && target->isEnabled())
                QTimer::singleShot(0, target, &QAction::trigger);
            // Consumed even when disabled or repeating, so no menu reacts to the key either.
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::onNew() {
    m_doc.clear();
    // The document is cleared first so the view redraws from the empty list.
    m_view->repaintFromDocument();
}

bool CMainFrame::openFile(const QString& path) {
    QString error;
    // On failure the recent list and the view stay unchanged.
    if (!m_doc.open(path, &error)) {
        g_comm->host().message(QStringLiteral("无法打开文件 %1：%2").arg(path, error), {},
                               platform::MessageIcon::Warning);
        return false;
    }
    addRecentFile(path);
    m_view->repaintFromDocument();
    return true;
}

bool CMainFrame::saveFile(const QString& path) {
    QString error;
    if (!m_doc.save(path, &error)) {
        g_comm->host().message(QStringLiteral("无法保存文件 %1：%2").arg(path, error), {},
                               platform::MessageIcon::Warning);
        return false;
    }
    // No repaint: saving does not change the lines.
    addRecentFile(path);
    return true;
}

void CMainFrame::onOpen() {
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("打开"), QString(), kFileFilter);
    // An empty path means the dialog was cancelled.
    if (!path.isEmpty()) openFile(path);
}

void CMainFrame::onSave() {
    QString path = m_doc.path();
    // Asks for a name only when the document has no path yet, proposing Quarvel.txt.
    if (path.isEmpty())
        path = QFileDialog::getSaveFileName(this, QStringLiteral("另存为"),
                                            QStringLiteral("Quarvel.txt"), kFileFilter);
    if (!path.isEmpty()) saveFile(path);
}

void CMainFrame::addRecentFile(const QString& path) {
    // The new path goes first, then the stored ones in key order, skipping empty keys and the path
    // itself. Example: File1..File3 = a, b, c and b is opened: files = b, a, c, so File1 = b,
    // File2 = a, File3 = c and File4 is empty. With four stored and a fifth opened, the oldest is
    // dropped.
    QStringList files{path};
    for (int i = 1; i <= kRecentFiles; ++i) {
        const QString f =
            m_settings.readText(kRecentSection, QStringLiteral("File%1").arg(i), QString());
        if (!f.isEmpty() && f != path) files << f;
    }
    platform::SettingsWrites writes(m_settings, kRecentSection);
    for (int i = 1; i <= kRecentFiles; ++i)
        writes.text(QStringLiteral("File%1").arg(i), i <= files.size() ? files.at(i - 1) : QString());
    // A failed write warns but the menu is still rebuilt from whatever the store holds.
    if (!writes.ok()) QMessageBox::warning(this, QStringLiteral("Quarvel"), writes.message());
    rebuildRecentFiles();
}

void CMainFrame::rebuildRecentFiles() {
    for (QAction* a : m_recentActions) {
        m_fileMenu->removeAction(a);
        // deleteLater, because a recent item's trigger runs openFile, which comes back here and
        // would otherwise delete the action that is still emitting.
        a->deleteLater();
    }
    m_recentActions.clear();
    QStringList files;
    for (int i = 1; i <= kRecentFiles; ++i) {
        const QString f =
            m_settings.readText(kRecentSection, QStringLiteral("File%1").arg(i), QString());
        // Empty keys are skipped, so gaps do not show as items.
        if (!f.isEmpty()) files << f;
    }
    if (files.isEmpty()) {
        // A disabled placeholder, tracked in m_recentActions so the next rebuild removes it.
        auto* none = new QAction(QStringLiteral("最近文件"), m_fileMenu);
        none->setEnabled(false);
        m_fileMenu->insertAction(m_recentAnchor, none);
        m_recentActions << none;
        return;
    }
    for (int i = 0; i < files.size(); ++i) {
        // "&1 path" gives the items the access keys 1..4.
        auto* a = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(files.at(i)), m_fileMenu);
        a->setStatusTip(QStringLiteral("打开该文档"));
        // Captured by value, so each item opens the file it shows.
        const QString path = files.at(i);
        connect(a, &QAction::triggered, this, [this, path] { openFile(path); });
        m_fileMenu->insertAction(m_recentAnchor, a);
        m_recentActions << a;
    }
}

namespace {
// Renders the lines page by page as the repaint lays them out, on a page as wide
// as a window of kPrintWidth pixels, wrapped at the width the font has on the printer.
void printLines(QPrinter& printer, const QStringList& lines) {
    QPainter painter(&printer);
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    // Page height in window units, keeping the page's aspect: a 4800 × 6800 pixel page gives 850 ×
    // 6800 / 4800 = 1204. max guards against a zero width.
    const int height = kPrintWidth * page.height() / std::max(1, page.width());
    painter.setWindow(0, 0, kPrintWidth, height);
    painter.setFont(trafficFont());
    const TrafficArea area = trafficArea(painter.font(), painter.device(), {kPrintWidth, height});
    QStringList rest = lines;
    bool firstPage = true;
    // do-while: at least one page is printed, even for an empty document.
    do {
        if (!firstPage) printer.newPage();
        firstPage = false;
        // A page takes as many of the oldest remaining lines as fit.
        const qsizetype count = trafficLinesThatFit(rest, area);
        paintTraffic(painter, area, layoutRepaint(rest.mid(0, count), area).ops);
        rest = rest.mid(count);
    } while (!rest.isEmpty());
}
}  // namespace

void CMainFrame::onPrint() {
    // Made on first use and kept, so choices made in print, preview and page setup carry over to
    // each other.
    if (!m_printer) m_printer = std::make_unique<QPrinter>();
    QPrintDialog dialog(m_printer.get(), this);
    if (dialog.exec() == QDialog::Accepted) printLines(*m_printer, m_doc.lines());
}

void CMainFrame::onPrintPreview() {
    if (!m_printer) m_printer = std::make_unique<QPrinter>();
    QPrintPreviewDialog preview(m_printer.get(), this);
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* printer) { printLines(*printer, m_doc.lines()); });
    preview.exec();
}

void CMainFrame::onPrintSetup() {
    if (!m_printer) m_printer = std::make_unique<QPrinter>();
    QPageSetupDialog dialog(m_printer.get(), this);
    dialog.exec();
}

void CMainFrame::onAbout() {
    CAboutDlg about(this);
    about.exec();
}

}  // namespace quarvel
