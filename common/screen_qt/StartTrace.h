#pragma once

#include <functional>

class QWidget;

namespace screenqt {

// Start-time marks for finding where a window program's start goes. With the
// environment variable QP_START_TRACE set, startMark() prints "start <ms> <what>"
// on standard error (milliseconds since the first mark, taken at the top of main),
// and the main window's first paint prints "start <ms> window shown" there and the
// line "window shown" on standard output, which bench_start waits for.
// Without the variable both cost one getenv at the first call and nothing after.
void startMark(const char* what);
void markWhenShown(QWidget& window);

// Runs then once, from the event loop, after the window's first paint (or after
// half a second, should the window never be painted): work the first look does not
// need waits until the window is on screen.
void afterFirstPaint(QWidget& window, std::function<void()> then);

}  // namespace screenqt
