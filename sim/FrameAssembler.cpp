/*
 * Rebuilds DL/T 645 frames one byte at a time. push drops a candidate that has gone stale, then
 * passes the byte to append. append grows the candidate from a 0x68 and checks the second 0x68,
 * the length, the checksum and the closing 0x16. On a mismatch, resync scans the bytes already
 * taken again.
 */
#include "FrameAssembler.h"

namespace sim {

namespace {
constexpr std::uint8_t kStart = 0x68;
constexpr std::uint8_t kEnd = 0x16;
constexpr std::size_t kHeaderSize = 10;  // 68, six address bytes, 68, C, L
}  // namespace

std::vector<Bytes> FrameAssembler::push(std::uint8_t byte, std::int64_t tickMs) {
    std::vector<Bytes> frames;
    // The timer runs only while a candidate is open, so a long silence before a first 0x68 costs
    // nothing.
    if (!m_buffer.empty() && tickMs - m_lastTick > kStaleFrameMs) m_buffer.clear();
    m_lastTick = tickMs;
    append(byte, frames);
    return frames;
}

void FrameAssembler::append(std::uint8_t byte, std::vector<Bytes>& out) {
    if (m_buffer.empty() && byte != kStart) return;
    m_buffer.push_back(byte);
    const std::size_t size = m_buffer.size();
    if (size == 8 && m_buffer[7] != kStart) return resync(out);
    if (size < kHeaderSize) return;
    // Ten header bytes, L data bytes, then checksum and 0x16: with L = 4 a frame is complete at 16
    // bytes.
    const std::size_t total = kHeaderSize + m_buffer[9] + 2;
    if (size < total) return;
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i + 2 < total; ++i) sum = static_cast<std::uint8_t>(sum + m_buffer[i]);
    if (m_buffer[total - 2] != sum || m_buffer[total - 1] != kEnd) return resync(out);
    out.push_back(std::move(m_buffer));
    // A moved-from vector is valid but unspecified, so it is cleared before the next candidate
    // starts.
    m_buffer.clear();
}

void FrameAssembler::resync(std::vector<Bytes>& out) {
    // Copied before clearing, because append refills m_buffer while these bytes are replayed.
    Bytes rest(m_buffer.begin() + 1, m_buffer.end());
    m_buffer.clear();
    for (std::uint8_t b : rest) append(b, out);
}

}  // namespace sim
