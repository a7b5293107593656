// Finding request frames in a byte stream.
#include <gtest/gtest.h>

#include "sim/FrameAssembler.h"

namespace sim_test {
namespace {

using platform::Bytes;

// Checksum DA is the low byte of 68+01+68+01+02+43+C3 = 0x1DA. The frame has a six-byte address
// with only its first byte set, and two data bytes.
const Bytes kRequest = {0x68, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
                        0x68, 0x01, 0x02, 0x43, 0xC3, 0xDA, 0x16};

// Feeds one byte per push, advancing the tick by spacingMs after each, and collects every frame
// any push completes.
std::vector<Bytes> feed(sim::FrameAssembler& assembler, const Bytes& bytes,
                        std::int64_t startTick = 0, int spacingMs = 0) {
    std::vector<Bytes> frames;
    std::int64_t tick = startTick;
    for (std::uint8_t b : bytes) {
        for (auto& f : assembler.push(b, tick)) frames.push_back(std::move(f));
        tick += spacingMs;
    }
    return frames;
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(FrameAssemblerTest, FindsFramesAmongNoiseAndBrokenCandidates) {
    const struct {
        const char* name;
        Bytes stream;
    } cases[] = {
        {"preamble and trailer", join({{0xFE, 0xFE, 0xFE, 0xFE}, kRequest, {0x16, 0x00, 0x00}})},
        {"lone 0x68 before", join({{0x00, 0x68, 0x12, 0x68, 0x33}, kRequest})},
        {"wrong checksum before",
         join(
             {{0x68, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x68, 0x01, 0x00, 0x00, 0x16}, kRequest})},
        // A cut-off frame claiming five data bytes swallows the start of the next one.
        {"cut-off frame before",
         join({{0x68, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x68, 0x01, 0x05}, kRequest})},
        {"missing closing byte before",
         join({Bytes(kRequest.begin(), kRequest.end() - 1), kRequest})},
    };
    for (const auto& c : cases) {
        sim::FrameAssembler assembler;
        EXPECT_EQ(feed(assembler, c.stream), std::vector<Bytes>{kRequest}) << c.name;
    }
}

TEST(FrameAssemblerTest, SlowSenderIsHeardButAStalePartialFrameIsDropped) {
    sim::FrameAssembler assembler;
    EXPECT_EQ(feed(assembler, kRequest, 0, 1000), std::vector<Bytes>{kRequest});

    // The length byte 0x20 claims 32 data bytes, so without a timeout this partial frame would
    // swallow the next request.
    const Bytes partial = {0x68, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x68, 0x01, 0x20};
    EXPECT_TRUE(feed(assembler, partial, 100000).empty());
    // kRequest arrives 3001 ms after the partial frame, a gap the assembler treats as stale, while
    // the 1000 ms gaps above are not.
    EXPECT_EQ(feed(assembler, kRequest, 100000 + 3001), std::vector<Bytes>{kRequest});
}

}  // namespace
}  // namespace sim_test
