// Feeds arbitrary bytes to the load-record splitter as one record block (the
// bytes as read, still +0x33): the header, the separator search bounded by the
// record's own length and the decoding of each block. Separators it reports lie
// inside the bytes, in order, at most six.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "prollen/link/LoadRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const platform::Bytes record(data, data + size);
    const prollen::LoadRecord split = prollen::SplitLoadRecord(record);
    if (split.separatorCount < 0 || split.separatorCount > 6) std::abort();
    int previous = -1;
    for (int i = 0; i < split.separatorCount; ++i) {
        const int at = split.separators[static_cast<std::size_t>(i)];
        if (at <= previous || at >= static_cast<int>(size)) std::abort();
        previous = at;
    }
    if (split.outcome == prollen::LoadRecord::Outcome::Record)
        for (const QString& field : split.fields)
            if (field.isNull()) std::abort();
    return 0;
}
