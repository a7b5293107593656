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
    const LiveLine line = layoutLiveLine(m_livePosition, width(), height(), received, text);
    {
        QPainter painter(&m_canvas);
        painter.setFont(font());
        paintTraffic(painter, line.ops);
    }
    m_livePosition = line.nextPosition;
    if (isVisible()) repaint();
}

void CQuarvelView::repaintFromDocument() {
    m_relayout = false;
    relayout();
    update();
}

void CQuarvelView::relayout() {
    ensureCanvas();
    const Repaint layout = layoutRepaint(m_doc.lines(), width(), height());
    if (layout.kept.size() != m_doc.lines().size()) m_doc.setLines(layout.kept);
    m_canvas.fill(Qt::white);
    {
        QPainter painter(&m_canvas);
        painter.setFont(font());
        paintTraffic(painter, layout.ops);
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
    {
        screenqt::ScreenDialog dialog(*shown, m_host, window());
        dialog.run();
    }
    if (entry.closed) entry.closed(shown);
    // The settings command leaves the display as it is.
    if (entry.caption == kSettingsCaption) return;
    m_doc.setLines(g_comm->TrafficLog());
    repaintFromDocument();
}

}  // namespace quarvel
