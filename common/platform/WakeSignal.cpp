/*
 * Provides the wake flag, backed on Linux by an eventfd. raise() sets the atomic flag and writes
 * to the descriptor so that a poll on it wakes. clear() resets the flag and reads the counter
 * empty. On other systems only the flag exists.
 */
#include "WakeSignal.h"

#ifdef __linux__
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#endif

namespace platform {

// raise() does only an atomic store and a write, so the flag must be lock-free to be set from a
// signal handler.
static_assert(std::atomic<bool>::is_always_lock_free, "raised from signal handlers");

#ifdef __linux__
WakeSignal::WakeSignal() : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WakeSignal::~WakeSignal() {
    if (m_fd >= 0) ::close(m_fd);
}

void WakeSignal::raise() {
    m_raised.store(true, std::memory_order_release);
    if (m_fd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_fd, &one, sizeof one);
    }
}

void WakeSignal::drain() const {
    if (m_fd < 0) return;
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(m_fd, &count, sizeof count);
}
#else
WakeSignal::WakeSignal() = default;
WakeSignal::~WakeSignal() = default;

void WakeSignal::raise() {
    m_raised.store(true, std::memory_order_release);
}

void WakeSignal::drain() const {}
#endif

void WakeSignal::clear() {
    m_raised.store(false, std::memory_order_release);
    drain();
}

}  // namespace platform
