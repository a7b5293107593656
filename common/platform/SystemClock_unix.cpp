#include <poll.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "Clock.h"

namespace platform {

// tickMs() counts on steady_clock, which is CLOCK_MONOTONIC here, so a tick is a
// point on that clock and the sleep can end at it exactly.
void SystemClock::sleepUntilMs(std::int64_t tick) {
    timespec until{};
    until.tv_sec = static_cast<time_t>(tick / 1000);
    until.tv_nsec = static_cast<long>(tick % 1000) * 1000000L;
    while (tickMs() < tick) {
        const int result = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
        if (result != 0 && result != EINTR) {
            sleepMs(tick - tickMs());
            return;
        }
    }
}

// ppoll on the signal's descriptor with the time left to the tick (to the nanosecond
// on the monotonic clock), so the whole wait is one sleep and a raise ends it.
bool SystemClock::sleepUntilMs(std::int64_t tick, const WakeSignal& wake) {
    const int fd = wake.fd();
    if (fd < 0) return Clock::sleepUntilMs(tick, wake);
    const std::int64_t until = tick * 1000000;
    for (;;) {
        if (wake.raised()) return false;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const std::int64_t left =
            until - (static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec);
        if (left <= 0) return true;
        const timespec timeout{static_cast<time_t>(left / 1000000000),
                               static_cast<long>(left % 1000000000)};
        pollfd waiting{fd, POLLIN, 0};
        const int result = ppoll(&waiting, 1, &timeout, nullptr);
        if (result < 0 && errno != EINTR) return Clock::sleepUntilMs(tick, wake);
        // Readable but not raised: a raise that a clear() has since forgotten.
        if (result > 0 && !wake.raised()) wake.drain();
    }
}

bool SystemClock::setSystemUtc(const QDateTime& utc) {
    if (!utc.isValid()) {
        m_lastError = QStringLiteral("invalid time");
        return false;
    }
    const qint64 ms = utc.toMSecsSinceEpoch();
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(ms / 1000);
    ts.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    if (clock_settime(CLOCK_REALTIME, &ts) != 0) {
        // Lacking the right is the usual refusal: say what is missing and how to grant it.
        m_lastError = errno == EPERM
                          ? QStringLiteral("没有设置系统时钟的权限：需要 CAP_SYS_TIME 权限"
                                           "（以 root 运行，或用 setcap cap_sys_time+ep 授予本程序）")
                          : QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    m_lastError.clear();
    return true;
}

}  // namespace platform
