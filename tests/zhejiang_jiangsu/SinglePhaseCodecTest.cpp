// The texts and bytes the Zhejiang and Jiangsu screens share.
#include <gtest/gtest.h>

#include "SinglePhaseCodec.h"
#include "SinglePhaseFixture.h"

namespace {

using namespace quarvel::singlephase;
using singlephase_test::HexText;

// The number is padded on the left with the fill to twelve digits and sent in pairs from the
// right; a blank or empty fill falls back to emptyFill, an empty number gives all fill, and a full
// twelve-digit number needs none.
TEST(SinglePhaseCodec, AddressHeaderPadsTheNumberWithTheFillCharacter) {
    struct Case {
        const char* number;
        const char* fill;
        QChar emptyFill;
        const char* header;
    } cases[] = {
        {"123", "9", QLatin1Char('9'), "68 23 91 99 99 99 99 68"},
        {"123", "A", QLatin1Char('9'), "68 23 A1 AA AA AA AA 68"},
        {"123", "", QLatin1Char('9'), "68 23 91 99 99 99 99 68"},
        {"123", " ", QLatin1Char('9'), "68 23 91 99 99 99 99 68"},  // a blank is no fill
        {"123", "", QLatin1Char('A'), "68 23 A1 AA AA AA AA 68"},
        {"", "9", QLatin1Char('9'), "68 99 99 99 99 99 99 68"},
        {"000000000001", "9", QLatin1Char('9'), "68 01 00 00 00 00 00 68"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HexText(FillAddressHeader(QString::fromLatin1(c.number),
                                            QString::fromLatin1(c.fill), c.emptyFill)),
                  c.header)
            << c.number << " fill '" << c.fill << "'";
}

// The first four bytes are the total of the rates, then each rate follows, all BCD, low byte
// first; zeroRates adds that many zero rates at the end.
TEST(SinglePhaseCodec, BlockEnergyTotalIsTheSumOfTheRatesKeptToEightDigits) {
    struct Case {
        std::vector<QString> rates;
        int zeroRates;
        const char* bytes;
    } cases[] = {
        {{"100", "200", "", "50"},
         0,
         "50 03 00 00 00 01 00 00 00 02 00 00 00 00 00 00 50 00 00 00"},
        // Jiangsu: three rates and a fourth of zero.
        {{"100", "200", "50"}, 1, "50 03 00 00 00 01 00 00 00 02 00 00 50 00 00 00 00 00 00 00"},
        // Four full rates: 399999996 keeps its last eight digits; no overflow.
        {{"99999999", "99999999", "99999999", "99999999"},
         0,
         "96 99 99 99 99 99 99 99 99 99 99 99 99 99 99 99 99 99 99 99"},
        // Only leading digits count; a text without them is 0.
        {{"12ab", "", "", "3"}, 0, "15 00 00 00 AB 12 00 00 00 00 00 00 00 00 00 00 03 00 00 00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HexText(BlockEnergyBytes(c.rates, c.zeroRates)), c.bytes) << c.bytes;
}

// Reading stops at the first non-digit and after eighteen digits, so a 26-digit text gives
// eighteen nines.
TEST(SinglePhaseCodec, LeadingNumberTakesDigitsUpToEighteen) {
    EXPECT_EQ(LeadingNumber(QStringLiteral("00012345")), 12345u);
    EXPECT_EQ(LeadingNumber(QStringLiteral("12a34")), 12u);
    EXPECT_EQ(LeadingNumber(QString()), 0u);
    EXPECT_EQ(LeadingNumber(QStringLiteral("99999999999999999999999999")), 999999999999999999u);
}

// Each six-character field is sent in pairs from the right; the first empty or 000000 field ends
// the list, and segments is set to the number sent.
TEST(SinglePhaseCodec, DaySegmentsEndAtTheFirstEmptyOrZeroField) {
    int segments = -1;
    const QString third[] = {"000001", "080002", "000000", "120003"};
    EXPECT_EQ(HexText(DaySegmentBytes(third, segments)), "01 00 00 02 00 08");
    EXPECT_EQ(segments, 2);
    const QString first[] = {"", "080002"};
    EXPECT_TRUE(DaySegmentBytes(first, segments).empty());
    EXPECT_EQ(segments, 0);
    const QString shortText[] = {"802"};  // padded on the left: 000802
    EXPECT_EQ(HexText(DaySegmentBytes(shortText, segments)), "02 08 00");
}

// Each byte less 0x33 is 02 00 08, 04 00 22, and a stray 0D; whole three-byte groups become 080002
// and 220004, and the stray byte is dropped.
TEST(SinglePhaseCodec, DaySegmentRepliesFillWholeSegmentsAndZeroTheRest) {
    QString fields[4] = {"x", "x", "x", "x"};
    // Two segments and a stray byte (offset kept): 08:00 tariff 2, 22:00 tariff 4.
    EXPECT_TRUE(DecodeDaySegments(singlephase_test::Hex("35 33 3B 37 33 55 40"), fields));
    EXPECT_EQ(fields[0], "080002");
    EXPECT_EQ(fields[1], "220004");
    EXPECT_EQ(fields[2], "000000");
    EXPECT_EQ(fields[3], "000000");
    // Fewer bytes than one segment returns false and leaves every field as it was.
    QString untouched[2] = {"x", "x"};
    EXPECT_FALSE(DecodeDaySegments(singlephase_test::Hex("35 33"), untouched));
    EXPECT_EQ(untouched[0], "x");
}

// The byte less 0x33 is read as two decimal digits; 0x1A has a digit above 9, so it gives -1.
TEST(SinglePhaseCodec, DisplayTimeReadsTheDigitsAsDecimal) {
    EXPECT_EQ(DisplayTimeValue(0x33 + 0x15), 15);
    EXPECT_EQ(DisplayTimeValue(0x33 + 0x05), 5);
    EXPECT_EQ(DisplayTimeValue(0x33 + 0x99), 99);
    EXPECT_EQ(DisplayTimeValue(0x33 + 0x1A), -1);
}

// UTC 17:30:05 on 03-31 plus eight hours is 01:30:05 on 04-01, so the computer's date reads
// 26040103, with 03 for the Wednesday.
TEST(SinglePhaseCodec, ClockComparisonUsesBeijingTime) {
    const QDateTime utc(QDate(2026, 3, 31), QTime(17, 30, 5), Qt::UTC);  // 04-01 01:30:05, Wed
    EXPECT_EQ(DateComparison(QStringLiteral("26040103"), utc),
              QStringLiteral(" 电表日期为：26040103 计算机日期为：26040103"));
    EXPECT_EQ(TimeComparison(QStringLiteral("013000"), utc),
              QStringLiteral(" 电表时钟为：013000 计算机时钟为：013005"));
}

}  // namespace
