// termios2 carries any rate in bit/s; it cannot share a file with <termios.h>.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include "SerialBaud.h"

namespace platform::serial_baud {

bool setCustomRate(int fd, int baud) {
    termios2 line{};
    if (ioctl(fd, TCGETS2, &line) != 0) return false;
    line.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    line.c_cflag |= BOTHER;
    line.c_ospeed = static_cast<speed_t>(baud);
    line.c_ispeed = static_cast<speed_t>(baud);
    return ioctl(fd, TCSETS2, &line) == 0;
}

int currentRate(int fd) {
    termios2 line{};
    if (ioctl(fd, TCGETS2, &line) != 0) return -1;
    return static_cast<int>(line.c_ospeed);
}

}  // namespace platform::serial_baud
