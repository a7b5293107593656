#pragma once

#include <functional>
#include <mutex>
#include <utility>

namespace screen {

// Where a pass of several items stands, for the front end to show ("第 n / N 项"):
// item `done` of `total` is under way; total 0 when the pass is over. The front end
// sets the listener once (a window marshals it to its own thread); passes call it
// from the thread they run on.
using ProgressListener = std::function<void(int done, int total)>;

namespace detail {
struct ProgressHook {
    std::mutex mutex;
    ProgressListener listener;
};
inline ProgressHook& progressHook() {
    static ProgressHook hook;
    return hook;
}
}  // namespace detail

// Sets (or, empty, removes) the listener.
inline void setProgressListener(ProgressListener listener) {
    detail::ProgressHook& hook = detail::progressHook();
    std::lock_guard lock(hook.mutex);
    hook.listener = std::move(listener);
}

inline void reportProgress(int done, int total) {
    detail::ProgressHook& hook = detail::progressHook();
    ProgressListener listener;
    {
        std::lock_guard lock(hook.mutex);
        listener = hook.listener;
    }
    if (listener) listener(done, total);
}

// One pass's progress: item() before each item, and the end when the pass leaves
// its loop, however it ends. A pass of one item shows none.
class PassProgress {
public:
    explicit PassProgress(int total) : m_total(total) {}
    ~PassProgress() {
        if (m_shown) reportProgress(0, 0);
    }
    PassProgress(const PassProgress&) = delete;
    PassProgress& operator=(const PassProgress&) = delete;

    // Item `index` (from 0) is about to run.
    void item(int index) {
        if (m_total < 2) return;
        m_shown = true;
        reportProgress(index + 1, m_total);
    }

private:
    int m_total;
    bool m_shown = false;
};

// Runs the items among 0..count-1 that `picked` chooses, in order, with the pass's
// progress counted over those alone; stops before the next item once `stopped` says so.
template <typename Picked, typename Stopped, typename Run>
void runPickedItems(int count, const Picked& picked, const Stopped& stopped, const Run& run) {
    int total = 0;
    for (int i = 0; i < count; ++i)
        if (picked(i)) ++total;
    PassProgress progress(total);
    int done = 0;
    for (int i = 0; i < count && !stopped(); ++i) {
        if (!picked(i)) continue;
        progress.item(done++);
        run(i);
    }
}

}  // namespace screen
