// Feeds arbitrary bytes to the GPS receiver's record check as the bytes received
// while listening: the record search with its resynchronisation, the BCD fields,
// ranges, date and lock flag. A record that passes must name a real time and be
// locked; one that fails must say why.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "quarvel/tools/gps/GpsRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const platform::Bytes received(data, data + size);
    const quarvel::GpsRecordCheck check = quarvel::CheckGpsRecord(received);
    if (check.valid && (!check.found || !check.locked || !check.utc.isValid())) std::abort();
    if (check.found && !check.valid && check.reason.isEmpty()) std::abort();
    if (size < static_cast<std::size_t>(quarvel::kGpsRecordLength) && check.found) std::abort();
    return 0;
}
