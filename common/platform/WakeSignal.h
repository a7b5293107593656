#pragma once

#include <atomic>

namespace platform {

// A stop that a sleeping pass can be woken by: raise() from another thread, or from a
// signal handler, ends a Clock::sleepUntilMs(tick, wake) at once, so a long wait is
// one sleep instead of a wake-up every few tens of milliseconds to look for a Stop.
class WakeSignal {
public:
    WakeSignal();
    ~WakeSignal();
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    // Async-signal-safe: an atomic store and one write().
    void raise();
    // Forgets a raise (a new pass begins).
    void clear();
    bool raised() const { return m_raised.load(std::memory_order_acquire); }
    // Readable while raised; -1 where the system gives none (sleeps then look every 50 ms).
    int fd() const { return m_fd; }
    // Empties the descriptor of a raise that clear() has already forgotten.
    void drain() const;

private:
    std::atomic<bool> m_raised{false};
    int m_fd = -1;
};

}  // namespace platform
