#pragma once

#include <QString>
#include <cstdint>

#include "common/platform/Bytes.h"

namespace sim {

class MeterSim;

// Makes the meter the "prollen" persona (sim/persona_prollen.cpp) answering at
// the given address. False when the address is not twelve hexadecimal digits
// (the meter then answers at the persona's own address, twelve digits 9).
// n as BCD in `bytes` bytes, least significant pair first (digits above the
// last pair are dropped).
platform::Bytes BcdBytes(std::uint64_t n, int bytes);

bool SetUpProllenMeter(MeterSim& meter, const QString& address = QStringLiteral("999999999999"));

// The shapes of the load records the "prollen" persona keeps.
enum class LoadRecordShape {
    Whole,                  // six blocks, each ended by its separator
    MissingSixthSeparator,  // the demand block has no separator after it
    ExtraSeparators,        // two more separators after the sixth
    EmptyFirstBlock,        // the first separator directly follows the time
    NoSeparator,            // the blocks run together without any separator
};

// Load record `index` (time 03-18 12:00 plus 15 minutes per index) in a shape,
// plain values: A0, 00, its length, the time MM DD hh mm (month first, the
// order the screen shows it), then the six blocks.
platform::Bytes ProllenLoadRecord(int index, LoadRecordShape shape);

// Adds the distribution-transformer items (sim/prollen_transformer.cpp).
void InstallProllenTransformerItems(MeterSim& meter);

// Adds the parameter-table items to the "prollen" persona (prollen_parameters.cpp).
void InstallProllenParameterItems(MeterSim& meter);

}  // namespace sim
