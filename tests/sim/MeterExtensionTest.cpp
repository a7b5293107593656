// Items and commands added from outside: hooks and command handlers.
#include "SimFixture.h"

namespace sim_test {
namespace {

using MeterExtensionTest = SimTest;

// A read hook registered for 1234 receives the request bytes that follow the identifier. What it
// returns is sent as the item's data. This lambda echoes the first of those bytes twice, and gives
// no data when none follow.
TEST_F(MeterExtensionTest, ReadHookSeesTheRequestBytesAfterTheIdentifier) {
    m_meter.setReadHook(0x1234, [](const sim::MeterSim&, const Bytes& args) {
        return args.empty() ? std::nullopt : std::optional<Bytes>(Bytes{args[0], args[0]});
    });
    // Read 1234 with one extra byte 07.
    const Bytes read = {0x68, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x68,
                        0x01, 0x03, 0x67, 0x45, 0x3A, 0xBB, 0x16};
    EXPECT_EQ(exchange(read), (Bytes{0xFE, 0xFE, 0x68, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x68,
                                     0x81, 0x04, 0x67, 0x45, 0x3A, 0x3A, 0x76, 0x16}));
}

// The hook counts its calls and accepts only an empty value (status 0). The count shows whether a
// request reached it.
TEST_F(MeterExtensionTest, WriteHookRunsAfterThePasswordCheck) {
    int calls = 0;
    m_meter.setWriteHook(0xD410, [&calls](sim::MeterSim&, const Bytes& value) -> std::uint8_t {
        ++calls;
        return value.empty() ? 0 : sim::kStatusIllegalData;
    });
    // D410 with no value and password 482913, at level 1 (right) and level 0 (changed below).
    const Bytes level1 = {0x68, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x68, 0x04,
                          0x06, 0x43, 0x07, 0x34, 0x46, 0x5C, 0x7B, 0x76, 0x16};
    // The level-1 request carries the right password, so the hook runs, returns 0 and the meter
    // acknowledges with an empty reply.
    EXPECT_EQ(exchange(level1), (Bytes{0xFE, 0xFE, 0x68, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x68,
                                       0x84, 0x00, 0x55, 0x16}));
    // After the level-0 password is changed to 111111, the same 482913 block at level 0 no longer
    // matches.
    ASSERT_TRUE(m_meter.setPassword(0, QStringLiteral("111111")));
    const Bytes level0 = {0x68, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x68, 0x04,
                          0x06, 0x43, 0x07, 0x33, 0x46, 0x5C, 0x7B, 0x75, 0x16};
    // The wrong password is refused with an error reply before the hook is reached.
    EXPECT_EQ(exchange(level0), (Bytes{0xFE, 0xFE, 0x68, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x68,
                                       0xC4, 0x01, 0x37, 0xCD, 0x16}));
    // One call in total: only the request that passed the password check reached the hook.
    EXPECT_EQ(calls, 1);
}

TEST_F(MeterExtensionTest, CommandHandlerAnswersItsControlCode) {
    std::vector<bool> broadcasts;
    // A handler owns every request with control code 11. It records each request's broadcast flag,
    // stays silent for broadcasts, and otherwise answers with control 91, the first data byte and
    // that byte plus one (38 becomes 38 39).
    m_meter.setCommandHandler(0x11, [&broadcasts](sim::MeterSim&, const sim::Request& request) {
        broadcasts.push_back(request.broadcast);
        if (request.broadcast) return std::optional<sim::Reply>();
        return std::optional<sim::Reply>(
            sim::Reply{0x91, {request.data.at(0), static_cast<std::uint8_t>(request.data[0] + 1)}});
    });
    const Bytes own = {0x68, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
                       0x68, 0x11, 0x01, 0x38, 0x1B, 0x16};
    const Bytes broadcast = {0x68, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99,
                             0x68, 0x11, 0x01, 0x38, 0xB0, 0x16};
    EXPECT_EQ(exchange(own), (Bytes{0xFE, 0xFE, 0x68, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x68,
                                    0x91, 0x02, 0x38, 0x39, 0xD5, 0x16}));
    // The handler returned no reply for the broadcast, so nothing goes on the line.
    EXPECT_TRUE(exchange(broadcast).empty());
    // Both requests reached the handler in order: first the own address, then the broadcast.
    EXPECT_EQ(broadcasts, (std::vector<bool>{false, true}));
}

TEST_F(MeterExtensionTest, HandlerCanFallBackToTheStandardReply) {
    // The handler takes over control code 01 and defers to standardReply only when the second data
    // byte is 0x90. Every other read under 01 gets no reply at all.
    m_meter.setCommandHandler(0x01, [](sim::MeterSim& meter, const sim::Request& request) {
        if (request.data.size() >= 2 && request.data[1] == 0x90)
            return meter.standardReply(request);
        return std::optional<sim::Reply>();
    });
    const Bytes read9010 = {0x68, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
                            0x68, 0x01, 0x02, 0x43, 0xC3, 0xDA, 0x16};
    const Bytes readC030 = {0x68, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
                            0x68, 0x01, 0x02, 0x63, 0xF3, 0x2A, 0x16};
    // 9010 passes the test and gets the ordinary 20-byte read reply.
    EXPECT_EQ(exchange(read9010).size(), 20u);
    // C030 fails the test, so the handler's empty result leaves the line silent.
    EXPECT_TRUE(exchange(readC030).empty());
}

}  // namespace
}  // namespace sim_test
