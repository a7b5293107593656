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
