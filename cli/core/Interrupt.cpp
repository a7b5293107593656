/*
 * Holds the process-wide stop request that SIGINT and SIGTERM raise. The handler raises g_wake and
 * sets g_interrupted; a signal that arrives while the flag is already set ends the process with
 * 130. interruptRequested and clearInterrupt read and reset this same state.
 */
#include "Interrupt.h"

#include <atomic>
#include <csignal>
#include <cstdlib>

#include "common/platform/WakeSignal.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace cli {

namespace {

std::atomic<bool> g_interrupted{false};
platform::WakeSignal g_wake;
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set from a signal handler");

#ifndef _WIN32
// The handlers that were in place before installation; removeInterruptHandlers puts them back.
struct sigaction g_previousInt;
struct sigaction g_previousTerm;
bool g_installed = false;
#endif

}  // namespace

void onInterruptSignal(int) {
    // The wake is raised on every signal, before the flag is tested.
    g_wake.raise();
    if (g_interrupted.exchange(true)) {
#ifndef _WIN32
        _exit(130);
#else
        std::_Exit(130);
#endif
    }
}

bool interruptRequested() {
    return g_interrupted.load();
}

void clearInterrupt() {
    g_interrupted.store(false);
    g_wake.clear();
}

const platform::WakeSignal& interruptWake() {
    return g_wake;
}

#ifndef _WIN32
void installInterruptHandlers() {
    // Without this guard, a second install would overwrite the saved earlier handlers with this
    // one.
    if (g_installed) return;
    struct sigaction action {};
    action.sa_handler = onInterruptSignal;
    sigemptyset(&action.sa_mask);
    // Waits that a signal interrupts are resumed; the passes poll the flag instead.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &g_previousInt);
    sigaction(SIGTERM, &action, &g_previousTerm);
    g_installed = true;
}

void removeInterruptHandlers() {
    if (!g_installed) return;
    sigaction(SIGINT, &g_previousInt, nullptr);
    sigaction(SIGTERM, &g_previousTerm, nullptr);
    g_installed = false;
}
#else
void installInterruptHandlers() {
    std::signal(SIGINT, onInterruptSignal);
    std::signal(SIGTERM, onInterruptSignal);
}
void removeInterruptHandlers() {
    // This path saves no earlier handler, so removal restores the default one.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}
#endif

}  // namespace cli
