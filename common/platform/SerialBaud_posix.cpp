// Systems without a way to set an arbitrary rate: only the termios speed codes.
#include <cerrno>

#include "SerialBaud.h"

namespace platform::serial_baud {

bool setCustomRate(int, int) {
    errno = ENOTSUP;
    return false;
}

int currentRate(int) {
    return -1;
}

}  // namespace platform::serial_baud
