/*
 * Builds a shared line of simulated meters, one per requested address, and serves it on a
 * pseudo-terminal; start() returns the device path, and destruction stops serving.
 */
#include "DemoBus.h"

#include "sim/Persona.h"

namespace cli {

// The header declares m_clock and m_bus before m_server, so both already exist when the server is
// built from them.
DemoBus::DemoBus(const QString& persona, const QStringList& addresses) : m_server(m_bus, m_clock) {
    for (const QString& address : addresses) {
        auto meter = std::make_unique<sim::MeterSim>(m_clock);
        sim::applyPersona(*meter, persona);
        meter->setAddress(address);
        meter->setAnswerBroadcastAddress(true);
        m_bus.add(std::move(meter));
    }
}

DemoBus::~DemoBus() {
    m_server.stop();
}

QString DemoBus::start(QString& error) {
    QString slave;
    if (!m_server.start(&slave, &error)) return {};
    return slave;
}

}  // namespace cli
