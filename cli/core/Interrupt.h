#pragma once

namespace platform {
class WakeSignal;
}

namespace cli {

// Ctrl-C (SIGINT) and SIGTERM while the command line runs: the first one asks the
// running pass to stop (the host's stopRequested() turns true) so the run can end
// after the current wait and print what it gathered; a second one ends the
// process at once with exit code 130.
void installInterruptHandlers();
// Puts back the handlers that were in place before installInterruptHandlers().
void removeInterruptHandlers();

// The handler itself (async-signal-safe: it only sets an atomic flag, or calls _exit).
void onInterruptSignal(int signal);

// True once a signal asked the run to stop.
bool interruptRequested();
// Forgets an earlier request (a new run in the same process).
void clearInterrupt();
// Raised with the request, so a pass's waits end at once instead of at their next look.
const platform::WakeSignal& interruptWake();

}  // namespace cli
