#pragma once

#include <algorithm>
#include <cstdint>

#include "Clock.h"

namespace platform {

// Waits on `clock` until `deadline`: true then, false as soon as stopped() is true. A
// wait longer than `lookMs` sleeps whole on the host's wake signal (its Stop raises
// it); without one, or for a short wait, stopped() is looked at every `lookMs`.
template <typename Stopped>
bool waitUntilUnlessStopped(Clock& clock, const WakeSignal* wake, std::int64_t deadline,
                            Stopped stopped, std::int64_t lookMs) {
    for (;;) {
        if (stopped()) return false;
        const std::int64_t now = clock.tickMs();
        if (now >= deadline) return true;
        if (wake && !wake->raised() && deadline - now > lookMs)
            clock.sleepUntilMs(deadline, *wake);
        else
            clock.sleepUntilMs(std::min(deadline, now + lookMs));
    }
}

}  // namespace platform
