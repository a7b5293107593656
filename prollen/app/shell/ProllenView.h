#pragma once

#include <QImage>
#include <QWidget>
#include <deque>
#include <utility>

#include "common/platform/Bytes.h"
#include "prollen/link/TrafficLayout.h"

namespace prollen {

// The main window's client area: every frame sent or received is drawn at once
// as traffic lines (red "发:", blue "收:") into a canvas of the view's size that
// the widget keeps. When the view changes size the newest frames that fit are laid
// out again from the top, with the same rows as when they were drawn.
class CProllenView : public QWidget {
    Q_OBJECT
public:
    explicit CProllenView(QWidget* parent = nullptr);

    void ShowTraffic(bool received, const platform::Bytes& bytes);
    const QImage& canvas() const { return m_canvas; }
    TrafficMetrics metrics() const;
    // The latest steps drawn on the canvas since it was last laid out afresh.
    const std::vector<TrafficOp>& drawn() const { return m_drawn; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ensureCanvas();
    void relayout();
    QRect paintOps(const std::vector<TrafficOp>& ops);

    TrafficLayout m_layout;
    QImage m_canvas;
    std::deque<std::pair<bool, platform::Bytes>> m_frames;
    std::vector<TrafficOp> m_drawn;
};

}  // namespace prollen
