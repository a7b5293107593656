/*
 * Applies the "prollen" persona to a meter, then moves it to a caller-given twelve-character
 * address.
 */
#include "prollen_meter.h"

#include "Persona.h"

namespace sim {

bool SetUpProllenMeter(MeterSim& meter, const QString& address) {
    if (address.size() != 12 || !applyPersona(meter, QStringLiteral("prollen"))) return false;
    return meter.setAddress(address);
}

}  // namespace sim
