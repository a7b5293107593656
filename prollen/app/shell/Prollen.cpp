/*
 * Builds the whole program and wires it together: InitInstance creates, in order, the settings
 * store, the clock, the GUI host, the link, the screen catalog built on the link's comm, and the
 * main window, then routes the host's status, traffic, traffic-cut and progress sinks into the
 * window's panes, view and history. The window holds the catalog and host by reference, so these
 * must outlive it, which the destructor's order keeps. saveScreenshots needs InitInstance to have
 * run first and works on the built window, opening each listed screen as a dialog and grabbing it.
 */
#include "Prollen.h"

#include <QApplication>
#include <QDir>

#include "AboutDlg.h"
#include "MainFrm.h"
#include "ProllenView.h"
#include "common/platform/Clock.h"
#include "common/platform/SettingsStore.h"
#include "common/screen/PassProgress.h"
#include "common/screen_qt/DesktopLook.h"
#include "common/screen_qt/GuiHost.h"
#include "common/screen_qt/ProgressPane.h"
#include "common/screen_qt/ScreenDialog.h"
#include "common/screen_qt/ScreenPictures.h"
#include "common/screen_qt/StartTrace.h"
#include "common/screen_qt/TrafficHistory.h"
#include "prollen/app/screens/ProllenCatalog.h"
#include "prollen/app/screens/ProllenLink.h"
#include "prollen/app/screens/Startup.h"
#include "prollen/link/ProllenComm.h"

namespace prollen {

namespace {

// File names of the screen pictures, by menu caption.
const std::pair<const char*, const char*> kShotNames[] = {
    {"从站设置", "slave-setup"},     {"端口设置", "port-settings"},   {"选项设置", "options"},
    {"更改通讯速率", "rate-change"}, {"修改密码", "password-change"},
    {"读电量", "energy"},             {"读最大需量", "demand"},        {"读取发生时间", "demand-time"},
    {"读写变量表", "variable-table"}, {"读自定义数据", "user-defined-data"},
    {"读负荷记录数据", "load-record"}, {"负荷数据（西宁表一）", "xining-load-one"},
    {"负荷数据（西宁表二）", "xining-load-two"},
    {"负荷数据（配变表）", "transformer-load"},
    {"单相表", "single-phase"},       {"任意命令", "free-command"},
    {"读写参量表", "parameter-tables"},
};

}  // namespace

CProllenApp::CProllenApp(const AppOptions& options) : m_options(options) {}

// The global progress listener holds a raw host pointer, so it is cleared before anything else
// goes; the frame then goes before the catalog it refers to, and the catalog before the link whose
// comm it was built on.
CProllenApp::~CProllenApp() {
    screen::setProgressListener({});
    m_frame.reset();
    m_catalog.reset();
    m_link.reset();
}

void CProllenApp::InitInstance(bool show, bool startUp) {
    // No display name: the toolkit would add it to every window title.
    QApplication::setApplicationName(QStringLiteral("Prollen"));
    QApplication::setWindowIcon(screenqt::appIcon(screenqt::AppIcon::Prollen));
    screenqt::installQtChinese();
    screenqt::startMark("icon and translations");

    // With no file given the user's store is used; if loading a named file gives no store, an
    // in-memory store stands in so every later dereference of m_settings stays valid.
    if (m_options.settingsFile.isEmpty())
        m_settings = std::make_unique<platform::QtSettingsStore>(kProgram);
    else
        m_settings = platform::QtSettingsStore::fromFile(m_options.settingsFile);
    if (!m_settings) m_settings = std::make_unique<platform::MemorySettingsStore>();
    m_clock = std::make_unique<platform::SystemClock>();
    m_host = std::make_unique<screenqt::GuiHost>();
    m_link = std::make_unique<ProllenLink>(
        m_options.demo ? ProllenLink::Line::SimulatedMeter : ProllenLink::Line::System, *m_settings,
        *m_host, *m_clock);
    screenqt::startMark("settings and link");
    // The catalog needs the link's comm, and followPersonas needs the catalog, so these three
    // steps keep this order.
    m_catalog = std::make_unique<ProllenCatalog>(m_link->comm());
    screenqt::startMark("catalog");
    m_link->followPersonas(*m_catalog);
    m_frame = std::make_unique<CMainFrame>(*m_catalog, *m_host);

    screenqt::startMark("main window built");
    // The sinks below capture this raw pointer; they stay valid only while m_frame lives.
    CMainFrame* frame = m_frame.get();
    screenqt::markWhenShown(*frame);
    m_host->setStatusSink(
        [frame](const QString& text, int pane) { frame->setStatusText(text, pane); });
    // Each frame is drawn on the view at once and also kept, timestamped, in the history for the
    // traffic window.
    m_host->setTrafficSink([frame](bool received, const platform::Bytes& bytes) {
        frame->view()->ShowTraffic(received, bytes);
        frame->history().add(QDateTime::currentDateTime(), received, bytes);
    });
    m_host->setTrafficCutSink([frame](const platform::Bytes& written, std::size_t frameSize) {
        frame->history().addCut(QDateTime::currentDateTime(), written, frameSize);
    });
    m_host->setProgressSink(
        [frame](int done, int total) { frame->progressPane()->showProgress(done, total); });
    screenqt::GuiHost* host = m_host.get();
    screen::setProgressListener([host](int done, int total) { host->progress(done, total); });
    // On the simulated meter the title and a status pane say so, as in Quarvel.
    if (m_link->simulated()) frame->markDemo();
    // The traffic history notes the port's name at each opening (from any thread).
    m_link->setPortOpenedListener([frame](const QString& name) {
        // The time is taken on the calling thread, so the note carries the moment of opening
        // rather than of delivery; the queued call moves the history write onto the frame's
        // thread.
        const QDateTime now = QDateTime::currentDateTime();
        QMetaObject::invokeMethod(
            frame,
            [frame, now, name] { frame->history().addNote(now, QStringLiteral("打开 ") + name); },
            Qt::QueuedConnection);
    });
    // The size it comes back to from maximised: the last one, or a sensible first one.
    screenqt::restoreWindowGeometry(*frame, *m_settings, QSize(1000, 700));
    platform::SettingsStore* settings = m_settings.get();
    // The geometry is saved when the application is about to quit, while the frame still exists.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, frame,
                     [frame, settings] { screenqt::saveWindowGeometry(*frame, *settings); });
    if (show) frame->showMaximized();
    screenqt::startMark("shown");
    // Three paths: shown with start-up, the start-up waits for the first paint; start-up without
    // showing runs it at once; no start-up, as for screenshots, writes the first-start keys, puts
    // the maker name in pane 1 and reopens the port without the start-up's message box.
    if (startUp && show) {
        // The port is opened, and its message shown, once the main window is on screen.
        CProllenComm* comm = &m_link->comm();
        screenqt::afterFirstPaint(*frame, [comm] {
            RunStartup(*comm);
            screenqt::startMark("port opened");
        });
    } else if (startUp) {
        RunStartup(m_link->comm());
    } else {
        WriteFirstStartKeys(m_link->comm());
        m_host->showStatus(kMakerName, 1);
        m_link->comm().ClosePort();
        m_link->comm().OpenPort();
    }
}

// Output names follow "prollen-<name>.png"; a failure to create the folder or write any picture
// stops at once, sets error when given, and returns false.
bool CProllenApp::saveScreenshots(const QString& folder, QString* error) {
    if (!QDir().mkpath(folder)) {
        if (error) *error = QStringLiteral("cannot create %1").arg(folder);
        return false;
    }
    const QDir dir(folder);
    CMainFrame& frame = *m_frame;
    // A fixed normal-size window makes the pictures the same from run to run.
    frame.showNormal();
    frame.resize(1000, 640);
    // A little traffic on the window: a read of the total energy and a clock broadcast.
    Bytes out;
    m_link->comm().ReadData(0x9010, 4, out);
    m_link->comm().BroadcastTime();
    // Processing events lets the traffic be painted before the window is grabbed.
    QApplication::processEvents();
    auto save = [&](QWidget& widget, const QString& name) {
        const QString path = dir.filePath(QStringLiteral("prollen-%1.png").arg(name));
        if (widget.grab().save(path)) return true;
        if (error) *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    };
    if (!save(frame, QStringLiteral("main-window"))) return false;
    // Captions are taken in the order of kShotNames; a caption with no available catalog entry, or
    // whose open gives no screen, yields no picture and no error.
    for (const auto& [caption, name] : kShotNames) {
        for (const screen::ScreenEntry& entry : m_catalog->entries()) {
            if (entry.caption != QString::fromUtf8(caption) || !entry.available()) continue;
            // entryOpening is called before each open, as for screens opened from the menu.
            m_catalog->entryOpening(entry);
            screen::Screen* shown = entry.open();
            if (!shown) continue;
            screenqt::ScreenDialog dialog(*shown, *m_host, &frame);
            dialog.prepare();
            dialog.show();
            QApplication::processEvents();
            // The screen and every child window its buttons open.
            const QString path =
                dir.filePath(QStringLiteral("prollen-%1.png").arg(QString::fromLatin1(name)));
            // saveDialogPictures gives the paths it wrote; an empty list counts as failure.
            const bool saved = !screenqt::saveDialogPictures(dialog, path).isEmpty();
            dialog.hide();
            if (!saved) {
                if (error) *error = QStringLiteral("cannot write %1").arg(path);
                return false;
            }
        }
    }
    // The About box comes last, and its save decides the result.
    CAboutDlg about(&frame);
    about.show();
    QApplication::processEvents();
    return save(about, QStringLiteral("about"));
}

}  // namespace prollen
