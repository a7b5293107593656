/*
 * Keeps one process-wide list of personas behind a mutex, filled from the generated built-in list
 * on first use, and answers lookups by exact name. Callers always get copies, so they can keep
 * what they are handed while registerPersona() changes the list. Device kinds are a separate list,
 * built and sorted once, that nothing here adds to.
 */
#include "Persona.h"

#include <algorithm>
#include <mutex>

#include "common/platform/MemoryLine.h"

namespace sim {

// Generated from the persona_*.cpp and device_*.cpp files (Registry.cpp.in).
std::vector<Persona> builtInPersonas();
std::vector<DeviceKind> builtInDevices();

namespace {

struct Registry {
    std::mutex mutex;
    // Filled once, when registry() first builds its function-local static; C++ makes that first
    // construction thread-safe.
    std::vector<Persona> personas = builtInPersonas();
};

Registry& registry() {
    static Registry instance;
    return instance;
}

}  // namespace

std::vector<Persona> personas() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // Sorts a copy, so the stored order (built-ins, then registrations in turn) stays as it is.
    std::vector<Persona> out = r.personas;
    std::sort(out.begin(), out.end(),
              [](const Persona& a, const Persona& b) { return a.name < b.name; });
    return out;
}

QStringList personaNames() {
    QStringList names;
    for (const Persona& persona : personas()) names << persona.name;
    return names;
}

std::optional<Persona> findPersona(const QString& name) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    for (const Persona& persona : r.personas)
        if (persona.name == name) return persona;
    return std::nullopt;
}

// A known name is overwritten in place; a new one is appended, so names stay unique.
void registerPersona(Persona persona) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    for (Persona& existing : r.personas) {
        if (existing.name == persona.name) {
            existing = std::move(persona);
            return;
        }
    }
    r.personas.push_back(std::move(persona));
}

bool applyPersona(MeterSim& meter, const QString& name) {
    const std::optional<Persona> persona = findPersona(name);
    // A persona without an install function counts as unknown, so reset() runs only when the
    // persona can really be installed.
    if (!persona || !persona->install) return false;
    meter.reset();
    persona->install(meter);
    meter.setPersonaName(name);
    return true;
}

QString defaultPersona() {
    return QStringLiteral("anhui");
}

std::vector<DeviceKind> deviceKinds() {
    // Built and sorted on the first call only; each call then returns a copy of that list.
    static const std::vector<DeviceKind> kinds = [] {
        std::vector<DeviceKind> out = builtInDevices();
        std::sort(out.begin(), out.end(),
                  [](const DeviceKind& a, const DeviceKind& b) { return a.name < b.name; });
        return out;
    }();
    return kinds;
}

std::optional<DeviceKind> findDeviceKind(const QString& name) {
    for (const DeviceKind& kind : deviceKinds())
        if (kind.name == name) return kind;
    return std::nullopt;
}

}  // namespace sim
