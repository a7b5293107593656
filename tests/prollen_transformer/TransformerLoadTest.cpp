/*
 * Tests the transformer load screen's read() against the simulated meter. It covers daily records
 * chosen by day, load kinds chosen by index, and ticked single items. Each read() pass sends only
 * the requests its ticks and choices call for, and writes texts into m_grids, m_load and
 * m_singles. SetUp runs opening() and then empties the meter's request log, so RequestedIds sees
 * only what the test's own reads sent. A failed or unchecked reply puts 无 or 无效 in place of a
 * value.
 */
#include "prollen/app/screens/TransformerLoad.h"
#include "tests/prollen/SimFixture.h"

namespace prollen_test {
namespace {

using Screen = prollen::CTransformerLoad;

// The identifiers of the requests the meter heard, in order.
std::vector<std::uint16_t> RequestedIds(const sim::MeterSim& meter) {
    std::vector<std::uint16_t> ids;
    // The identifier sits little-endian at offsets 10 and 11, and each byte is carried with 0x33
    // added. For example, line bytes 0x34 and 0x19 give 0x01 and 0xE6, so the id is 0xE601.
    // Requests of 11 bytes or fewer are skipped rather than read past their end.
    for (const Bytes& r : meter.requests())
        if (r.size() > 11)
            ids.push_back(static_cast<std::uint16_t>(std::uint8_t(r[10] - 0x33) |
                                                     std::uint8_t(r[11] - 0x33) << 8));
    return ids;
}

// A daily record whose value i is the BCD number i.
Bytes NumberedRecord() {
    Bytes record;
    for (int i = 0; i < Screen::kPlaces; ++i) {
        // Each value takes two bytes: the BCD of i first and 0x00 second. So i = 34 gives 0x34
        // 0x00, and the record is 2 * kPlaces bytes long.
        record.push_back(static_cast<std::uint8_t>((i / 10) << 4 | i % 10));
        record.push_back(0x00);
    }
    return record;
}

class TransformerLoad : public SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        screen.opening();
        // opening() runs before the log is emptied, so any requests it makes never show up in
        // RequestedIds.
        meter.clearRequests();
    }
    // Gives a direct reference into the screen's grid, so a test can reach one place by grid, row,
    // pair and slot.
    QString& cell(Screen::Grid g, Screen::Row r, int pair, Screen::Slot slot) {
        return screen.m_grids[g][r][pair][slot];
    }
    Screen screen{comm};
};

TEST_F(TransformerLoad, DailyRecordFillsItsPlacesIncludingTheCrossedOnes) {
    // Day 0 is item 0xE600. Its reply is the numbered record, so each cell's text tells which
    // value landed there; for example, 0.34 is value 34 shown with two decimals.
    meter.setItem(0xE600, NumberedRecord(), false);
    screen.m_dailyTick = true;
    screen.m_day = 0;
    screen.read();
    struct Case {
        Screen::Grid grid;
        Screen::Row row;
        int pair;
        Screen::Slot slot;
        const char* text;
    };
    const Case cases[] = {
        {Screen::Upper, Screen::Voltage, 0, Screen::Value, "0"},     // integer
        {Screen::Upper, Screen::Current, 2, Screen::Value, "0.05"},  // decimal
        {Screen::Upper, Screen::Current, 3, Screen::Value, "0.06"},  // total current
        {Screen::Upper, Screen::Reactive, 2, Screen::Time, "26"},
        {Screen::Upper, Screen::Active, 3, Screen::Value, "0.34"},  // minimum total current
        {Screen::Upper, Screen::Active, 3, Screen::Time, "48"},
        {Screen::Lower, Screen::Active, 3, Screen::Value, "13"},  // maximum temperature
        {Screen::Lower, Screen::Active, 3, Screen::Time, "27"},
        {Screen::Lower, Screen::Reactive, 3, Screen::Value, "41"},  // minimum temperature
        {Screen::Lower, Screen::Reactive, 3, Screen::Time, "55"},
        {Screen::Lower, Screen::Voltage, 1, Screen::Value, "29"},
        {Screen::Lower, Screen::Current, 0, Screen::Value, "0.31"},
        {Screen::Lower, Screen::Reactive, 2, Screen::Value, "0.40"},
        {Screen::Lower, Screen::Active, 0, Screen::Time, "49"},
        // Places no value goes to stay empty.
        {Screen::Upper, Screen::Voltage, 3, Screen::Value, ""},
        {Screen::Lower, Screen::Current, 3, Screen::Time, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cell(c.grid, c.row, c.pair, c.slot), QString::fromUtf8(c.text))
            << c.grid << c.row << c.pair << c.slot;
    // Every value of the record has a field of its own.
    QStringList shown;
    // Gathers every non-empty cell of both grids. The record holds kPlaces distinct values, so an
    // equal count with no duplicates removed means each value went to exactly one place.
    for (const auto& grid : screen.m_grids)
        for (const auto& row : grid)
            for (const auto& pair : row)
                for (const QString& f : pair)
                    if (!f.isEmpty()) shown << f;
    EXPECT_EQ(shown.size(), Screen::kPlaces);
    EXPECT_EQ(shown.removeDuplicates(), 0);
}

TEST_F(TransformerLoad, ChosenDayIsOneRequestOfItsOwnRecord) {
    screen.m_dailyTick = true;
    screen.m_day = 2;  // 上2日
    line.clearHistory();
    screen.read();
    // Only one request goes out, with no preamble bytes before the first 0x68; the chosen day is
    // carried inside that single request.
    EXPECT_EQ(line.hostWritten(), (Bytes{0x68, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x68, 0x01, 0x02,
                                         0x35, 0x19, 0x86, 0x16, 0x00}));
    // The demo meter's record of that day: voltage A 238 at 10:02, total current
    // minimum 6.37.
    EXPECT_EQ(cell(Screen::Upper, Screen::Voltage, 0, Screen::Value), QStringLiteral("238"));
    EXPECT_EQ(cell(Screen::Upper, Screen::Voltage, 0, Screen::Time), QStringLiteral("1002"));
    EXPECT_EQ(cell(Screen::Upper, Screen::Active, 3, Screen::Value), QStringLiteral("6.37"));
    // Day 39 asks for 0xE600 + 39 = 0xE627, and the time cell now shows that day's record, not the
    // one read for day 2.
    screen.m_day = 39;
    screen.read();
    EXPECT_EQ(RequestedIds(meter).back(), 0xE627);
    EXPECT_EQ(cell(Screen::Upper, Screen::Voltage, 0, Screen::Time), QStringLiteral("1039"));
}

TEST_F(TransformerLoad, LoadKindsRequestTheirFieldsInOrder) {
    struct Case {
        int kind;
        std::vector<std::uint16_t> ids;
        const char* a;
        const char* fourth;
    };
    const Case cases[] = {
        // Load rates read A, B, C, then the supply reliability.
        {1, {0xE411, 0xE412, 0xE413, 0xE410}, " 66.54", " 99.97"},
        {0, {0xE401, 0xE402, 0xE403, 0xE400}, " 65.43", " 99.98"},
        {4, {0xE501, 0xE502, 0xE503}, " 98.76", ""},
        {7, {0xE531, 0xE532, 0xE533}, " 97.65", ""},
        {9, {0xE704, 0xE705, 0xE706}, "45678", ""},
        {23, {0xE73A, 0xE73B, 0xE73C}, "68", ""},
    };
    for (const Case& c : cases) {
        // Each case starts from opening() and an emptied request log, so the ids belong to this
        // kind alone. The fourth text must be empty for kinds 4, 7, 9 and 23 even though kinds 1
        // and 0 filled it, so nothing from an earlier case carries over.
        screen.opening();
        meter.clearRequests();
        screen.m_loadTick = true;
        screen.m_kind = c.kind;
        screen.read();
        EXPECT_EQ(RequestedIds(meter), c.ids) << c.kind;
        EXPECT_EQ(screen.m_load[0], QString::fromUtf8(c.a)) << c.kind;
        EXPECT_EQ(screen.m_load[3], QString::fromUtf8(c.fourth)) << c.kind;
    }
}

TEST_F(TransformerLoad, SingleItemsReadOnlyWhatIsTickedInOrder) {
    // Only 过压时间 B: only B352.
    screen.m_singleTicks[Screen::OverB] = true;
    screen.read();
    // Ticking one item sends one request; unticked items cost no traffic.
    EXPECT_EQ(RequestedIds(meter), std::vector<std::uint16_t>{0xB352});
    EXPECT_EQ(screen.m_singles[Screen::OverB], QStringLiteral(" 11.00"));
    EXPECT_TRUE(screen.m_singles[Screen::OverA].isEmpty());

    // Everything: deviations (signed), overvoltage A, B, C, total, then the rest.
    meter.setItem(0xB666, {0x23, 0x01, 0x80}, false);
    meter.clearRequests();
    // fill(true) ticks every single item. The expected list below fixes the order the screen sends
    // them in, using the signed B666 reply set just above.
    screen.m_singleTicks.fill(true);
    screen.read();
    EXPECT_EQ(RequestedIds(meter),
              (std::vector<std::uint16_t>{0xB666, 0xB667, 0xB668, 0xB351, 0xB352, 0xB353, 0xB350,
                                          0xB661, 0xB664, 0xB665}));
    // DeviationA comes from the plain bytes 23 01 80 set for B666: the top bit of the last byte
    // gives the minus sign and the digits read 1.23. The other values come from the simulated
    // meter's own data.
    const std::pair<Screen::Single, const char*> expected[] = {
        {Screen::DeviationA, "-  1.23"}, {Screen::DeviationB, "-  2.05"},
        {Screen::DeviationC, "  0.87"},  {Screen::OverTotal, " 36.75"},
        {Screen::Frequency, "50.00"},    {Screen::Temperature, " 36.50"},
        {Screen::Unbalance, "  8.25"},
    };
    for (const auto& [single, text] : expected)
        EXPECT_EQ(screen.m_singles[single], QString::fromUtf8(text)) << single;
}

TEST_F(TransformerLoad, FailedRequestsShowNoneInsteadOfTheOldValues) {
    screen.m_dailyTick = screen.m_loadTick = true;
    screen.m_day = 1;
    screen.m_kind = 0;
    screen.m_singleTicks[Screen::DeviationA] = screen.m_singleTicks[Screen::OverB] = true;
    screen.read();
    // Checks the premise that the first pass filled this cell, so finding 无 here later proves the
    // second pass overwrote it.
    ASSERT_NE(cell(Screen::Lower, Screen::Reactive, 3, Screen::Time), QStringLiteral("无"));

    // The record, the B field of the load rate and B352 fail; the rest is read afresh.
    meter.setItemFault(0xE601, silentFault());
    meter.setItemFault(0xE402, silentFault());
    meter.setItemFault(0xB352, silentFault());
    screen.read();
    // With the record failed, no grid cell may keep its earlier number: each cell is either empty
    // or 无.
    for (const auto& grid : screen.m_grids)
        for (const auto& row : grid)
            for (const auto& pair : row)
                for (const QString& f : pair)
                    EXPECT_TRUE(f.isEmpty() || f == QStringLiteral("无")) << f.toStdString();
    EXPECT_EQ(cell(Screen::Upper, Screen::Voltage, 0, Screen::Value), QStringLiteral("无"));
    EXPECT_EQ(screen.m_load[1], QStringLiteral("无"));
    // The fourth field (0xE400) still answers, so one failed field does not stop the rest of the
    // load kind.
    EXPECT_EQ(screen.m_load[3], QStringLiteral(" 99.98"));
    EXPECT_EQ(screen.m_singles[Screen::OverB], QStringLiteral("无"));
    EXPECT_EQ(screen.m_singles[Screen::DeviationA], QStringLiteral("  1.23"));
}

TEST_F(TransformerLoad, UnchosenListReadsNothingForItAndSaysSo) {
    screen.m_dailyTick = true;
    screen.m_loadTick = true;
    screen.m_singleTicks[Screen::Frequency] = true;
    // No day and no kind have been chosen since opening(), so those two ticks send nothing.
    screen.read();
    // The other ticked items still run.
    EXPECT_EQ(RequestedIds(meter), std::vector<std::uint16_t>{0xB661});
    // Both missing lists are named in a single message, not one box each.
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_TRUE(host.messages[0].contains(QStringLiteral("请选择抄录的日期")));
    EXPECT_TRUE(host.messages[0].contains(QStringLiteral("负荷数据的种类")));
    EXPECT_TRUE(screen.m_load[0].isEmpty());

    // Only the day missing: the message names that list alone.
    host.clear();
    meter.clearRequests();
    // Kind 8 is now chosen while the day still is not, so the load requests go out and the message
    // names only the day.
    screen.m_kind = 8;
    screen.m_singleTicks.fill(false);
    screen.read();
    EXPECT_EQ(RequestedIds(meter), (std::vector<std::uint16_t>{0xE701, 0xE702, 0xE703}));
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_FALSE(host.messages[0].contains(QStringLiteral("种类")));
}

TEST_F(TransformerLoad, UntrustedRepliesNeverReadPastTheirData) {
    // A value that is not BCD shows as invalid; the rest of the record is read.
    Bytes record = NumberedRecord();
    // Puts 0x3A, which is not BCD, in the first byte of value 34, the value that lands in
    // Upper/Active/3.
    record[2 * 34] = 0x3A;
    meter.setItem(0xE600, record, false);
    // A record two bytes short fails the reply check: nothing of it is shown.
    meter.setItem(0xE601, Bytes(110, 0x11), false);
    // The 0x0C in the middle byte is not BCD, so the signed field shows 无效 even though the sign
    // byte is fine.
    meter.setItem(0xB667, {0x05, 0x0C, 0x80}, false);
    screen.m_dailyTick = true;
    screen.m_day = 0;
    screen.m_singleTicks[Screen::DeviationB] = true;
    screen.read();
    EXPECT_EQ(cell(Screen::Upper, Screen::Active, 3, Screen::Value), QStringLiteral("无效"));
    // Value 41 from the same record still shows, so one bad value does not stop the rest of the
    // record.
    EXPECT_EQ(cell(Screen::Lower, Screen::Reactive, 3, Screen::Value), QStringLiteral("41"));
    EXPECT_EQ(screen.m_singles[Screen::DeviationB], QStringLiteral("无效"));

    screen.m_day = 1;
    screen.read();
    // A reply that fails the check shows 无, the same as no reply at all, not 无效.
    EXPECT_EQ(cell(Screen::Lower, Screen::Reactive, 3, Screen::Value), QStringLiteral("无"));
}

TEST_F(TransformerLoad, StopEndsThePassBetweenRequests) {
    screen.m_loadTick = true;
    screen.m_kind = 12;
    // Stop is asked for once the first request is out. Only 0xE711 goes out, so the stop check
    // runs before each further request.
    host.stopWhen = [this] { return meter.requests().size() >= 1; };
    screen.read();
    EXPECT_EQ(RequestedIds(meter), std::vector<std::uint16_t>{0xE711});
}

}  // namespace
}  // namespace prollen_test
