#pragma once

#include <memory>

namespace platform {
class Clock;
class MemoryLine;
class SerialPort;
class SettingsStore;
class Sound;
class UserHost;
}  // namespace platform

namespace sim {
class MeterSim;
}

namespace quarvel {

class CCommunication;
class CommBinding;

// Quarvel's link for one run: the line (the system's serial port, or a simulated
// meter on an in-memory line), the sound, and the link bound as g_comm.
class QuarvelLink {
public:
    enum class Line { System, SimulatedMeter };

    QuarvelLink(Line line, platform::SettingsStore& settings, platform::UserHost& host,
                platform::Clock& clock, bool withSound);
    ~QuarvelLink();
    QuarvelLink(const QuarvelLink&) = delete;
    QuarvelLink& operator=(const QuarvelLink&) = delete;

    CCommunication& comm() { return *m_comm; }
    bool simulated() const { return m_meter != nullptr; }
    // The simulated meter, or null on a real line.
    sim::MeterSim* meter() { return m_meter.get(); }

private:
    std::unique_ptr<platform::MemoryLine> m_line;
    std::unique_ptr<sim::MeterSim> m_meter;
    std::unique_ptr<platform::SerialPort> m_port;
    std::unique_ptr<platform::Sound> m_sound;
    std::unique_ptr<CCommunication> m_comm;
    std::unique_ptr<CommBinding> m_binding;
};

}  // namespace quarvel
