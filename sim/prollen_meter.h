#pragma once

#include <QString>

namespace sim {

class MeterSim;

// Makes the meter the "prollen" persona (sim/persona_prollen.cpp) answering at
// the given address. False when the address is not twelve hexadecimal digits
// (the meter then answers at the persona's own address, twelve digits 9).
bool SetUpProllenMeter(MeterSim& meter, const QString& address = QStringLiteral("999999999999"));

}  // namespace sim
