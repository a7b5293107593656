#pragma once

#include <QString>

namespace platform {

class SettingsStore;

// Port numbers below 1 are taken as port 1 by all of these.
// The settings key holding the device a port number means ("COM3" -> key "COM3").
QString portMapKey(int portNumber);
// The conventional device of a port number: COMn is /dev/ttyS<n-1> on Linux, \\.\COMn on Windows.
QString defaultDeviceForPort(int portNumber);
// The device a port number means in this program's section, as the user mapped it
// (a blank mapping counts as none).
QString deviceForPort(SettingsStore& store, const QString& section, int portNumber);
// A port given as "COMn", any case, n 1..255 (mapped) or as a device path (used as it is).
QString resolvePortName(SettingsStore& store, const QString& section, const QString& name);

}  // namespace platform
