/*
 * Drives the variable-table, user-defined-data and two Xining load screens against the simulated
 * meter of SimFixture. Each test sets tick boxes and choices on a screen, then calls read(), which
 * sends one request per ticked item. It then checks the exact frame the host wrote, the
 * identifiers the meter heard, or the texts put into the screen's fields. opening() clears earlier
 * ticks, so each block starts from a known state. A faulted item leaves "无" in the fields it
 * feeds, while the other items of the same pass still fill.
 */
#include "prollen/app/screens/UserDefinedData.h"
#include "prollen/app/screens/VariableTable.h"
#include "prollen/app/screens/XiningLoad.h"
#include "tests/prollen/SimFixture.h"

namespace prollen_test {
namespace {

// Row indexes of the variable table.
constexpr int kStartRow = 4, kFullLossRow = 2, kCurrentLossRow = 3, kCurrentRow = 7,
              kFactorRow = 10;

TEST_F(SimFixture, VariableTableReadsTickedBoxesAndKeepsTimeZeros) {
    prollen::CVariableTable screen(comm);
    screen.opening();
    // Only the current of phase B: one request for B622, 05 01 shows 1.05.
    screen.m_gridTicks[kCurrentRow][1] = true;
    meter.setItem(0xB622, {0x05, 0x01});
    // Clearing the history first leaves only this read's frame in hostWritten.
    line.clearHistory();
    screen.read();
    EXPECT_EQ(line.hostWritten(), (Bytes{0x68, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x68, 0x01,
                                         0x02, 0x55, 0xE9, 0x76, 0x16, 0x00}));
    // The value bytes are shown with two decimals, so the whole exchange is checked from frame to
    // text.
    EXPECT_EQ(screen.m_grid[kCurrentRow][1], QStringLiteral("1.05"));

    // Power factor 00 10 is 1.000; a start time keeps its leading zero; "无" on failure.
    screen.opening();
    // The earlier tick is gone after opening(), so only the three boxes set here are requested, as
    // the count of three below confirms.
    screen.m_gridTicks[kFactorRow][3] = true;
    screen.m_gridTicks[kStartRow][0] = true;
    screen.m_singleTicks[1] = true;  // 编程时间
    meter.setItem(0xB650, {0x00, 0x10});
    meter.setItem(0xB331, {0x30, 0x12, 0x18, 0x03});
    meter.setItemFault(0xB210, silentFault());
    // A stale text in the single field shows that a failed read replaces it with "无" rather than
    // leaving it.
    screen.m_singles[1] = QStringLiteral("旧");
    meter.clearRequests();
    screen.read();
    EXPECT_EQ(meter.requests().size(), 3u);
    // The four bytes 30 12 18 03 come out in reverse order, 03 18 12 30, and the leading zero
    // stays.
    EXPECT_EQ(screen.m_grid[kStartRow][0], QStringLiteral("03181230"));
    EXPECT_EQ(screen.m_grid[kFactorRow][3], QStringLiteral("1.000"));
    EXPECT_EQ(screen.m_singles[1], QStringLiteral("无"));
}

TEST_F(SimFixture, VariableTableTickAllLeavesTheLossRowsAndReadsEverythingElse) {
    prollen::CVariableTable screen(comm);
    screen.opening();
    // A loss-row tick set before tickAll(true) survives both tickAll(true) and tickAll(false), so
    // both calls skip the loss rows.
    screen.m_gridTicks[kFullLossRow][2] = true;
    screen.tickAll(true);
    EXPECT_EQ(screen.m_gridTicks[kFullLossRow], (std::array<bool, 4>{false, false, true, false}));
    EXPECT_EQ(screen.m_gridTicks[kCurrentLossRow], (std::array<bool, 4>{}));
    EXPECT_TRUE(screen.m_gridTicks[0][3]);
    EXPECT_TRUE(screen.m_singleTicks[6]);
    // Every item of the table is there on the persona.
    screen.read();
    // Every other box is now ticked, so a full read must leave no "无" in any grid cell or single
    // field.
    for (int r = 0; r < prollen::CVariableTable::kRows; ++r)
        for (const QString& f : screen.m_grid[r]) EXPECT_NE(f, QStringLiteral("无")) << r;
    for (const QString& f : screen.m_singles) EXPECT_NE(f, QStringLiteral("无"));
    screen.tickAll(false);
    EXPECT_EQ(screen.m_gridTicks[kFullLossRow], (std::array<bool, 4>{false, false, true, false}));
    EXPECT_FALSE(screen.m_gridTicks[0][3]);
}

TEST_F(SimFixture, UserDefinedDataByKindAndOccurrence) {
    // Both expectations, and the E000/E001 pair used below for the first kind, fit 0xE000 +
    // kind*16 + (occurrence - 1): for kind 16, occurrence 3 this is 16*16 + 2 = 0x102.
    EXPECT_EQ(prollen::CUserDefinedData::identifier(16, 3), 0xE102);
    EXPECT_EQ(prollen::CUserDefinedData::identifier(38, 10), 0xE269);
    // Thirty-nine names give kinds 0 to 38, so kind 38 used below is the last.
    EXPECT_EQ(prollen::CUserDefinedData::kindNames().size(), 39);

    prollen::CUserDefinedData screen(comm);
    screen.opening();
    screen.m_kind = 16;
    // Tick 2 is the third occurrence, so the single frame asks for identifier(16, 3).
    screen.m_ticks[2] = true;
    line.clearHistory();
    screen.read();
    EXPECT_EQ(line.hostWritten(), (Bytes{0x68, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x68, 0x01,
                                         0x02, 0x35, 0x14, 0x81, 0x16, 0x00}));

    // No kind chosen counts as the first; the meter's reply carries both numbers.
    screen.opening();
    screen.m_ticks[0] = screen.m_ticks[1] = true;
    // Eight reply bytes: the first four become the time and the last four the value.
    meter.setItem(0xE000, {0x30, 0x12, 0x18, 0x03, 0x45, 0x23, 0x01, 0x00});
    meter.setItemFault(0xE001, silentFault());
    screen.read();
    // The time keeps the received byte order, while the value below is reversed: 45 23 01 00 gives
    // 00012345.
    EXPECT_EQ(screen.m_times[0], QStringLiteral("30121803"));
    EXPECT_EQ(screen.m_values[0], QStringLiteral("00012345"));
    EXPECT_TRUE(screen.m_failure[0].isEmpty());
    EXPECT_EQ(screen.m_times[1], QStringLiteral("无"));
    EXPECT_EQ(screen.m_values[1], QStringLiteral("无"));
    EXPECT_EQ(screen.m_failure[1], QStringLiteral("无"));
    // A good read after the failed one fills the first two fields and leaves its "无".
    meter.clearFaults();
    // No opening() before this read, so the kind and the two ticks of the failed pass are reused.
    screen.read();
    EXPECT_NE(screen.m_times[1], QStringLiteral("无"));
    EXPECT_NE(screen.m_values[1], QStringLiteral("无"));
    // The failure field is not cleared by a later successful read.
    EXPECT_EQ(screen.m_failure[1], QStringLiteral("无"));

    // All ten of the last kind answer, each with its own value.
    screen.m_kind = 38;
    // The kind changes without reopening; tickAll(true) then ticks all ten occurrences of kind 38.
    screen.tickAll(true);
    screen.read();
    QStringList values;
    // Each value must differ from every one seen before it, which shows that every occurrence was
    // answered on its own.
    for (const QString& v : screen.m_values) {
        EXPECT_FALSE(values.contains(v));
        values << v;
    }
    EXPECT_EQ(screen.m_values[9], QStringLiteral("00038101"));
}

TEST_F(SimFixture, XiningOneReadsItemsInOrderWithTheirLengths) {
    prollen::CXiningLoadOne screen(comm);
    screen.opening();
    // With every item ticked, the month and extreme choices decide which identifiers and which
    // fields are used.
    screen.m_ticks.fill(true);
    screen.m_month = 1;
    screen.m_extreme = 4;  // this month's neutral current: the A fields only
    meter.clearRequests();
    screen.read();
    // The order is not numeric: D913 is requested last, after D933.
    const std::uint16_t expected[] = {0xD910, 0xD911, 0xD912, 0xD914, 0xD915, 0xD916, 0xD917,
                                      0xD918, 0xD921, 0xD936, 0xD932, 0xD933, 0xD913};
    // Each identifier is rebuilt from bytes 10 and 11 of the frame, low byte first, each lowered
    // by 0x33.
    const auto requests = meter.requests();
    ASSERT_EQ(requests.size(), std::size(expected));
    for (std::size_t i = 0; i < requests.size(); ++i)
        EXPECT_EQ(std::uint8_t(requests[i][10] - 0x33) | std::uint8_t(requests[i][11] - 0x33) << 8,
                  expected[i])
            << i;
    // Fields 18, 19, 21 and 22 stay empty because the chosen extreme fills only the A fields.
    for (int i = 0; i < 34; ++i) {
        if (i == 18 || i == 19 || i == 21 || i == 22) {
            EXPECT_TRUE(screen.m_fields[i].isEmpty()) << i;  // B and C of the extremes
        } else {
            EXPECT_FALSE(screen.m_fields[i].isEmpty()) << i;
            EXPECT_NE(screen.m_fields[i], QStringLiteral("无")) << i;
        }
    }
    // length() gives the reply size an item expects; tick 10, whose reply is the 14 bytes set
    // below, expects 14.
    EXPECT_EQ(screen.length(prollen::CXiningLoadOne::kQualification), 27);
    EXPECT_EQ(screen.length(10), 14);

    // D932 this month: 0.4500 at 03181230.
    meter.setItem(0xD932, {0x00, 0x45, 0x00, 0x30, 0x12, 0x18, 0x03,
                           0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0x01});
    meter.setItemFault(0xD913, silentFault());
    // Only ticks 10 and 12 are read: the first feeds D932 into fields 23 to 26, the second the
    // faulted D913 into fields 31 to 33.
    screen.m_ticks.fill(false);
    screen.m_ticks[10] = screen.m_ticks[12] = true;
    screen.read();
    EXPECT_EQ(screen.m_fields[23], QStringLiteral("0.4500"));
    EXPECT_EQ(screen.m_fields[24], QStringLiteral("03181230"));
    EXPECT_EQ(screen.m_fields[25], QStringLiteral("1.0000"));
    EXPECT_EQ(screen.m_fields[26], QStringLiteral("01010000"));
    for (int i = 31; i < 34; ++i) EXPECT_EQ(screen.m_fields[i], QStringLiteral("无"));
}

TEST_F(SimFixture, XiningTwoReadsOneDayOfHourlyValues) {
    prollen::CXiningLoadTwo screen(comm);
    screen.opening();
    screen.m_day = 1;
    screen.m_data = 1;
    // Day 1 with data kind 1 selects D926, whose 144-byte reply holds 24 hours by three columns of
    // two bytes.
    EXPECT_EQ(screen.identifier(), 0xD926);
    EXPECT_EQ(screen.length(), 144);
    line.clearHistory();
    screen.read();
    EXPECT_EQ(line.hostWritten(), (Bytes{0x68, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x68, 0x01,
                                         0x02, 0x59, 0x0C, 0x9D, 0x16, 0x00}));
    // Item D926 (55590): cell c holds 555900 + c, two bytes: 5900 + c, two decimals.
    EXPECT_EQ(screen.m_values[0][0], QStringLiteral("59.00"));
    EXPECT_EQ(screen.m_values[23][0], QStringLiteral("59.23"));
    EXPECT_EQ(screen.m_values[0][1], QStringLiteral("59.24"));
    EXPECT_EQ(screen.m_values[23][2], QStringLiteral("59.71"));

    // Neutral current: column B is demand of three bytes, four decimals.
    screen.m_data = 2;
    // Changing both day and data moves the identifier to D92A.
    screen.m_day = 2;
    screen.read();
    EXPECT_EQ(screen.identifier(), 0xD92A);
    EXPECT_EQ(screen.m_values[0][1], QStringLiteral("55.5964"));
    EXPECT_EQ(screen.m_values[0][2], QStringLiteral("59.88"));

    // Data 0 and day 0 select D922; with it faulted, every hourly cell of every column shows "无".
    meter.setItemFault(0xD922, silentFault());
    screen.m_data = 0;
    screen.m_day = 0;
    screen.read();
    for (const auto& hour : screen.m_values)
        for (const QString& v : hour) EXPECT_EQ(v, QStringLiteral("无"));
}

}  // namespace
}  // namespace prollen_test
