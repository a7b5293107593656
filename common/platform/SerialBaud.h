#pragma once

namespace platform::serial_baud {

// Sets a line rate that has no classic termios speed code (14400, for one)
// directly on the driver. False with errno set when the system cannot.
bool setCustomRate(int fd, int baud);
// The output rate the driver holds, or -1 when it cannot be read this way.
int currentRate(int fd);

}  // namespace platform::serial_baud
