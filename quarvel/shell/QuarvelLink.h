#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace platform {
class Clock;
class LineDevice;
class MemoryLine;
class OwnClock;
class SerialPort;
class SettingsStore;
class Sound;
class UserHost;
}  // namespace platform

namespace screen {
class ScreenCatalog;
}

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

    // The persona the simulated meter starts as, and takes for an empty name.
    static QString defaultPersona();
    // On the simulated meter's line: makes the meter the named persona (empty:
    // the default), unless it is that persona already, so what a pass wrote stays
    // while the screens of one suite follow each other. A name of a simulated
    // device that is not a meter (sim::findDeviceKind: "gps", "modbus") puts that
    // device on the line instead of the meter. False for an unknown name (the
    // line stays as it is). Does nothing on a real line.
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
    // The device on the line instead of the meter, and its name.
    std::unique_ptr<platform::LineDevice> m_device;
    QString m_deviceName;
    // Demo mode: the clock the link sets is the program's own, never the host's.
    std::unique_ptr<platform::OwnClock> m_ownClock;
    std::unique_ptr<platform::SerialPort> m_port;
    std::unique_ptr<platform::Sound> m_sound;
    std::unique_ptr<CCommunication> m_comm;
    std::unique_ptr<CommBinding> m_binding;
};

}  // namespace quarvel
