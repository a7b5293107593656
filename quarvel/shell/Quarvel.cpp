/*
 * Builds the application object by object and wires the GUI host's callbacks into the main window.
 * InitInstance creates the settings store, clock, host, link, document and window in that order,
 * then routes status, progress and traffic into the window and the traffic history. With the
 * simulated meter, the screen catalog's beforeOpen hook is wrapped so the address pane follows
 * persona changes, and screens opening with the all-zero address get the meter's. The destructor
 * clears the global progress listener, then resets the frame, document and link. saveScreenshots
 * and showSampleTraffic drive the built window to write pictures.
 */
#include "Quarvel.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include "MainFrm.h"
#include "QuarvelDoc.h"
#include "QuarvelLink.h"
#include "QuarvelScreens.h"
#include "QuarvelView.h"
#include "TrafficLayout.h"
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
#include "quarvel/link/CommandCycle.h"
#include "quarvel/link/Communication.h"
#include "sim/MeterSim.h"

namespace quarvel {

using screen::stripAccessKey;

namespace {
// Size used when no saved geometry exists.
constexpr QSize kFirstSize(1000, 700);
const QString kAddressCaption = QStringLiteral("表地址");
const QString kZeroAddress = QStringLiteral("000000000000");
}  // namespace

CQuarvelApp::CQuarvelApp(const AppOptions& options) : m_options(options) {}

CQuarvelApp::~CQuarvelApp() {
    // The listener holds a raw pointer to the host, so it is cleared first.
    screen::setProgressListener({});
    // The frame holds a reference to the document, so it is destroyed before it.
    m_frame.reset();
    m_doc.reset();
    m_link.reset();
}

QString CQuarvelApp::windowTitle(bool simulated) {
    const QString title = QStringLiteral("Quarvel通信测试软件");
    // Adds a suffix only for the simulated meter.
    return simulated ? title + QStringLiteral("（模拟电表）") : title;
}

void CQuarvelApp::InitInstance(bool show) {
    // No display name: the toolkit would add it to every window title.
    QApplication::setApplicationName(QStringLiteral("Quarvel"));
    QApplication::setWindowIcon(screenqt::appIcon(screenqt::AppIcon::Quarvel));
    screenqt::installQtChinese();
    screenqt::startMark("icon and translations");

    // An explicit settings file replaces the store named Quarvel.
    if (m_options.settingsFile.isEmpty())
        m_settings = std::make_unique<platform::QtSettingsStore>(QStringLiteral("Quarvel"));
    else
        m_settings = platform::QtSettingsStore::fromFile(m_options.settingsFile);
    m_clock = std::make_unique<platform::SystemClock>();
    m_host = std::make_unique<screenqt::GuiHost>();
    m_link = std::make_unique<QuarvelLink>(
        m_options.demo ? QuarvelLink::Line::SimulatedMeter : QuarvelLink::Line::System, *m_settings,
        *m_host, *m_clock, true);
    screenqt::startMark("settings and link");
    m_doc = std::make_unique<CQuarvelDoc>();
    m_frame = std::make_unique<CMainFrame>(*m_doc, *m_host, *m_settings);

    screenqt::startMark("main window built");
    CMainFrame* frame = m_frame.get();
    screenqt::markWhenShown(*frame);
    m_link->followPersonas(frame->view()->screens());
    if (m_link->simulated()) {
        // A screen of another suite makes the meter another persona with that persona's
        // address: the chosen address is given again, and the pane shows the one in force.
        screen::ScreenCatalog& catalog = frame->view()->screens();
        // The hook already set is copied and called inside the new one; the pane is refreshed only
        // when the persona changed.
        auto followPersona = catalog.beforeOpen;
        catalog.beforeOpen = [this, followPersona](const screen::ScreenEntry& entry) {
            const QString before = m_link->meter()->persona();
            if (followPersona) followPersona(entry);
            if (m_link->meter()->persona() != before) showDemoAddress();
        };
        showDemoAddress();
        // A screen that opens with the all-zero address the simulated meter does not
        // answer gets the meter's address, so the first read is answered.
        frame->view()->setScreenOpened([this](screen::Screen& shown) {
            const sim::MeterSim* meter = m_link->meter();
            if (!meter) return;
            for (const screen::Control& control : shown.controls())
                if (control.kind == screen::ControlKind::Text && control.text &&
                    control.caption == kAddressCaption && *control.text == kZeroAddress &&
                    meter->address() != kZeroAddress)
                    *control.text = meter->address();
        });
    }
    // The sinks keep a raw frame pointer; the frame lives in m_frame until the destructor.
    m_host->setStatusSink(
        [frame](const QString& text, int pane) { frame->setStatusText(text, pane); });
    m_host->setProgressSink(
        [frame](int done, int total) { frame->progressPane()->showProgress(done, total); });
    screenqt::GuiHost* host = m_host.get();
    screen::setProgressListener([host](int done, int total) { host->progress(done, total); });
    // Each frame is drawn in the view and added to the history with the current time.
    m_host->setTrafficSink([frame](bool received, const platform::Bytes& bytes) {
        frame->view()->DrawTrafficLine(received, trafficDisplayText(received, bytes));
        frame->history().add(QDateTime::currentDateTime(), received, bytes);
    });
    // The line shows the bytes written followed by cutText's note of written against full frame
    // size.
    m_host->setTrafficCutSink([frame](const platform::Bytes& written, std::size_t frameSize) {
        frame->view()->DrawTrafficLine(
            false, trafficDisplayText(false, written) + QStringLiteral("  ") +
                       screenqt::TrafficHistory::cutText(written.size(), frameSize));
        frame->history().addCut(QDateTime::currentDateTime(), written, frameSize);
    });
    // The traffic history notes the port's name at each opening (from any thread).
    m_link->setPortOpenedListener([frame](const QString& name) {
        // The time is taken on the caller's thread; the queued call then touches the history only
        // on the frame's thread.
        const QDateTime now = QDateTime::currentDateTime();
        QMetaObject::invokeMethod(
            frame,
            [frame, now, name] { frame->history().addNote(now, QStringLiteral("打开 ") + name); },
            Qt::QueuedConnection);
    });

    // A failed open is reported by openFile and start-up goes on.
    if (!m_options.documentPath.isEmpty()) frame->openFile(m_options.documentPath);
    // The size it comes back to from maximised: the last one, or a sensible first one.
    screenqt::restoreWindowGeometry(*frame, *m_settings, kFirstSize);
    platform::SettingsStore* settings = m_settings.get();
    // The frame is the context, so the connection goes away if the frame is destroyed first.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, frame,
                     [frame, settings] { screenqt::saveWindowGeometry(*frame, *settings); });
    screenqt::startMark("catalog followed");
    // With show false the window stays hidden.
    if (show) frame->showMaximized();
    screenqt::startMark("shown");
    frame->setWindowTitle(windowTitle(m_link->simulated()));
}

void CQuarvelApp::showDemoAddress() {
    sim::MeterSim* meter = m_link->meter();
    if (!meter) return;
    // A chosen address overrides the meter's own each time, including after a persona change.
    if (!m_options.demoAddress.isEmpty()) meter->setAddress(m_options.demoAddress);
    m_frame->setDemoAddress(meter->address());
}

void CQuarvelApp::showSampleTraffic() {
    // Two reads from the simulated meter, as a screen would send them.
    const Bytes header = BuildAddressHeader(QStringLiteral("AAAAAAAAAAAA"));
    for (const Bytes& item : {Bytes{0x10, 0xC0}, Bytes{0x10, 0x90}}) {
        // Stops at the first failed send; the replies read so far still reach the document.
        if (!g_comm->SendFrame(BuildRequest(header, 0x01, item, CycleSettings{}))) break;
        g_comm->CheckReply();
        QApplication::processEvents();
    }
    // The document is replaced by the link's traffic log so the view draws it.
    m_doc->setLines(g_comm->TrafficLog());
    m_frame->view()->repaintFromDocument();
    QApplication::processEvents();
}

bool CQuarvelApp::saveScreenshots(const QString& folder, QString* error) {
    if (!QDir().mkpath(folder)) {
        if (error) *error = QStringLiteral("cannot create %1").arg(folder);
        return false;
    }
    const QDir dir(folder);
    CMainFrame& frame = *m_frame;
    // A fixed normal size, so the pictures do not depend on the screen.
    frame.showNormal();
    frame.resize(1000, 640);
    QApplication::processEvents();
    if (m_link->simulated()) showSampleTraffic();
    if (!frame.grab().save(dir.filePath(QStringLiteral("main-window.png")))) {
        if (error) *error = QStringLiteral("cannot write into %1").arg(folder);
        return false;
    }
    int index = 0;
    for (const screen::ScreenEntry& entry : frame.view()->screens().entries()) {
        if (!entry.available()) continue;
        frame.view()->screens().entryOpening(entry);
        // A null result skips the entry without counting it.
        screen::Screen* shown = entry.open();
        if (!shown) continue;
        screenqt::ScreenDialog dialog(*shown, *m_host, &frame);
        dialog.prepare();
        dialog.show();
        QApplication::processEvents();
        // Only screens other than the settings one are numbered: with settings third, the names
        // are screen-01, screen-02, settings.png, screen-03.
        const QString name =
            entry.caption == kSettingsCaption
                ? QStringLiteral("settings.png")
                : QStringLiteral("screen-%1.png").arg(++index, 2, 10, QLatin1Char('0'));
        // The screen and every child window its buttons open.
        const QStringList written = screenqt::saveDialogPictures(dialog, dir.filePath(name));
        // An empty list means nothing was written; the pass stops at that screen.
        if (written.isEmpty()) {
            if (error) *error = QStringLiteral("cannot write into %1").arg(folder);
            return false;
        }
        for (const QString& file : written)
            QTextStream(stdout) << QFileInfo(file).fileName() << ' '
                                << stripAccessKey(entry.caption) << '\n';
        // Hidden before the next screen; the dialog itself goes at the end of each iteration.
        dialog.hide();
    }
    return true;
}

}  // namespace quarvel
