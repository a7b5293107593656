/*
 * Checks CRegisterReads of the energy, demand and demand-time kinds against the fixture's
 * simulated meter. Tests set the month, type, direction and tick members, call read(), and then
 * look at the request bytes, the meter's recorded requests, m_total, m_tariffs and the host
 * status. They cover the frame for each choice and reply decoding per kind. They also cover the
 * rule tying quadrant directions to the reactive type, the 无 shown after every refusal, and a stop
 * part way through fifteen items.
 */
#include "prollen/app/screens/RegisterReads.h"
#include "tests/prollen/SimFixture.h"

namespace prollen_test {
namespace {

using Kind = prollen::CRegisterReads::Kind;

class RegisterScreens : public SimFixture {
protected:
    // A screen as it opens, with only the given item ticked (0 the total, 1..14 a tariff).
    void tickOnly(prollen::CRegisterReads& screen, int item) {
        screen.opening();
        screen.m_totalTick = item == 0;
        if (item > 0) screen.m_tariffTicks[item - 1] = true;
    }
};

TEST_F(RegisterScreens, RequestFramesByMonthTypeDirectionAndTariff) {
    struct Case {
        Kind kind;
        int month, type, direction, item;
        Bytes sent;
    };
    // Each frame is the full 15-byte request the host writes; the cases differ only in the two
    // identifier bytes at indexes 10 and 11 and the checksum after them.
    const Case cases[] = {
        {Kind::Energy, 1, 1, 3, 1,
         {0x68, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x68, 0x01, 0x02, 0x74, 0xC8, 0x74, 0x16, 0x00}},
        {Kind::Energy, 0, 0, 0, 12,
         {0x68, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x68, 0x01, 0x02, 0x4F, 0xC3, 0x4A, 0x16, 0x00}},
        {Kind::Energy, 0, 1, 5, 0,
         {0x68, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x68, 0x01, 0x02, 0x93, 0xC4, 0x8F, 0x16, 0x00}},
        {Kind::Demand, 2, 1, 5, 14,
         {0x68, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x68, 0x01, 0x02, 0xA1, 0xDC, 0xB5, 0x16, 0x00}},
        {Kind::DemandTime, 0, 0, 1, 0,
         {0x68, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x68, 0x01, 0x02, 0x53, 0xE3, 0x6E, 0x16, 0x00}},
    };
    for (const auto& c : cases) {
        prollen::CRegisterReads screen(comm, c.kind);
        tickOnly(screen, c.item);
        screen.m_month = c.month;
        screen.m_type = c.type;
        screen.m_direction = c.direction;
        line.clearHistory();
        screen.read();
        EXPECT_EQ(line.hostWritten(), c.sent) << c.item;
    }

    // Tariff 1 and the total, 上月, 无功, 2象限: 9541, then 9540.
    prollen::CRegisterReads screen(comm, Kind::Energy);
    tickOnly(screen, 1);
    screen.m_totalTick = true;
    screen.m_month = 1;
    screen.m_type = 1;
    screen.m_direction = 3;
    meter.clearRequests();
    screen.read();
    const auto requests = meter.requests();
    // One request goes out per ticked item. Indexes 10 and 11 hold the identifier low byte first,
    // each raised by 0x33, so 9541 gives 0x41 + 0x33 = 0x74 and 0x95 + 0x33 = 0xC8.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0][10], 0x74);
    EXPECT_EQ(requests[1][10], 0x73);
    EXPECT_EQ(requests[1][11], 0xC8);
}

TEST_F(RegisterScreens, RepliesBecomeFieldTexts) {
    meter.setItem(0x9010, {0x34, 0x12, 0x00, 0x00});
    // Register contents are given as plain bytes; 9011 holds a non-BCD digit, which tariff 1 of
    // the energy kind later shows as 无效.
    meter.setItem(0x9011, {0x3A, 0x12, 0x00, 0x00});  // not BCD
    meter.setItem(0xA010, {0x00, 0x45, 0x00});
    meter.setItem(0xB010, {0x30, 0x12, 0x18, 0x03});
    const struct {
        Kind kind;
        QString total;
    } cases[] = {{Kind::Energy, QStringLiteral("   12.34")},
                 {Kind::Demand, QStringLiteral("0.4500")},
                 {Kind::DemandTime, QStringLiteral("03181230")}};
    for (const auto& c : cases) {
        prollen::CRegisterReads screen(comm, c.kind);
        tickOnly(screen, 0);
        screen.read();
        EXPECT_EQ(screen.m_total, c.total);
    }
    prollen::CRegisterReads screen(comm, Kind::Energy);
    tickOnly(screen, 1);
    screen.read();
    EXPECT_EQ(screen.m_tariffs[0], QStringLiteral("无效"));

    // Every register of the persona answers, each with its own value.
    screen.opening();
    // With every tariff ticked, type 1 and direction 4, each text must differ from 无 and from
    // every other text, showing each tariff got its own reply.
    screen.m_tariffTicks.fill(true);
    screen.m_type = 1;
    screen.m_direction = 4;
    screen.read();
    QStringList seen;
    for (const QString& t : screen.m_tariffs) {
        EXPECT_NE(t, QStringLiteral("无"));
        EXPECT_FALSE(seen.contains(t)) << t.toStdString();
        seen << t;
    }
}

TEST_F(RegisterScreens, AQuadrantGoesWithReactiveOnly) {
    prollen::CRegisterReads screen(comm, Kind::Energy);
    screen.opening();
    auto controls = screen.controls();
    const auto find = [&](const QString& caption) -> screen::Control& {
        for (auto& c : controls)
            if (c.caption == caption) return c;
        throw std::runtime_error("no control");
    };
    screen.m_direction = 2;
    // Direction 2 with the 方向 hook fired forces m_type to kReactive; an active type with the 类型
    // hook fired then puts the direction back to kForward.
    find(QStringLiteral("方向")).edited();
    EXPECT_EQ(screen.m_type, prollen::CRegisterReads::kReactive);
    screen.m_type = prollen::CRegisterReads::kActive;
    find(QStringLiteral("类型")).edited();
    EXPECT_EQ(screen.m_direction, prollen::CRegisterReads::kForward);

    // Values set around the hooks (a settings file, a script): refused, nothing sent.
    screen.m_direction = 4;
    line.clearHistory();
    // Direction 4 with the active type, set without the hooks, makes read() send nothing and show
    // the message, and makes identifier(0) return 0.
    screen.read();
    EXPECT_TRUE(line.hostWritten().empty());
    EXPECT_EQ(host.messages,
              QStringList{QStringLiteral("有功只有正向和反向，象限只能与无功一起选择")});
    EXPECT_EQ(screen.identifier(0), 0);
}

TEST_F(RegisterScreens, EveryRefusalShowsNoneAndItsStatusNeverThePreviousValue) {
    prollen::CRegisterReads screen(comm, Kind::Energy);
    tickOnly(screen, 0);
    sim::Fault badSum;
    badSum.badChecksum = true;
    sim::Fault error;
    error.errorStatus = 0x02;
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString status;
    };
    const Case cases[] = {
        {"silent", [&] { meter.setNextFault(silentFault()); }, QStringLiteral("无应答")},
        {"checksum", [&] { meter.setNextFault(badSum); }, QStringLiteral("校验和不正确")},
        {"error reply", [&] { meter.setNextFault(error); },
         QStringLiteral("电表返回错误应答：数据标识错")},
        // The meter answers the broadcast address with its own.
        {"foreign address", [&] { set("DEVICE", QStringLiteral("999999999999")); },
         QStringLiteral("地址域不正确")},
        {"foreign identifier",
         [&] {
             meter.setCommandHandler(0x01, [](sim::MeterSim& m, const sim::Request& r) {
                 auto reply = m.standardReply(r);
                 // The handler flips the low bit of the first data byte of the standard reply, so
                 // the reply's identifier no longer matches the request.
                 if (reply && reply->data.size() >= 2) reply->data[0] ^= 0x01;
                 return reply;
             });
         },
         QStringLiteral("数据标识不正确")},
    };
    for (const auto& c : cases) {
        // Each case first reads once and asserts a real value, so the 无 seen after the fault
        // cannot be left over from an earlier case.
        screen.read();
        ASSERT_NE(screen.m_total, QStringLiteral("无")) << c.name;
        c.arrange();
        host.clear();
        screen.read();
        EXPECT_EQ(screen.m_total, QStringLiteral("无")) << c.name;
        EXPECT_EQ(host.lastStatus(), c.status) << c.name;
        set("DEVICE", QStringLiteral("112233445566"));
        meter.setCommandHandler(0x01, nullptr);
        clock.advance(1000);
    }
}

TEST_F(RegisterScreens, StopInTheMiddleOfAllFifteenItems) {
    prollen::CRegisterReads screen(comm, Kind::Energy);
    screen.opening();
    screen.m_tariffTicks.fill(true);
    for (QString& t : screen.m_tariffs) t = QStringLiteral("旧");
    meter.clearRequests();
    // stopWhen turns true once the meter holds five requests, so read() stops after the fifth.
    // Index 4 is left unchecked, and tariffs 5 to 13 must still hold 旧.
    host.stopWhen = [this] { return meter.requests().size() >= 5; };
    screen.read();
    EXPECT_EQ(meter.requests().size(), 5u);
    for (int t = 0; t < 4; ++t) EXPECT_NE(screen.m_tariffs[t], QStringLiteral("旧")) << t;
    for (int t = 5; t < 14; ++t) EXPECT_EQ(screen.m_tariffs[t], QStringLiteral("旧")) << t;
    EXPECT_TRUE(screen.m_total.isEmpty());
}

}  // namespace
}  // namespace prollen_test
