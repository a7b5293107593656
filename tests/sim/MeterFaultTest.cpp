// Misbehaviour on request: what goes on the line and when.
#include "SimFixture.h"

namespace sim_test::faults {
namespace {

const Bytes kRead9010 = {0x68, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
                         0x68, 0x01, 0x02, 0x43, 0xC3, 0xDA, 0x16};
// The unfaulted reply to kRead9010. Each byte-fault case is compared against it or against a
// variant of it.
const Bytes kReply9010 = {0xFE, 0xFE, 0x68, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x68,
                          0x81, 0x06, 0x43, 0xC3, 0x33, 0x45, 0x67, 0x33, 0x70, 0x16};
const Bytes kRead9011 = {0x68, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
                         0x68, 0x01, 0x02, 0x44, 0xC3, 0xDB, 0x16};

// Takes its argument by value, so the caller's frame stays unchanged. It returns a copy with one
// byte replaced, for expected frames that differ in a single place.
Bytes with(Bytes bytes, std::size_t at, std::uint8_t value) {
    bytes[at] = value;
    return bytes;
}

// One parameter row: a readable name for the test listing, the fault to inject, and the exact
// bytes expected for the faulted reply.
struct ByteFaultCase {
    const char* name;
    sim::Fault fault;
    Bytes expected;
};

// Names the case in test listings (its bytes would put addresses into the names).
void PrintTo(const ByteFaultCase& c, std::ostream* os) {
    *os << c.name;
}

// Builds a Fault from a captureless lambda, which converts to this function pointer. This lets
// each case set one field inside a braced initializer.
sim::Fault fault(void (*set)(sim::Fault&)) {
    sim::Fault f;
    set(f);
    return f;
}

class MeterByteFaultTest : public SimTest, public ::testing::WithParamInterface<ByteFaultCase> {};

// The fault covers one reply only. The second exchange of the same request must return the normal
// reply.
TEST_P(MeterByteFaultTest, ChangesTheNextReplyOnly) {
    m_meter.setNextFault(GetParam().fault);
    EXPECT_EQ(exchange(kRead9010), GetParam().expected);
    EXPECT_EQ(exchange(kRead9010), kReply9010);
}

// The last argument names each instance after its case, e.g.
// Faults/MeterByteFaultTest.ChangesTheNextReplyOnly/BadChecksum.
INSTANTIATE_TEST_SUITE_P(
    Faults, MeterByteFaultTest,
    ::testing::Values(
        ByteFaultCase{"Silent", fault([](sim::Fault& f) { f.silent = true; }), {}},
        ByteFaultCase{"BadChecksum", fault([](sim::Fault& f) { f.badChecksum = true; }),
                      with(kReply9010, 18, 0x71)},
        ByteFaultCase{"Truncated", fault([](sim::Fault& f) { f.truncateTo = 12; }),
                      Bytes(kReply9010.begin(), kReply9010.begin() + 12)},
        ByteFaultCase{"NoiseBefore",
                      fault([](sim::Fault& f) {
                          // The noise holds 0x68, the same byte that opens a frame, so a reader
                          // cannot resync on the first 0x68 it sees. The expected bytes place the
                          // noise after the FE FE preamble and before the frame.
                          f.noiseBefore = {0x00, 0x68, 0x55};
                      }),
                      {0xFE, 0xFE, 0x00, 0x68, 0x55, 0x68, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
                       0x68, 0x81, 0x06, 0x43, 0xC3, 0x33, 0x45, 0x67, 0x33, 0x70, 0x16}},
        ByteFaultCase{"ExtraByteAfter",
                      fault([](sim::Fault& f) { f.extraByteAfter = true; }),
                      {0xFE, 0xFE, 0x68, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x68, 0x81,
                       0x06, 0x43, 0xC3, 0x33, 0x45, 0x67, 0x33, 0x70, 0x16, 0x00}},
        ByteFaultCase{"ErrorStatus",
                      fault([](sim::Fault& f) { f.errorStatus = 0x40; }),
                      {0xFE, 0xFE, 0x68, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x68, 0xC1, 0x01, 0x73,
                       0x06, 0x16}}),
    [](const auto& info) { return std::string(info.param.name); });

using MeterFaultTest = SimTest;

// A read answered with another item: its identifier and data, as a meter that
// mixes up its tables would send them; the next read is answered as asked.
TEST_F(MeterFaultTest, OtherIdentifierAnswersAReadWithAnotherItem) {
    // The substitute item's data must exist, because the fault answers with 9011's identifier and
    // stored value instead of 9010's.
    m_meter.setItem(0x9011, {0x11, 0x22, 0x33, 0x44});
    sim::Fault other;
    other.otherIdentifier = 0x9011;
    m_meter.setNextFault(other);
    EXPECT_EQ(exchange(kRead9010),
              (Bytes{0xFE, 0xFE, 0x68, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x68,
                     0x81, 0x06, 0x44, 0xC3, 0x44, 0x55, 0x66, 0x77, 0xD5, 0x16}));
    EXPECT_EQ(exchange(kRead9010), kReply9010);
}

// By default every byte arrives 20 ticks after the request. With setReplyTiming(50, 3), byte i
// arrives at 50 + 3i, so the last of 20 bytes arrives at 107.
TEST_F(MeterFaultTest, NormalTimingIsDelayThenSpacing) {
    for (const auto& [byte, at] : timedExchange(kRead9010)) EXPECT_EQ(at, 20);
    m_meter.setReplyTiming(50, 3);
    const auto timed = timedExchange(kRead9010);
    ASSERT_EQ(timed.size(), kReply9010.size());
    for (std::size_t i = 0; i < timed.size(); ++i) EXPECT_EQ(timed[i].second, 50 + 3 * int(i));
}

// The delay replaces the normal start and no per-byte spacing shows. Bytes 0 to 4 arrive at 1500,
// and from byte 5 on at 1500 + 250 = 1750. The content is unchanged.
TEST_F(MeterFaultTest, DelayAndMidReplyPauseShiftTheBytes) {
    sim::Fault slow;
    slow.delayMs = 1500;
    slow.pauseAfterBytes = 5;
    slow.pauseMs = 250;
    m_meter.setNextFault(slow);
    const auto timed = timedExchange(kRead9010);
    ASSERT_EQ(timed.size(), kReply9010.size());
    for (std::size_t i = 0; i < timed.size(); ++i) {
        EXPECT_EQ(timed[i].first, kReply9010[i]);
        EXPECT_EQ(timed[i].second, i < 5 ? 1500 : 1750) << "byte " << i;
    }
}

// An item fault applies to every read of 9010 until cleared, and 9011 is untouched. A next-fault
// overrides it for one request, after which the item fault returns; clearFaults removes both.
TEST_F(MeterFaultTest, ItemFaultHitsEveryRequestOfThatItemAndNextFaultWins) {
    sim::Fault error;
    error.errorStatus = 0x40;
    m_meter.setItemFault(0x9010, error);
    const Bytes errorReply = {0xFE, 0xFE, 0x68, 0x01, 0x00, 0x00, 0x00, 0x00,
                              0x00, 0x68, 0xC1, 0x01, 0x73, 0x06, 0x16};
    EXPECT_EQ(exchange(kRead9010), errorReply);
    EXPECT_EQ(exchange(kRead9010), errorReply);
    EXPECT_EQ(exchange(kRead9011).size(), 20u);

    sim::Fault silent;
    silent.silent = true;
    m_meter.setNextFault(silent);
    EXPECT_TRUE(exchange(kRead9010).empty());
    EXPECT_EQ(exchange(kRead9010), errorReply);
    m_meter.clearFaults();
    EXPECT_EQ(exchange(kRead9010), kReply9010);
}

// The request to another meter's address is not answered and does not use up the pending fault.
// Only the next answered request consumes it, and the one after that is normal.
TEST_F(MeterFaultTest, NextFaultWaitsForARequestThatIsAnswered) {
    sim::Fault silent;
    silent.silent = true;
    m_meter.setNextFault(silent);
    const Bytes otherMeter = {0x68, 0x12, 0x90, 0x78, 0x56, 0x34, 0x12,
                              0x68, 0x01, 0x02, 0x43, 0xC3, 0x8F, 0x16};
    EXPECT_TRUE(exchange(otherMeter).empty());
    EXPECT_TRUE(exchange(kRead9010).empty());
    EXPECT_EQ(exchange(kRead9010), kReply9010);
}

}  // namespace
}  // namespace sim_test::faults
