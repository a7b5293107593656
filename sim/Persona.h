#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "sim/MeterSim.h"

namespace platform {
class Clock;
class LineDevice;
}  // namespace platform

namespace sim {

// One meter as a suite's screens find it: its items, password scheme, address
// rule and command handlers, installed on a meter fresh from MeterSim::reset().
//
// A persona is added by one file sim/persona_<name>.cpp that defines
//     sim::Persona sim::persona_<name>();
// The build collects every such file; nothing else needs an edit.
struct Persona {
    QString name;     // "anhui"; what --persona and the screens name
    QString summary;  // one line for metersim --list
    std::function<void(MeterSim&)> install;
};

// Every persona: the built-in ones and those registered at run time, by name.
std::vector<Persona> personas();
QStringList personaNames();
std::optional<Persona> findPersona(const QString& name);
// Adds a persona, or replaces the one of the same name (tests, tools).
void registerPersona(Persona persona);
// Resets the meter and installs the persona; false (meter unchanged) for an
// unknown name.
bool applyPersona(MeterSim& meter, const QString& name);
// The persona a meter is when nobody names one: "anhui".
QString defaultPersona();

// A device that is not a meter: a receiver that sends on its own, a Modbus
// slave. Added by one file sim/device_<name>.cpp that defines
//     sim::DeviceKind sim::device_<name>();
struct DeviceKind {
    QString name;
    QString summary;
    std::function<std::unique_ptr<platform::LineDevice>(platform::Clock&)> make;
};

std::vector<DeviceKind> deviceKinds();
std::optional<DeviceKind> findDeviceKind(const QString& name);

}  // namespace sim
