#include "QuarvelView.h"

#include <QPaintEvent>
#include <QPainter>

#include "QuarvelDoc.h"
#include "QuarvelScreens.h"
#include "TrafficPainter.h"
#include "common/screen_qt/ScreenDialog.h"
#include "quarvel/link/Communication.h"

namespace quarvel {

CQuarvelView::CQuarvelView(CQuarvelDoc& doc, screenqt::StoppableHost& host, QWidget* parent)
    : QWidget(parent), m_doc(doc), m_host(host), m_screens(std::make_unique<QuarvelScreens>()) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setFont(trafficFont());
    // The port is opened once the screens exist; a failure is retried by the first send.
    g_comm->OpenPort();
}

CQuarvelView::~CQuarvelView() = default;

void CQuarvelView::ensureCanvas() {
    if (m_canvas.size() == size() && !m_canvas.isNull()) return;
    QImage canvas(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    canvas.fill(Qt::white);
    m_canvas = canvas;
}

TrafficArea CQuarvelView::area() const {
    return trafficArea(font(), m_canvas.isNull() ? nullptr : &m_canvas, size());
}

void CQuarvelView::syncCanvas() {
    if (!m_relayout) return;
    m_relayout = false;
    relayout();
}

const QImage& CQuarvelView::canvas() {
    syncCanvas();
    return m_canvas;
}

void CQuarvelView::DrawTrafficLine(bool received, const QString& text) {
    syncCanvas();
    ensureCanvas();
    const TrafficArea where = area();
    const LiveLine line = layoutLiveLine(m_livePosition, where, received, text);
    {
        QPainter painter(&m_canvas);
        painter.setFont(font());
        paintTraffic(painter, where, line.ops);
    }
    m_livePosition = line.nextPosition;
    // Bounded: more lines than any window shows are never needed.
    constexpr qsizetype kKeptLiveLines = 2000;
    m_liveLines << trafficLogLine(received, text);
    if (m_liveLines.size() > kKeptLiveLines)
        m_liveLines.remove(0, m_liveLines.size() - kKeptLiveLines);
    if (isVisible()) repaint();
}

void CQuarvelView::repaintFromDocument() {
    m_relayout = false;
    relayout();
    update();
}

void CQuarvelView::relayout() {
    ensureCanvas();
    const TrafficArea where = area();
    const Repaint layout = layoutRepaint(m_doc.lines(), where);
    // Only a window on the screen trims the document: before it is shown (a file
    // opened at start) its size is not the one the user will see.
    if (isVisible() && layout.kept.size() != m_doc.lines().size()) m_doc.setLines(layout.kept);
    m_canvas.fill(Qt::white);
    {
        QPainter painter(&m_canvas);
        painter.setFont(font());
        paintTraffic(painter, where, layout.ops);
    }
}

void CQuarvelView::paintEvent(QPaintEvent* event) {
    syncCanvas();
    ensureCanvas();
    QPainter painter(this);
    painter.drawImage(event->rect(), m_canvas, event->rect());
}

void CQuarvelView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Laid out again from the document at the next paint or line: a window being
    // shown passes through several sizes, and only the one it is painted at counts.
    m_relayout = true;
}

void CQuarvelView::openScreen(const screen::ScreenEntry& entry) {
    if (!entry.available()) return;
    m_screens->entryOpening(entry);
    screen::Screen* shown = entry.open();
    if (!shown) return;
    if (m_screenOpened) m_screenOpened(*shown);
    m_liveLines.clear();
    {
        screenqt::ScreenDialog dialog(*shown, m_host, window());
        dialog.run();
    }
    if (entry.closed) entry.closed(shown);
    // The settings command leaves the display as it is.
    if (entry.caption == kSettingsCaption) return;
    // The link's log starts again after 101 lines; what the view showed before and
    // the lines since are then still the newest traffic, and the repaint keeps what fits.
    const QStringList log = g_comm->TrafficLog();
    const QStringList shownSince = m_doc.lines() + m_liveLines;
    const bool logRestarted = !m_liveLines.isEmpty() && log.size() < shownSince.size() &&
                              shownSince.mid(shownSince.size() - log.size()) == log;
    m_doc.setLines(logRestarted ? shownSince : log);
    m_liveLines.clear();
    repaintFromDocument();
}

}  // namespace quarvel
