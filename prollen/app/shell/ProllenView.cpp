/*
 * Draws the traffic into an off-screen RGB32 canvas the size of the widget and keeps up to
 * kKeptFrames recent frames. ShowTraffic stores the frame, asks the shared TrafficLayout for draw
 * steps, paints them on the canvas and repaints just the changed rectangle at once. paintEvent
 * only copies the canvas. When the size changes, ensureCanvas makes a new canvas and relayout
 * replays from a fresh layout the newest frames that fit.
 */
#include "ProllenView.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

namespace prollen {

namespace {
// More frames than any window shows are never needed again.
constexpr std::size_t kKeptFrames = 400;
}  // namespace

CProllenView::CProllenView(QWidget* parent) : QWidget(parent) {
    // Every paint copies canvas pixels over the whole exposed rectangle, so the toolkit need not
    // clear the background first.
    setAutoFillBackground(false);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TrafficMetrics CProllenView::metrics() const {
    const QFontMetrics fm = fontMetrics();
    TrafficMetrics m;
    m.charStep = fm.averageCharWidth() + 1;
    m.lineStep = fm.height() + fm.leading() + 1;
    m.widthLimit = width();
    m.heightLimit = height();
    // The widest pair of hexadecimal digits, as drawn.
    int widest = 0;
    // The widest drawn pair over all sixteen digits gives a byte cell that fits any byte.
    for (const QChar digit : QStringLiteral("0123456789ABCDEF"))
        widest = std::max(widest, fm.horizontalAdvance(QString(2, digit)));
    m.byteWidth = widest;
    return m;
}

void CProllenView::ensureCanvas() {
    // At least 1×1, so a widget of zero size still gets a usable image.
    const QSize wanted = size().expandedTo(QSize(1, 1));
    if (m_canvas.size() == wanted) return;
    m_canvas = QImage(wanted, QImage::Format_RGB32);
    m_canvas.fill(Qt::white);
    relayout();
}

void CProllenView::relayout() {
    m_canvas.fill(Qt::white);
    m_drawn.clear();
    m_layout.reset();
    const TrafficMetrics m = metrics();
    // The newest frames whose rows all fit below the top row.
    int rows = TrafficLayout::rowsBelowTop(m);
    // Walks back from the newest frame and stops at the first that does not fit; with 10 rows and
    // the newest frames needing 5, 4 and 3 rows, only the newest two are replayed (10→5→1, then 3
    // > 1).
    std::size_t first = m_frames.size();
    while (first > 0) {
        const int need = TrafficLayout::rowsFor(m_frames[first - 1].second, m);
        if (need > rows) break;
        rows -= need;
        --first;
    }
    for (std::size_t i = first; i < m_frames.size(); ++i)
        paintOps(m_layout.layout(m_frames[i].first, m_frames[i].second, m));
}

QRect CProllenView::paintOps(const std::vector<TrafficOp>& ops) {
    const TrafficMetrics m = metrics();
    const QFontMetrics fm = fontMetrics();
    QPainter p(&m_canvas);
    p.setFont(font());
    QRect dirty;
    for (const TrafficOp& op : ops) {
        // A blank clears its whole row, one line step high, so no old row shows through.
        const QRect box = op.isBlank()
                              ? QRect(0, op.y, m_canvas.width(), m.lineStep)
                              : QRect(op.x, op.y, fm.horizontalAdvance(op.text), fm.height());
        p.fillRect(box, Qt::white);
        if (!op.isBlank()) {
            p.setPen(QColor::fromRgb(op.rgb));
            p.drawText(op.x, op.y + fm.ascent(), op.text);
        }
        dirty = dirty.united(box);
        m_drawn.push_back(op);
    }
    return dirty;
}

void CProllenView::ShowTraffic(bool received, const platform::Bytes& bytes) {
    m_frames.emplace_back(received, bytes);
    // Keeps the deque at most kKeptFrames long by dropping the oldest frame.
    if (m_frames.size() > kKeptFrames) m_frames.pop_front();
    ensureCanvas();
    const std::vector<TrafficOp> ops = m_layout.layout(received, bytes, metrics());
    constexpr std::size_t kKeptSteps = 20000;
    // Past 20000 steps only the newest 10000 are kept.
    if (m_drawn.size() > kKeptSteps) m_drawn.erase(m_drawn.begin(), m_drawn.end() - kKeptSteps / 2);
    const QRect dirty = paintOps(ops);
    // Drawn at once, even while a command keeps the thread busy.
    repaint(dirty.intersected(rect()));
}

void CProllenView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ensureCanvas();
}

void CProllenView::paintEvent(QPaintEvent* event) {
    ensureCanvas();
    QPainter p(this);
    p.drawImage(event->rect().topLeft(), m_canvas, event->rect());
}

}  // namespace prollen
