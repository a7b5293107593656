#pragma once

#include "sim/Persona.h"

namespace sim {

// For callers written before personas: makes the meter the Anhui persona.
inline void installSuites(MeterSim& meter) {
    applyPersona(meter, QStringLiteral("anhui"));
}

}  // namespace sim
