#pragma once

#include <QObject>
#include <functional>

class QThread;

namespace screenqt {

class StoppableHost;

// Runs one pass (a button's handler) on a worker thread so the window keeps
// painting. The host's stop flag is cleared when a pass starts and set by
// requestStop(); the pass ends after its current request.
class PassRunner : public QObject {
    Q_OBJECT
public:
    explicit PassRunner(StoppableHost& host, QObject* parent = nullptr);
    ~PassRunner() override;

    // False when a pass is already running.
    bool start(std::function<void()> work);
    bool running() const { return m_thread != nullptr; }
    void requestStop();
    // Waits for the running pass while the UI thread keeps handling events.
    void waitForFinish();

signals:
    void finished();

private:
    void onThreadFinished();

    StoppableHost& m_host;
    QThread* m_thread = nullptr;
};

}  // namespace screenqt
