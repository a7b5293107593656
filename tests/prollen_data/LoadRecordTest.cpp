/*
 * Drives CLoadRecordScreen over the fixture's simulated meter: each test calls opening(), sets
 * m_option or m_time, calls read(), then checks the request bytes written, m_time, m_fields and
 * the host status. The tests cover the frame sent for each option and check that reading a record
 * back by its own time with kGivenTime returns the same fields. They also cover how broken
 * records, an absent record and failed or refused reads show.
 */
#include "prollen/app/screens/LoadRecordScreen.h"
#include "tests/prollen/SimFixture.h"

namespace prollen_test {
namespace {

using prollen::CLoadRecordScreen;

class LoadRecordScreen : public SimFixture {
protected:
    CLoadRecordScreen screen{comm};
};

TEST_F(LoadRecordScreen, SelectorsOnTheWire) {
    screen.opening();
    screen.m_option = CLoadRecordScreen::kEarliest;
    // History is cleared just before the read so hostWritten holds only this read's request.
    line.clearHistory();
    screen.read();
    EXPECT_EQ(line.hostWritten(),
              (Bytes{0x68, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x68, 0x01, 0x03, 0x45, 0x04, 0x34,
                     0xB6, 0x16, 0x00, 0x00, 0x00, 0x00}));
    // After a kEarliest read, m_time holds the time of the record that came back, not what was set
    // before.
    EXPECT_EQ(screen.m_time, QStringLiteral("03181200"));

    screen.m_option = CLoadRecordScreen::kGivenTime;
    screen.m_time = QStringLiteral("03181230");
    line.clearHistory();
    screen.read();
    EXPECT_EQ(line.hostWritten(),
              (Bytes{0x68, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x68, 0x01, 0x07, 0x43, 0x04,
                     0x34, 0x63, 0x45, 0x4B, 0x36, 0xE1, 0x16, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(screen.m_fields[prollen::kVoltageA], QStringLiteral("220.17"));
}

TEST_F(LoadRecordScreen, TheRecordTimeAsksForTheSameRecordAgain) {
    // Current (the newest whole record), latest (the one before), then by its time.
    const struct {
        int option;
        QString time;
    } cases[] = {{CLoadRecordScreen::kCurrent, QStringLiteral("03181300")},
                 {CLoadRecordScreen::kLatest, QStringLiteral("03181245")},
                 {CLoadRecordScreen::kEarliest, QStringLiteral("03181200")}};
    for (const auto& c : cases) {
        screen.opening();
        screen.m_option = c.option;
        screen.read();
        EXPECT_EQ(screen.m_time, c.time);
        // The fields are copied before they are cleared, so the second read has to fill every one
        // again for the comparison to hold.
        const auto fields = screen.m_fields;
        for (const QString& f : fields) EXPECT_NE(f, QStringLiteral("空"));
        screen.m_option = CLoadRecordScreen::kGivenTime;
        for (QString& f : screen.m_fields) f.clear();
        screen.read();
        EXPECT_EQ(screen.m_time, c.time);
        EXPECT_EQ(screen.m_fields, fields);
    }
}

TEST_F(LoadRecordScreen, BrokenRecordsNoRecordAndFailures) {
    screen.opening();
    // The meter's broken records, found by their times.
    screen.m_time = QStringLiteral("03181315");  // no sixth separator
    screen.read();
    // Only the demand fields show 无; fields before the sixth block, such as kQuadrant4, still
    // decode, and the status names block 6.
    EXPECT_EQ(screen.m_fields[prollen::kActiveDemand], QStringLiteral("无"));
    EXPECT_NE(screen.m_fields[prollen::kQuadrant4], QStringLiteral("空"));
    EXPECT_EQ(host.lastStatus(), QStringLiteral("负荷记录：第6块无结束分隔符"));
    screen.m_time = QStringLiteral("03181345");  // empty first block
    screen.read();
    EXPECT_EQ(screen.m_fields[prollen::kVoltageA], QStringLiteral("空"));
    EXPECT_NE(screen.m_fields[prollen::kFactorA], QStringLiteral("空"));
    EXPECT_EQ(host.lastStatus(), QStringLiteral("负荷记录：第1块为空"));

    // No record at that time: everything stays, the time field included.
    const auto fields = screen.m_fields;
    screen.m_time = QStringLiteral("01010000");
    screen.read();
    EXPECT_EQ(screen.m_time, QStringLiteral("01010000"));
    EXPECT_EQ(screen.m_fields, fields);

    // A byte after the end byte: the block is still taken whole.
    sim::Fault extra;
    extra.extraByteAfter = true;
    meter.setNextFault(extra);
    screen.m_time = QStringLiteral("03181230");
    screen.read();
    EXPECT_EQ(screen.m_fields[prollen::kVoltageA], QStringLiteral("220.17"));
    EXPECT_EQ(screen.m_fields[prollen::kReactiveDemand], QStringLiteral("3.2347"));

    // A failed or refused read: "空" everywhere, the time too.
    sim::Fault badSum;
    badSum.badChecksum = true;
    // Each fault is set for one read; m_option is put back to kCurrent before each, and the clock
    // is moved on between them.
    for (const sim::Fault& fault : {silentFault(), badSum}) {
        meter.setNextFault(fault);
        screen.m_option = CLoadRecordScreen::kCurrent;
        host.clear();
        screen.read();
        EXPECT_EQ(screen.m_time, QStringLiteral("空"));
        for (const QString& f : screen.m_fields) EXPECT_EQ(f, QStringLiteral("空"));
        clock.advance(5000);
    }
    // Only the status of the last case, the bad checksum, is checked once the loop ends.
    EXPECT_EQ(host.lastStatus(), QStringLiteral("校验和不正确"));
}

}  // namespace
}  // namespace prollen_test
