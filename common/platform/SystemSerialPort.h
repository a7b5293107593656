#pragma once

#include <functional>
#include <memory>

#include "SerialPort.h"

namespace platform {

// What a port asks of the program while it waits on a network: whether the user
// asked to stop the pass, and how long a connection may take (milliseconds).
// Either may be empty (never stopped, the default time-out).
struct PortWaitHooks {
    std::function<bool()> stopRequested;
    std::function<int()> connectTimeoutMs;
    // Told the port's name at each opening that succeeded (for the traffic history).
    std::function<void(const QString& name)> opened;
};

// The serial port of this system, as makeSystemSerialPort(), with the program's
// Stop and connect time-out for network ports. Each open() chooses the back end
// by the name: tcp://HOST:PORT and rfc2217://HOST:PORT reach a serial device
// server over the network, anything else is a local device (termios on Linux).
std::unique_ptr<SerialPort> makeSystemSerialPort(PortWaitHooks hooks);

}  // namespace platform
