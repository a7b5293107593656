#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "common/platform/Clock.h"
#include "sim/MeterBus.h"
#include "sim/PtyMeterServer.h"

namespace cli {

// --demo with several --demo-address: the simulated meters share one line, served
// in this process on a pseudo-terminal that the program opens as its port, so
// they answer by address and wildcard and collide as on a real bus.
class DemoBus {
public:
    DemoBus(const QString& persona, const QStringList& addresses);
    ~DemoBus();
    // Starts serving; the device path to open, or empty with a reason.
    QString start(QString& error);

private:
    platform::SystemClock m_clock;
    sim::MeterBus m_bus;
    sim::PtyMeterServer m_server;
};

}  // namespace cli
