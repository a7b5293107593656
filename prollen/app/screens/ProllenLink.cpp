/*
 * Assembles the communication stack for one run. The link is either a system serial port or an
 * in-memory line with a simulated meter attached, and a CProllenComm and a ProllenBinding are
 * built over it. On the simulated line, a request hook makes the meter take the stored address and
 * passwords before each request. Personas can also be switched per screen through the catalog's
 * beforeOpen. The destructor releases binding and comm before detaching the meter from the line.
 */
#include "ProllenLink.h"

#include "common/platform/MemoryLine.h"
#include "common/platform/NetworkSerialPort.h"
#include "common/platform/SerialPort.h"
#include "common/platform/SettingsStore.h"
#include "common/platform/UserHost.h"
#include "common/screen/Screen.h"
#include "prollen/link/ProllenComm.h"
#include "prollen/link/ProllenFrame.h"
#include "sim/MeterSim.h"
#include "sim/Persona.h"

namespace prollen {

namespace {

// Two upper-case hex digits per byte, in array order; for example {0x0A, 0xFF} gives "0AFF".
template <std::size_t N>
QString hexText(const std::array<std::uint8_t, N>& bytes) {
    QString text;
    for (const std::uint8_t b : bytes) text += QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0'));
    return text.toUpper();
}

// Before each request the meter takes the address and passwords the link sends with.
void followSettings(sim::MeterSim& meter, platform::SettingsStore& settings) {
    // The hook holds settings by reference, so the settings store must outlive the meter.
    meter.setRequestHook([&settings](sim::MeterSim& m) {
        m.setAddress(hexText(AddressTextBytes(
            settings.readText(kSection, QStringLiteral("DEVICE"), kBroadcastAddress))));
        // PASSWORD1..3 feed password levels 0..2; each falls back to 507319 when the key is unset.
        for (int level = 0; level < 3; ++level) {
            const QString key = QStringLiteral("PASSWORD%1").arg(level + 1);
            m.setPassword(
                level,
                hexText(PasswordBcd(settings.readText(kSection, key, QStringLiteral("507319")))));
        }
    });
}

}  // namespace

ProllenLink::ProllenLink(Line line, platform::SettingsStore& settings, platform::UserHost& host,
                         platform::Clock& clock) {
    platform::SerialPort* port = nullptr;
    if (line == Line::SimulatedMeter) {
        m_line = std::make_unique<platform::MemoryLine>(clock);
        m_meter = std::make_unique<sim::MeterSim>(clock);
        sim::applyPersona(*m_meter, defaultPersona());
        followSettings(*m_meter, settings);
        // The comm talks to hostPort(), the line's host side, with the meter attached to the other
        // side.
        m_line->attach(m_meter.get());
        port = &m_line->hostPort();
    } else {
        // A network port honours Stop and the connect time-out while it waits.
        m_port = platform::makeSystemSerialPort(platform::PortWaitHooks{
            [&host] { return host.stopRequested(); },
            [&settings] { return platform::networkConnectTimeoutMs(settings, kSection); },
            [this](const QString& name) {
                // The name is kept so that a listener set later is told the latest opening at
                // once.
                m_lastPortName = name;
                if (m_portOpened) m_portOpened(name);
            }});
        m_port->setSettingsPlace(QStringLiteral("通讯功能 → 端口设置"));
        port = m_port.get();
    }
    // The comm works the same over either port; only the port chosen above differs.
    m_comm = std::make_unique<CProllenComm>(*port, clock, settings, host);
    m_binding = std::make_unique<ProllenBinding>(*m_comm);
}

QString ProllenLink::defaultPersona() {
    return QStringLiteral("prollen");
}

bool ProllenLink::usePersona(const QString& name) {
    // On a real line there is no meter, so any name counts as success.
    if (!m_meter) return true;
    const QString persona = name.isEmpty() ? defaultPersona() : name;
    // The persona is reapplied only when it differs from the one the meter already has.
    if (m_meter->persona() == persona) return true;
    return sim::applyPersona(*m_meter, persona);
}

void ProllenLink::followPersonas(screen::ScreenCatalog& catalog) {
    catalog.beforeOpen = [this](const screen::ScreenEntry& entry) { usePersona(entry.persona); };
}

// Members are destroyed in reverse order, so m_meter would go before m_line. The binding and comm
// go first, and the line is detached so it holds no pointer to the meter while the meter is freed.
ProllenLink::~ProllenLink() {
    m_binding.reset();
    m_comm.reset();
    if (m_line) m_line->attach(nullptr);
}

}  // namespace prollen
