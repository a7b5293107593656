/*
 * Prints start-time marks against one process-wide timer that exists only when QP_START_TRACE is
 * set. Windows get self-deleting FirstPaint watchers: markWhenShown prints a mark at the first
 * paint, and afterFirstPaint runs deferred work just after it. Each watcher is a child of its
 * window, so it is destroyed with the window if it never finishes.
 */
#include "StartTrace.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace screenqt {

namespace {

QElapsedTimer* traceTimer() {
    // The lambda runs once, as a function-local static initialiser, so getenv is read only at the
    // first call and the timer starts then; a variable set later is never seen.
    static QElapsedTimer* timer = [] {
        if (!std::getenv("QP_START_TRACE")) return static_cast<QElapsedTimer*>(nullptr);
        static QElapsedTimer started;
        started.start();
        return &started;
    }();
    return timer;
}

constexpr int kPaintFallbackMs = 500;

// Watches one window for its first paint, runs its work once, then goes.
class FirstPaint : public QObject {
public:
    FirstPaint(QWidget& window, std::function<void()> atPaint, std::function<void()> after)
        : QObject(&window), m_atPaint(std::move(atPaint)), m_after(std::move(after)) {
        window.installEventFilter(this);
        // Only a watcher with after-work gets the 500 ms fallback; markWhenShown's watcher waits
        // for a paint for as long as it takes.
        if (m_after) QTimer::singleShot(kPaintFallbackMs, this, [this] { finish(); });
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            if (m_atPaint) m_atPaint();
            // After the paint has been delivered, from the event loop.
            QTimer::singleShot(0, this, [this] { finish(); });
        }
        // Returning false lets the paint go on to the window unchanged.
        return false;
    }

private:
    void finish() {
        // Both the zero-delay timer after the paint and the fallback timer can call finish; m_done
        // makes the second call do nothing.
        if (m_done) return;
        m_done = true;
        parent()->removeEventFilter(this);
        if (m_after) m_after();
        deleteLater();
    }

    std::function<void()> m_atPaint;
    std::function<void()> m_after;
    bool m_painted = false;
    bool m_done = false;
};

}  // namespace

void startMark(const char* what) {
    if (QElapsedTimer* timer = traceTimer()) {
        std::fprintf(stderr, "start %.1f %s\n", timer->nsecsElapsed() / 1e6, what);
        std::fflush(stderr);
    }
}

void markWhenShown(QWidget& window) {
    if (!traceTimer()) return;
    new FirstPaint(
        window,
        [] {
            startMark("window shown");
            std::fputs("window shown\n", stdout);
            std::fflush(stdout);
        },
        {});
}

void afterFirstPaint(QWidget& window, std::function<void()> then) {
    new FirstPaint(window, {}, std::move(then));
}

}  // namespace screenqt
