#include "ProllenView.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

namespace prollen {

CProllenView::CProllenView(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(false);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TrafficMetrics CProllenView::metrics() const {
    const QFontMetrics fm = fontMetrics();
    QSize screenSize(1024, 768);
    if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
        screenSize = s->size();
    TrafficMetrics m;
    m.charStep = fm.averageCharWidth() + 1;
    m.lineStep = fm.height() + fm.leading() + 1;
    m.widthLimit = screenSize.width() - 20;
    m.heightLimit = screenSize.height();
    return m;
}

void CProllenView::ensureCanvas() {
    const TrafficMetrics m = metrics();
    const QSize wanted(m.widthLimit + 20, m.heightLimit);
    if (m_canvas.size() == wanted) return;
    QImage fresh(wanted, QImage::Format_RGB32);
    fresh.fill(Qt::white);
    if (!m_canvas.isNull()) {
        QPainter p(&fresh);
        p.drawImage(0, 0, m_canvas);
    }
    m_canvas = fresh;
}

void CProllenView::ShowTraffic(bool received, const platform::Bytes& bytes) {
    ensureCanvas();
    const TrafficMetrics m = metrics();
    const QFontMetrics fm = fontMetrics();
    QPainter p(&m_canvas);
    p.setFont(font());
    QRect dirty;
    for (const TrafficOp& op : m_layout.layout(received, bytes, m)) {
        const QRect box(op.x, op.y, fm.horizontalAdvance(op.text), fm.height());
        p.fillRect(box, Qt::white);
        p.setPen(QColor::fromRgb(op.rgb));
        p.drawText(op.x, op.y + fm.ascent(), op.text);
        dirty = dirty.united(box);
    }
    p.end();
    // Drawn at once, even while a command keeps the thread busy.
    repaint(dirty.intersected(rect()));
}

void CProllenView::paintEvent(QPaintEvent* event) {
    ensureCanvas();
    QPainter p(this);
    p.fillRect(event->rect(), Qt::white);
    p.drawImage(event->rect().topLeft(), m_canvas, event->rect());
}

}  // namespace prollen
