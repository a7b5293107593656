#pragma once

#include <cstdint>
#include <vector>

#include "common/platform/Bytes.h"

namespace sim {

using platform::Bytes;

// Collects DL/T 645 request frames from a byte stream, one byte at a time.
// Bytes before a 0x68 (FE preamble, trailing zeros, noise) are skipped; a
// candidate whose second 0x68, checksum or closing 0x16 is wrong is dropped and
// the search goes on from the next 0x68 already received.
class FrameAssembler {
public:
    // A partial frame older than this is abandoned when the next byte comes.
    // Senders may pause up to a second between bytes, so the limit is well above that.
    static constexpr std::int64_t kStaleFrameMs = 3000;

    FrameAssembler() = default;

    // Feeds one byte heard at tickMs; returns the frames it completes (usually none or one).
    std::vector<Bytes> push(std::uint8_t byte, std::int64_t tickMs);
    void reset() { m_buffer.clear(); }

private:
    // Appends one byte to the candidate; completed frames go to out.
    void append(std::uint8_t byte, std::vector<Bytes>& out);
    // Drops the current candidate and scans its remaining bytes again.
    void resync(std::vector<Bytes>& out);

    Bytes m_buffer;  // the candidate frame, starting at its first 0x68
    std::int64_t m_lastTick = 0;
};

}  // namespace sim
