/*
 * Builds the link for one run and tears it down again. The constructor chooses the line: an
 * in-memory line carrying a simulated meter plus a clock of the program's own, or the system
 * serial port with hooks for stopping, the connect time-out and port-opened notices. The sound and
 * then CCommunication and its CommBinding are layered on that port. usePersona swaps what answers
 * on the simulated line, and followPersonas runs it before each screen opens.
 */
#include "QuarvelLink.h"

#include "common/platform/Clock.h"
#include "common/platform/MemoryLine.h"
#include "common/platform/NetworkSerialPort.h"
#include "common/platform/SerialPort.h"
#include "common/platform/Sound.h"
#include "common/platform/UserHost.h"
#include "common/screen/Screen.h"
#include "quarvel/link/Communication.h"
#include "sim/MeterSim.h"
#include "sim/Persona.h"

namespace quarvel {

QuarvelLink::QuarvelLink(Line line, platform::SettingsStore& settings, platform::UserHost& host,
                         platform::Clock& clock, bool withSound) {
    platform::SerialPort* port = nullptr;
    platform::Clock* linkClock = &clock;
    // Only the link gets m_ownClock; the memory line and the meter still run on the host clock.
    if (line == Line::SimulatedMeter) {
        m_ownClock = std::make_unique<platform::OwnClock>(clock);
        linkClock = m_ownClock.get();
        m_line = std::make_unique<platform::MemoryLine>(clock);
        m_meter = std::make_unique<sim::MeterSim>(clock);
        sim::applyPersona(*m_meter, defaultPersona());
        m_line->attach(m_meter.get());
        port = &m_line->hostPort();
    } else {
        // A network port honours Stop and the connect time-out while it waits.
        m_port = platform::makeSystemSerialPort(platform::PortWaitHooks{
            [&host] { return host.stopRequested(); },
            [&settings] { return platform::networkConnectTimeoutMs(settings, kSection); },
            [this](const QString& name) {
                // Kept so that a listener set later by setPortOpenedListener is still told the
                // latest port name.
                m_lastPortName = name;
                if (m_portOpened) m_portOpened(name);
            }});
        port = m_port.get();
    }
    if (withSound)
        m_sound = platform::makeSystemSound(clock);
    else
        m_sound = std::make_unique<platform::SilentSound>(clock);
    // Built last because it holds references to the port, clock and sound, which must already
    // exist and must outlive it.
    m_comm = std::make_unique<CCommunication>(*port, *linkClock, settings, host, *m_sound);
    m_binding = std::make_unique<CommBinding>(*m_comm);
}

QString QuarvelLink::defaultPersona() {
    return QStringLiteral("anhui");
}

bool QuarvelLink::usePersona(const QString& name) {
    if (!m_meter) return true;
    const QString persona = name.isEmpty() ? defaultPersona() : name;
    if (const std::optional<sim::DeviceKind> kind = sim::findDeviceKind(persona)) {
        // A device already on the line under this name is kept, so what earlier screens wrote to
        // it stays.
        if (m_device && m_deviceName == persona) return true;
        // Detached first because assigning m_device destroys the old device while the line would
        // still point at it.
        m_line->attach(nullptr);
        m_device = kind->make(m_line->clock());
        m_deviceName = persona;
        m_line->attach(m_device.get());
        return true;
    }
    // A name that is not a device puts the meter back on the line and drops the device.
    if (m_device) {
        m_line->attach(m_meter.get());
        m_device.reset();
        m_deviceName.clear();
    }
    if (m_meter->persona() == persona) return true;
    return sim::applyPersona(*m_meter, persona);
}

void QuarvelLink::followPersonas(screen::ScreenCatalog& catalog) {
    catalog.beforeOpen = [this](const screen::ScreenEntry& entry) { usePersona(entry.persona); };
}

QuarvelLink::~QuarvelLink() {
    // Binding and communication go first, while the port and line they use still exist; the line
    // is then left with nothing attached before the members are destroyed.
    m_binding.reset();
    m_comm.reset();
    if (m_line) m_line->attach(nullptr);
}

}  // namespace quarvel
