#pragma once

#include <memory>

namespace platform {
class Clock;
class MemoryLine;
class SerialPort;
class SettingsStore;
class UserHost;
}  // namespace platform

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

    // The demo meter answers at the stored DEVICE address (when it is twelve
    // hexadecimal digits, else at Prollen's default, twelve digits 9).
    ProllenLink(Line line, platform::SettingsStore& settings, platform::UserHost& host,
                platform::Clock& clock);
    ~ProllenLink();
    ProllenLink(const ProllenLink&) = delete;
    ProllenLink& operator=(const ProllenLink&) = delete;

    CProllenComm& comm() { return *m_comm; }
    bool simulated() const { return m_meter != nullptr; }
    sim::MeterSim* meter() { return m_meter.get(); }

private:
    std::unique_ptr<platform::MemoryLine> m_line;
    std::unique_ptr<sim::MeterSim> m_meter;
    std::unique_ptr<platform::SerialPort> m_port;
    std::unique_ptr<CProllenComm> m_comm;
    std::unique_ptr<ProllenBinding> m_binding;
};

}  // namespace prollen
