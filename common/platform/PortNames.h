#pragma once

#include <QString>
#include <QStringList>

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

// The serial devices present under devRoot ("/dev" on a machine, a folder in tests):
// the stable names of USB adapters (serial/by-id) first, then ttyUSB*, ttyACM*
// and ttyS*, each kind in number order. Empty on Windows.
QStringList presentSerialDevices(const QString& devRoot = QStringLiteral("/dev"));
// True when a device path names nothing on this machine (a Windows name is never missing).
bool deviceMissing(const QString& device);

}  // namespace platform
