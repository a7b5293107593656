#include "ProllenLink.h"

#include "common/platform/MemoryLine.h"
#include "common/platform/SerialPort.h"
#include "common/platform/SettingsStore.h"
#include "prollen/link/ProllenComm.h"
#include "sim/MeterSim.h"
#include "sim/Suites.h"
#include "sim/prollen_meter.h"

namespace prollen {

ProllenLink::ProllenLink(Line line, platform::SettingsStore& settings, platform::UserHost& host,
                         platform::Clock& clock) {
    platform::SerialPort* port = nullptr;
    if (line == Line::SimulatedMeter) {
        m_line = std::make_unique<platform::MemoryLine>(clock);
        m_meter = std::make_unique<sim::MeterSim>(clock);
        sim::installSuites(*m_meter);
        const QString device = settings.readText(kSection, QStringLiteral("DEVICE"), {});
        if (!sim::SetUpProllenMeter(*m_meter, device)) sim::SetUpProllenMeter(*m_meter);
        m_line->attach(m_meter.get());
        port = &m_line->hostPort();
    } else {
        m_port = platform::makeSystemSerialPort();
        port = m_port.get();
    }
    m_comm = std::make_unique<CProllenComm>(*port, clock, settings, host);
    m_binding = std::make_unique<ProllenBinding>(*m_comm);
}

ProllenLink::~ProllenLink() {
    m_binding.reset();
    m_comm.reset();
    if (m_line) m_line->attach(nullptr);
}

}  // namespace prollen
