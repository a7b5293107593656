#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>

#include "TrafficLayout.h"
#include "common/screen/Screen.h"

namespace screenqt {
class StoppableHost;
}

namespace quarvel {

class CQuarvelDoc;
class QuarvelScreens;

// The traffic display and the owner of the persistent screens. Live lines are
// drawn at once into a canvas the widget keeps; a repaint replaces them with
// the document's copy.
class CQuarvelView : public QWidget {
    Q_OBJECT
public:
    CQuarvelView(CQuarvelDoc& doc, screenqt::StoppableHost& host, QWidget* parent = nullptr);
    ~CQuarvelView() override;

    QuarvelScreens& screens() { return *m_screens; }

    // Draws one traffic line at the live position, at once.
    void DrawTrafficLine(bool received, const QString& text);
    // Trims the document to the visible lines and draws them from the top.
    void repaintFromDocument();
    int livePosition() const { return m_livePosition; }
    // The size and font measures the layout uses for this view.
    TrafficArea area() const;
    // The canvas at the widget's present size.
    const QImage& canvas();

    // A menu command that opens a screen: hands over the Anhui texts, shows the
    // screen modally, and after it closed copies the link's log into the document.
    void openScreen(const screen::ScreenEntry& entry);
    // Called with each screen after it was made or handed its values and before it
    // shows (the simulated meter's address for a screen still on its default).
    void setScreenOpened(std::function<void(screen::Screen&)> hook) {
        m_screenOpened = std::move(hook);
    }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ensureCanvas();
    void syncCanvas();
    void relayout();

    CQuarvelDoc& m_doc;
    screenqt::StoppableHost& m_host;
    std::unique_ptr<QuarvelScreens> m_screens;
    QImage m_canvas;
    int m_livePosition = 0;
    // The lines drawn live since the document last took the link's log, in the
    // log's form: when the log has emptied itself meanwhile, the lines before are kept.
    QStringList m_liveLines;
    std::function<void(screen::Screen&)> m_screenOpened;
    bool m_relayout = true;
};

}  // namespace quarvel
