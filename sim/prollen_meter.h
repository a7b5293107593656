#pragma once

#include <QString>

namespace sim {

class MeterSim;

// The meter as Prollen finds it with its default settings: it answers at the
// given address (default twelve digits 9, Prollen's default DEVICE, whose
// requests it answers like its own), replies to the broadcast address write,
// and checks passwords "507319" of classes 0, 1 and 2 sent highest digit pair
// first. False when the address is not twelve hexadecimal digits.
bool SetUpProllenMeter(MeterSim& meter, const QString& address = QStringLiteral("999999999999"));

}  // namespace sim
