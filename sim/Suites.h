#pragma once

#include "sim/MeterSim.h"

namespace sim {

// Meter suites and protocol variants add their items and commands in files named
// sim/items_<name>.cpp, each defining
//     void sim::installItems_<name>(MeterSim& meter);
// The build adds every such file to the library and calls it from installSuites,
// so a new suite needs no edit anywhere else.
void installSuites(MeterSim& meter);

}  // namespace sim
