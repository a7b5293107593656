#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace platform {
class Clock;
class MemoryLine;
class SerialPort;
class SettingsStore;
class UserHost;
}  // namespace platform

namespace screen {
class ScreenCatalog;
}

namespace sim {
class MeterSim;
}

namespace prollen {

class CProllenComm;
class ProllenBinding;

// Prollen's link for one run: the system's serial port, or a simulated meter on
// an in-memory line (demo), and the link bound as g_prollen.
class ProllenLink {
public:
    enum class Line { System, SimulatedMeter };

    // The demo meter is the "prollen" persona and follows the settings: at every
    // request it answers at the stored DEVICE address and takes the stored
    // PASSWORD1..3 as its passwords of classes 0..2, as the link turns them into
    // bytes, so every command works with the settings the user sees.
    ProllenLink(Line line, platform::SettingsStore& settings, platform::UserHost& host,
                platform::Clock& clock);
    ~ProllenLink();
    ProllenLink(const ProllenLink&) = delete;
    ProllenLink& operator=(const ProllenLink&) = delete;

    CProllenComm& comm() { return *m_comm; }
    bool simulated() const { return m_meter != nullptr; }
    sim::MeterSim* meter() { return m_meter.get(); }

    // The persona the demo meter starts as, and takes for an empty name.
    static QString defaultPersona();
    // On the demo line: makes the meter the named persona (empty: the default),
    // unless it is that persona already; it keeps following the settings. False
    // for an unknown name (the meter stays as it is). Does nothing on a real line.
    bool usePersona(const QString& name);
    // Sets the catalog's beforeOpen: each screen opens on the persona its entry names.
    void followPersonas(screen::ScreenCatalog& catalog);
    // Told the name of the system port at each opening (any thread); an opening
    // made before the listener was set (the window's first) is told at once.
    void setPortOpenedListener(std::function<void(const QString&)> listener) {
        m_portOpened = std::move(listener);
        if (m_portOpened && !m_lastPortName.isEmpty()) m_portOpened(m_lastPortName);
    }

private:
    std::function<void(const QString&)> m_portOpened;
    QString m_lastPortName;
    std::unique_ptr<platform::MemoryLine> m_line;
    std::unique_ptr<sim::MeterSim> m_meter;
    std::unique_ptr<platform::SerialPort> m_port;
    std::unique_ptr<CProllenComm> m_comm;
    std::unique_ptr<ProllenBinding> m_binding;
};

}  // namespace prollen
