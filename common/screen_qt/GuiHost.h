#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <functional>

#include "StoppableHost.h"

namespace screenqt {

// The user host of a windowed program. Calls may come from the thread that runs
// a pass: message boxes and confirmations wait for the user on the UI thread,
// status texts and traffic lines are queued to it in order.
class GuiHost : public QObject, public StoppableHost {
    Q_OBJECT
public:
    using StatusSink = std::function<void(const QString& text, int pane)>;
    using TrafficSink = std::function<void(bool received, const platform::Bytes& bytes)>;
    using TrafficCutSink =
        std::function<void(const platform::Bytes& written, std::size_t frameSize)>;
    using ProgressSink = std::function<void(int done, int total)>;

    explicit GuiHost(QObject* parent = nullptr);

    // Where status texts and traffic lines go; both run on the UI thread.
    void setStatusSink(StatusSink sink) { m_statusSink = std::move(sink); }
    void setTrafficSink(TrafficSink sink) { m_trafficSink = std::move(sink); }
    void setTrafficCutSink(TrafficCutSink sink) { m_trafficCutSink = std::move(sink); }
    // Where a pass's "第 n / N 项" goes (the main window's status bar); UI thread.
    void setProgressSink(ProgressSink sink) { m_progressSink = std::move(sink); }

    void showStatus(const QString& text, int pane = 0) override;
    void message(const QString& text, const QString& caption = {},
                 platform::MessageIcon icon = platform::MessageIcon::Information) override;
    bool confirm(const QString& text, const QString& caption = {},
                 platform::MessageIcon icon = platform::MessageIcon::Question) override;
    void traffic(bool received, const platform::Bytes& bytes) override;
    void trafficCut(const platform::Bytes& written, std::size_t frameSize) override;
    void trace(const QString& text) override;
    // Where a pass stands (the screen framework's progress listener), marshalled
    // to the UI thread like the status texts.
    void progress(int done, int total);

protected:
    // The boxes themselves, on the UI thread; tests replace them.
    virtual void showMessageBox(const QString& text, const QString& caption,
                                platform::MessageIcon icon);
    virtual bool askOkCancel(const QString& text, const QString& caption,
                             platform::MessageIcon icon);
    static QMessageBox::Icon boxIcon(platform::MessageIcon icon);

private:
    bool onOwnThread() const;
    QString boxCaption(const QString& caption) const;

    StatusSink m_statusSink;
    TrafficSink m_trafficSink;
    TrafficCutSink m_trafficCutSink;
    ProgressSink m_progressSink;
};

}  // namespace screenqt
