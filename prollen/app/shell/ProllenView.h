#pragma once

#include <QImage>
#include <QWidget>

#include "common/platform/Bytes.h"
#include "prollen/link/TrafficLayout.h"

namespace prollen {

// The main window's client area: every frame sent or received is drawn at once
// as traffic lines (red "发:", blue "收:") into a screen-sized canvas that the
// widget keeps, so a repaint shows the lines again.
class CProllenView : public QWidget {
    Q_OBJECT
public:
    explicit CProllenView(QWidget* parent = nullptr);

    void ShowTraffic(bool received, const platform::Bytes& bytes);
    const QImage& canvas() const { return m_canvas; }
    TrafficMetrics metrics() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void ensureCanvas();

    TrafficLayout m_layout;
    QImage m_canvas;
};

}  // namespace prollen
