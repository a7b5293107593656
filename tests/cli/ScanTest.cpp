// The scan and the simulated bus it is tried against: several meters on one
// in-memory line with the virtual clock, so time-outs and budgets are exact.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <memory>

#include "cli/core/Scan.h"
#include "common/platform/Clock.h"
#include "common/platform/MemoryLine.h"
#include "sim/MeterBus.h"
#include "sim/MeterSim.h"
#include "sim/Persona.h"

namespace {

using platform::Bytes;

class ScanOnBus : public ::testing::Test {
protected:
    void SetUp() override {
        line.attach(&bus);
        ASSERT_TRUE(line.hostPort().open(QStringLiteral("bus")));
    }
    void TearDown() override { line.attach(nullptr); }

    sim::MeterSim& addMeter(const QString& address) {
        auto meter = std::make_unique<sim::MeterSim>(clock);
        EXPECT_TRUE(sim::applyPersona(*meter, QStringLiteral("anhui")));
        EXPECT_TRUE(meter->setAddress(address));
        meter->setAnswerBroadcastAddress(true);
        return bus.add(std::move(meter));
    }

    // Sends one frame at 2400 8E1 and collects what comes back within 500 ms.
    Bytes exchange(const Bytes& request, int baud = 2400, platform::Parity parity = platform::Parity::Even) {
        platform::LineSettings settings;
        settings.baud = baud;
        settings.parity = parity;
        line.hostPort().setLine(settings);
        for (std::uint8_t b : request) line.hostPort().writeByte(b);
        Bytes out;
        std::uint8_t byte = 0;
        while (line.hostPort().readByte(byte, 500) == platform::ReadResult::Byte) out.push_back(byte);
        return out;
    }

    platform::VirtualClock clock;
    platform::MemoryLine line{clock};
    sim::MeterBus bus;
};

// C032 read at the broadcast address: FE FE FE FE 68 99 99 99 99 99 99 68 01 02 65 F3 CS 16.
const Bytes kBroadcastRead = {0xFE, 0xFE, 0xFE, 0xFE, 0x68, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99,
                              0x68, 0x01, 0x02, 0x65, 0xF3, 0xC1, 0x16};

TEST_F(ScanOnBus, ScanRequestIsTheAddressReadOnTheWire) {
    EXPECT_EQ(cli::scanRequest({0x99, 0x99, 0x99, 0x99, 0x99, 0x99}, 4), kBroadcastRead);
    EXPECT_EQ(cli::scanRequest({0x07, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}, 0),
              (Bytes{0x68, 0x07, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0x68, 0x01, 0x02, 0x65, 0xF3, 0x84, 0x16}));
}

TEST_F(ScanOnBus, BusAnswersByAddressWildcardAndBroadcastAndMixesCollisions) {
    addMeter(QStringLiteral("000000001201"));
    addMeter(QStringLiteral("000000003402"));
    // Broadcast: both answer at once; the mixed frame is no valid reply.
    const Bytes both = exchange(kBroadcastRead);
    ASSERT_FALSE(both.empty());
    EXPECT_EQ(both[2], 0x68);  // the frame's skeleton survives ...
    EXPECT_EQ(both[3], 0x01 & 0x02);  // ... its address bytes are ANDed
    // A0 = 01 under wildcards: one meter, a clean reply carrying its address.
    const Bytes one = exchange(cli::scanRequest({0x01, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}, 4));
    ASSERT_GE(one.size(), 10u);
    EXPECT_EQ(Bytes(one.begin() + 2, one.begin() + 11),
              (Bytes{0x68, 0x01, 0x12, 0x00, 0x00, 0x00, 0x00, 0x68, 0x81}));
    // A0 = 03: nobody.
    EXPECT_TRUE(exchange(cli::scanRequest({0x03, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}, 4)).empty());
}

TEST_F(ScanOnBus, MismatchedRateOrFormatHearsGarbageAndChangesNothing) {
    sim::MeterSim& meter = addMeter(QStringLiteral("000000001201"));
    bus.setRate(2400);
    bus.setFormat(sim::parseLineFormat(QStringLiteral("8E1")));
    struct Case {
        int baud;
        platform::Parity parity;
        bool clean;
    };
    for (const Case& c : {Case{2400, platform::Parity::Even, true}, Case{1200, platform::Parity::Even, false},
                          Case{2400, platform::Parity::None, false}}) {
        SCOPED_TRACE(c.baud);
        meter.clearRequests();
        const Bytes reply = exchange(kBroadcastRead, c.baud, c.parity);
        ASSERT_FALSE(reply.empty());
        const bool hasStart = std::find(reply.begin(), reply.end(), 0x68) != reply.end();
        EXPECT_EQ(hasStart, c.clean);
        EXPECT_EQ(meter.requests().size(), c.clean ? 1u : 0u);  // a garbled request reaches no meter
    }
}

TEST_F(ScanOnBus, FindsThreeMetersAt2400Even8AndNoneAtOtherFormats) {
    for (const char* a : {"000000001201", "000000003402", "000000005603"}) addMeter(QString::fromLatin1(a));
    // Two meters that differ only above the lowest byte make the search go deeper.
    bus.meter(2).setAddress(QStringLiteral("000000005601"));
    bus.setRate(2400);
    bus.setFormat(sim::parseLineFormat(QStringLiteral("8E1")));
    cli::ScanOptions options;
    options.replyTimeoutMs = 300;
    const std::int64_t start = clock.tickMs();
    const cli::ScanResult result = cli::scanPort(line.hostPort(), clock, options, {});
    ASSERT_EQ(result.found.size(), 3u);
    QStringList addresses;
    for (const cli::ScanFound& f : result.found) {
        addresses << f.address;
        EXPECT_EQ(f.rate, 2400);
        EXPECT_EQ(f.format, QStringLiteral("8E1"));
        EXPECT_EQ(f.replyMs, 20);
        EXPECT_FALSE(f.shared);
    }
    addresses.sort();
    EXPECT_EQ(addresses, (QStringList{QStringLiteral("000000001201"), QStringLiteral("000000003402"),
                                      QStringLiteral("000000005601")}));
    ASSERT_EQ(result.tried.size(), 12u);
    for (const cli::ScanTried& t : result.tried) {
        SCOPED_TRACE(qPrintable(QStringLiteral("%1 %2").arg(t.rate).arg(t.format)));
        if (t.rate == 2400 && t.format == QStringLiteral("8E1")) {
            EXPECT_EQ(t.result, QStringLiteral("meters"));
            // The broadcast read, then 100 requests for the lowest byte and 100 under the shared 01.
            EXPECT_EQ(t.requests, 201);
        } else {
            EXPECT_EQ(t.result, QStringLiteral("garbage"));
            EXPECT_EQ(t.requests, 1);  // one request per format that is not understood
        }
    }
    // Nothing but reads went out.
    for (std::size_t i = 0; i < bus.size(); ++i)
        for (const Bytes& frame : bus.meter(i).requests()) EXPECT_EQ(frame[8], 0x01);
    EXPECT_FALSE(result.budgetSpent);
    EXPECT_LT(clock.tickMs() - start, 200 * 400);
    const QJsonObject plan = cli::planTemplate(QStringLiteral("/dev/ttyUSB0"), result);
    const QJsonObject settings = plan[QStringLiteral("meters")].toArray()[0][QStringLiteral("settings")].toObject();
    EXPECT_EQ(settings[QStringLiteral("BAUD")].toString(), QStringLiteral("2400"));
    EXPECT_EQ(settings[QStringLiteral("CHECK")].toString(), QStringLiteral("3"));
    EXPECT_EQ(settings[QStringLiteral("DATA")].toString(), QStringLiteral("8"));
}

// A meter that answers after the time-out is heard during the next request: it is
// checked at its own address, and the pattern that heard it is asked again.
TEST_F(ScanOnBus, LateAnswerIsNotTakenForTheNextPattern) {
    addMeter(QStringLiteral("000000001201"));
    addMeter(QStringLiteral("000000003402"));
    sim::MeterSim& late = addMeter(QStringLiteral("000000005603"));
    int heard = 0;
    late.setRequestHook([&heard](sim::MeterSim& meter) {
        if (++heard == 5) {  // broadcast, 00, 01, 02, then 03 AA AA AA AA AA
            sim::Fault slow;
            slow.delayMs = 350;
            meter.setNextFault(slow);
        }
    });
    cli::ScanOptions options;
    options.rates = {2400};
    options.formats = {QStringLiteral("8E1")};
    options.replyTimeoutMs = 300;
    const cli::ScanResult result = cli::scanPort(line.hostPort(), clock, options, {});
    ASSERT_EQ(result.found.size(), 3u);
    EXPECT_EQ(result.found[2].address, QStringLiteral("000000005603"));
    // The broadcast read, 100 patterns, the late meter at its own address and 04 once more.
    EXPECT_EQ(result.requests, 103);
}

TEST_F(ScanOnBus, OneMeterAloneIsFoundFromTheBroadcastAnswer) {
    addMeter(QStringLiteral("112233445566"));
    cli::ScanOptions options;
    options.rates = {1200};
    options.formats = {QStringLiteral("8E1")};
    const cli::ScanResult result = cli::scanPort(line.hostPort(), clock, options, {});
    ASSERT_EQ(result.found.size(), 1u);
    EXPECT_EQ(result.found[0].address, QStringLiteral("112233445566"));
    EXPECT_EQ(result.requests, 2);  // the broadcast read and the check at its own address
}

TEST_F(ScanOnBus, SilentBusCostsOneTimeOutPerFormatAndKeepsItsBudget) {
    cli::ScanOptions options;
    options.replyTimeoutMs = 500;
    {
        const std::int64_t start = clock.tickMs();
        const cli::ScanResult all = cli::scanPort(line.hostPort(), clock, options, {});
        EXPECT_TRUE(all.found.empty());
        EXPECT_EQ(all.requests, 12);
        for (const cli::ScanTried& t : all.tried) EXPECT_EQ(t.result, QStringLiteral("silent"));
        EXPECT_LE(clock.tickMs() - start, 12 * 500 + 12 * 50);
    }
    options.budgetMs = 2000;
    const std::int64_t start = clock.tickMs();
    const cli::ScanResult bounded = cli::scanPort(line.hostPort(), clock, options, {});
    EXPECT_TRUE(bounded.budgetSpent);
    EXPECT_LE(clock.tickMs() - start, 2000 + 500 + 50);
    EXPECT_EQ(bounded.tried.back().result, QStringLiteral("budget"));
}

TEST_F(ScanOnBus, StopEndsTheScanWithinOneWait) {
    addMeter(QStringLiteral("000000001201"));
    addMeter(QStringLiteral("000000003402"));
    int asked = 0;
    const std::int64_t start = clock.tickMs();
    const cli::ScanResult result =
        cli::scanPort(line.hostPort(), clock, cli::ScanOptions{}, [&] { return ++asked > 40; });
    EXPECT_TRUE(result.interrupted);
    EXPECT_LT(clock.tickMs() - start, 40 * 50 + 500);
}

}  // namespace
