#include "PassRunner.h"

#include <QEventLoop>
#include <QThread>

#include "StoppableHost.h"

namespace screenqt {

PassRunner::PassRunner(StoppableHost& host, QObject* parent) : QObject(parent), m_host(host) {}

PassRunner::~PassRunner() {
    if (running()) {
        requestStop();
        waitForFinish();
    }
}

bool PassRunner::start(std::function<void()> work) {
    if (running()) return false;
    m_host.setStopRequested(false);
    m_thread = QThread::create(std::move(work));
    connect(m_thread, &QThread::finished, this, &PassRunner::onThreadFinished,
            Qt::QueuedConnection);
    m_thread->start();
    return true;
}

void PassRunner::requestStop() {
    if (running()) m_host.setStopRequested(true);
}

void PassRunner::waitForFinish() {
    if (!running()) return;
    // The pass may be waiting for the UI thread (a message box, a field refresh),
    // so keep handling events instead of blocking on the thread.
    QEventLoop loop;
    connect(this, &PassRunner::finished, &loop, &QEventLoop::quit);
    if (running()) loop.exec();
}

void PassRunner::onThreadFinished() {
    QThread* thread = m_thread;
    m_thread = nullptr;
    thread->wait();
    delete thread;
    emit finished();
}

}  // namespace screenqt
