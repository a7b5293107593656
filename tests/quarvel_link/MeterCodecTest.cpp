/*
 * Checks the meter codec helpers by feeding them fixed inputs and comparing exact results: text
 * padding, digit-pair to byte packing, BCD encoding, Beijing clock bytes, password blocks, reply
 * patterns, read-reply parsing, layout decoding and month identifier codes. Reply data in these
 * tests carries the 0x33 offset on every byte, so expected texts are the values after that offset
 * is removed. Every test builds its own input, so no state is shared and the tests can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <vector>

#include "quarvel/link/CommandCycle.h"
#include "quarvel/link/MeterCodec.h"

using quarvel::Bytes;

namespace {

// Source literals hold UTF-8, so they are decoded explicitly rather than through the default
// QString conversion.
QString U(const char* text) {
    return QString::fromUtf8(text);
}

// Times are built in UTC so the Beijing conversion under test does not depend on the machine's
// local zone.
QDateTime Utc(int y, int mo, int d, int h, int mi, int s) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

TEST(MeterCodecPadding, FillsLeftOrRightWithTheGivenCharacterAndKeepsLongerTexts) {
    const struct {
        const char* text;
        int width;
        char fill;
        quarvel::PadSide side;
        const char* expected;
    } cases[] = {
        {"123", 12, 'A', quarvel::PadSide::Right, "123AAAAAAAAA"},
        {"", 12, 'A', quarvel::PadSide::Right, "AAAAAAAAAAAA"},
        {"2468", 12, '0', quarvel::PadSide::Left, "000000002468"},
        {"123", 12, '9', quarvel::PadSide::Left, "999999999123"},
        {"22", 4, '0', quarvel::PadSide::Right, "2200"},
        {"1234567", 4, '0', quarvel::PadSide::Left, "1234567"},
    };
    // The last row shows that a text longer than the width comes back unchanged, not cut.
    for (const auto& c : cases)
        EXPECT_EQ(quarvel::PadText(U(c.text), c.width, QLatin1Char(c.fill), c.side), U(c.expected))
            << c.text;
    // The short forms pad with '0': PadLeft puts the fill before the text and PadRight after it.
    EXPECT_EQ(quarvel::PadLeft(U("7"), 2), "07");
    EXPECT_EQ(quarvel::PadRight(U("0403"), 12), "040300000000");
}

TEST(MeterCodecPairs, TakeTheListedPairsOrTheLastPairFirst) {
    // Offsets 0, 6, 4 and 2 take "05", "00", "50" and "01" in that order, so the listed order, not
    // the text order, decides the bytes.
    EXPECT_EQ(quarvel::PairBytes(U("05015000"), {0, 6, 4, 2}), (Bytes{0x05, 0x00, 0x50, 0x01}));
    // A pair past the end of the text gives 0x00; a half pair reads as one digit.
    EXPECT_EQ(quarvel::PairBytes(U("123"), {0, 2, 4}), (Bytes{0x12, 0x03, 0x00}));
    // The pairs are 12 34 56 and come out reversed, last pair first.
    EXPECT_EQ(quarvel::PairsLowFirst(U("123456"), 3), (Bytes{0x56, 0x34, 0x12}));
    EXPECT_EQ(quarvel::PairsLowFirst(U("02112900"), 4), (Bytes{0x00, 0x29, 0x11, 0x02}));
    // 'A' counts as a hex digit, so "3A" packs to 0x3A; the six pairs 12 3A AA AA AA AA are then
    // written last first.
    EXPECT_EQ(quarvel::AddressBytes(U("123AAAAAAAAA")),
              (Bytes{0xAA, 0xAA, 0xAA, 0xAA, 0x3A, 0x12}));
    EXPECT_EQ(quarvel::AddressBytes(U("000000001234")),
              (Bytes{0x34, 0x12, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(quarvel::AddressText({0x34, 0x12, 0xAA, 0xAA, 0xAA, 0xAA}), "AAAAAAAA1234");
    // Fewer than six bytes give an empty address text.
    EXPECT_EQ(quarvel::AddressText({0x34, 0x12}), "");
}

TEST(MeterCodecBcd, EncodesNumbersAndRefusesBytesThatAreNotBcd) {
    EXPECT_EQ(quarvel::NumberToBcd(45), 0x45);
    EXPECT_EQ(quarvel::NumberToBcd(7), 0x07);
    // Only the two lowest decimal digits survive (2026 gives 26), and a negative number gives
    // 0x00.
    EXPECT_EQ(quarvel::NumberToBcd(2026), 0x26);
    EXPECT_EQ(quarvel::NumberToBcd(-3), 0x00);
    EXPECT_EQ(quarvel::NumberToBcdBytes(1234, 3), (Bytes{0x34, 0x12, 0x00}));
    // Digits beyond the requested byte count are dropped: 123456 in two bytes keeps 56 34.
    EXPECT_EQ(quarvel::NumberToBcdBytes(123456, 2), (Bytes{0x56, 0x34}));
    EXPECT_TRUE(quarvel::IsBcdByte(0x99));
    EXPECT_FALSE(quarvel::IsBcdByte(0x9A));
    EXPECT_FALSE(quarvel::IsBcdByte(0xA0));

    // Reply bytes carry the 0x33 offset: 0x67 0x45 0x33 0x33 is 34 12 00 00.
    const Bytes energy{0x67, 0x45, 0x33, 0x33};
    EXPECT_EQ(quarvel::ReplyBcdNumber(energy, 0, 4), 1234u);
    EXPECT_EQ(quarvel::ReplyBcdNumber(energy, 1, 1), 12u);
    EXPECT_EQ(quarvel::ReplyDigits(energy, 0, 4), QStringLiteral("00001234"));
    // 0x33 + 0x1A is not BCD: no number, and the text shows its hexadecimal digits.
    const Bytes damaged{0x4D, 0x45};
    // 0x4D minus 0x33 is 0x1A, which has a nibble above 9, so the number is refused while the
    // digit text still shows it in lowercase hex.
    EXPECT_EQ(quarvel::ReplyBcdNumber(damaged, 0, 2), std::nullopt);
    EXPECT_EQ(quarvel::ReplyDigits(damaged, 0, 2), QStringLiteral("121a"));
    // Bytes that are not all there: nothing, never a read past the end.
    EXPECT_EQ(quarvel::ReplyBcdNumber(energy, 2, 3), std::nullopt);
    // Offset 5 is past the four bytes, but offset 4 with count 0 sits exactly at the end and gives
    // an empty text.
    EXPECT_EQ(quarvel::ReplyDigits(energy, 5, 0), std::nullopt);
    EXPECT_EQ(quarvel::ReplyDigits(energy, 4, 0), QString());
}

TEST(MeterCodecClock, BeijingTimeRollsTheCalendarOverWithTheHours) {
    const struct {
        QDateTime utc;
        Bytes clock;  // ss mm hh DD MM YY
        Bytes date;   // WW DD MM YY
        Bytes time;   // ss mm hh
    } cases[] = {
        {Utc(2026, 3, 31, 17, 30, 5),
         {0x05, 0x30, 0x01, 0x01, 0x04, 0x26},
         {0x03, 0x01, 0x04, 0x26},
         {0x05, 0x30, 0x01}},
        {Utc(2026, 12, 31, 20, 0, 0),
         {0x00, 0x00, 0x04, 0x01, 0x01, 0x27},
         {0x05, 0x01, 0x01, 0x27},
         {0x00, 0x00, 0x04}},
        {Utc(2026, 3, 8, 9, 59, 59),
         {0x59, 0x59, 0x17, 0x08, 0x03, 0x26},
         {0x00, 0x08, 0x03, 0x26},
         {0x59, 0x59, 0x17}},  // a Sunday: weekday 0
    };
    // The first row, 17:30 UTC on 31 March, becomes 01:30 on 1 April with weekday 3, so the date
    // bytes follow the hour rollover. The second row rolls into the next year as well.
    for (const auto& c : cases) {
        EXPECT_EQ(quarvel::BeijingClockBytes(c.utc), c.clock) << c.utc.toString().toStdString();
        EXPECT_EQ(quarvel::BeijingDateBytes(c.utc), c.date) << c.utc.toString().toStdString();
        EXPECT_EQ(quarvel::BeijingTimeBytes(c.utc), c.time) << c.utc.toString().toStdString();
    }
}

TEST(MeterCodecClock, BroadcastClockFrameGoesToNinesWithControl08) {
    // One preamble byte and one count16 are set so the expected frame has a fixed length. The data
    // field is the first clock row's bytes, 05 30 01 01 04 26, each raised by 0x33.
    quarvel::CycleSettings settings;
    settings.countFe = 1;
    settings.count16 = 1;
    EXPECT_EQ(quarvel::BroadcastClockFrame(Utc(2026, 3, 31, 17, 30, 5), settings),
              (Bytes{0xFE, 0x68, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x68, 0x08,
                     0x06, 0x38, 0x63, 0x34, 0x34, 0x37, 0x59, 0x07, 0x16, 0x16}));
}

TEST(MeterCodecPasswords, ThreeFormsPadOnTheLeftAndSendTheLastPairFirst) {
    // The level byte comes first. The password is padded on the left to six digits and sent last
    // pair first, so "12" becomes 000012 and gives 12 00 00.
    EXPECT_EQ(quarvel::LevelPasswordBlock(0x01, U("482913")), (Bytes{0x01, 0x13, 0x29, 0x48}));
    EXPECT_EQ(quarvel::LevelPasswordBlock(0x00, U("12")), (Bytes{0x00, 0x12, 0x00, 0x00}));
    // Padding here is to eight digits, so six digits leave a 0x00 high byte.
    EXPECT_EQ(quarvel::EightDigitPasswordBlock(U("123456")), (Bytes{0x56, 0x34, 0x12, 0x00}));
    EXPECT_EQ(quarvel::EightDigitPasswordBlock(U("12345678")), (Bytes{0x78, 0x56, 0x34, 0x12}));
    EXPECT_EQ(quarvel::ThreeBytePassword(U("507319")), (Bytes{0x19, 0x73, 0x50}));
    EXPECT_EQ(quarvel::ThreeBytePassword(U("")), (Bytes{0x00, 0x00, 0x00}));
}

TEST(MeterCodecPatterns, RenderJoinsByteTextsAndRefusesShortData) {
    // Data bytes as received: 0x33 + value.
    Bytes data;
    // The test adds the 0x33 offset to each value so the data looks as a meter sends it. The tenth
    // value, 0x1A, is deliberately not BCD.
    for (int v : {0x00, 0x50, 0x01, 0x05, 0x30, 0x14, 0x28, 0x03, 0x1A, 0x99, 0x10, 0x20})
        data.push_back(static_cast<std::uint8_t>(v + 0x33));
    const struct {
        const char* pattern;
        int needed;
        const char* text;  // nullptr: too short
    } cases[] = {
        {"B3B2B1B0", 4, "05015000"},
        {"B0B3B2B1", 4, "00050150"},
        {"B1B0  B3B2", 4, "5000  0501"},
        {"B3B2B1B0,B7B6B5B4", 8, "05015000,03281430"},
        {"B11B10B9B8", 12, "2010991a"},
        {"B8", 9, "1a"},
        {"B12", 13, nullptr},
        {"B99999999999", 65537, nullptr},  // an absurd index is bounded, not overflowed
        {"  ", 0, "  "},
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        // The bytes needed are the highest Bn index plus one, so "B8" needs 9. An oversized index
        // is capped at 65537, so the data is always too short for it.
        EXPECT_EQ(quarvel::PatternBytesNeeded(c.pattern), c.needed) << c.pattern;
        const std::optional<QString> text = quarvel::RenderPattern(c.pattern, data);
        // Spaces in a pattern are copied through as written. A pattern with no Bn at all needs no
        // data.
        if (c.text)
            EXPECT_EQ(text, U(c.text)) << c.pattern;
        else
            EXPECT_EQ(text, std::nullopt) << c.pattern;
    }
}

TEST(MeterCodecReplies, ReadReplyNeedsControl81TheIdentifierAndAllItsBytes) {
    // 68 addr 68 81 L DI0 DI1 data... (checksum and 16 are not looked at here).
    auto frame = [](std::uint8_t control, std::uint8_t length, const Bytes& data) {
        // The layout is 68, a six-byte address, 68, the control byte, the length byte and then the
        // data.
        Bytes f{0x68, 1, 0, 0, 0, 0, 0, 0x68, control, length};
        f.insert(f.end(), data.begin(), data.end());
        return f;
    };
    const std::optional<quarvel::ReadReply> reply =
        quarvel::ParseReadReply(frame(0x81, 4, {0x43, 0xF3, 0x45, 0x67, 0x00, 0x16}));
    ASSERT_TRUE(reply);
    // The identifier bytes 43 F3 minus the offset are 10 C0, read low byte first, which gives
    // 0xC010.
    EXPECT_EQ(reply->di, 0xC010);
    // The data excludes the two identifier bytes, so a length of 4 yields two bytes. They keep
    // their 0x33 offset, and the bytes past the length are ignored.
    EXPECT_EQ(reply->data, (Bytes{0x45, 0x67}));

    EXPECT_FALSE(quarvel::ParseReadReply(frame(0x84, 4, {0x43, 0xF3, 0x45, 0x67})));
    // A length of 1 cannot even hold the two identifier bytes.
    EXPECT_FALSE(quarvel::ParseReadReply(frame(0x81, 1, {0x43, 0xF3})));
    // The length byte announces more than arrived.
    EXPECT_FALSE(quarvel::ParseReadReply(frame(0x81, 6, {0x43, 0xF3, 0x45, 0x67})));
    // A frame that ends at the control byte, with no length byte, is refused.
    EXPECT_FALSE(quarvel::ParseReadReply({0x68, 1, 0, 0, 0, 0, 0, 0x68, 0x81}));
}

TEST(MeterCodecReplies, DecodeByIdentifierFillsOnlyWhenTheWholeLayoutArrived) {
    enum { kTotal, kPeak, kTime };
    static const quarvel::LayoutField kBlock[] = {{kTotal, "B3B2B1B0"}, {kPeak, "B7B6B5B4"}};
    static const quarvel::LayoutField kClock[] = {{kTime, "B2B1B0"}};
    // An empty layout stands for an identifier the decoder does not know.
    auto layoutOf = [](std::uint16_t di) -> quarvel::Layout {
        if (di == 0x901F) return kBlock;
        if (di == 0xC011) return kClock;
        return {};
    };
    std::vector<std::pair<int, QString>> filled;
    auto fill = [&filled](int field, const QString& text) { filled.emplace_back(field, text); };

    Bytes data;
    for (int v : {0x45, 0x23, 0x01, 0x00, 0x99, 0x88, 0x00, 0x00})
        data.push_back(static_cast<std::uint8_t>(v + 0x33));
    // With the offset removed the data reads 45 23 01 00 99 88 00 00. Read highest byte first,
    // that gives "00012345" and "00008899".
    EXPECT_EQ(quarvel::DecodeByIdentifier(0x901F, data, layoutOf, fill),
              quarvel::DecodeResult::Filled);
    EXPECT_EQ(filled,
              (std::vector<std::pair<int, QString>>{{kTotal, "00012345"}, {kPeak, "00008899"}}));

    filled.clear();
    data.pop_back();
    // Dropping one byte leaves seven bytes, one short of the B7 the layout needs.
    EXPECT_EQ(quarvel::DecodeByIdentifier(0x901F, data, layoutOf, fill),
              quarvel::DecodeResult::TooShort);
    EXPECT_EQ(quarvel::DecodeByIdentifier(0x9010, data, layoutOf, fill),
              quarvel::DecodeResult::Unknown);
    EXPECT_EQ(quarvel::DecodeByIdentifier(0xC011, Bytes{}, layoutOf, fill),
              quarvel::DecodeResult::TooShort);
    // Neither TooShort nor Unknown calls fill, so a partial layout never fills some fields and
    // leaves others out.
    EXPECT_TRUE(filled.empty());
}

TEST(MeterCodecMonthCodes, StepBySixteenSkippingCodesWithFBeforeTheLastDigit) {
    // Energy blocks: four per month from the third month back, starting at D79F.
    const quarvel::MonthCodes energy{0xD79F, 3, 11, 4};
    const struct {
        int month;
        std::uint16_t codes[4];
    } energyRows[] = {
        {3, {0xD79F, 0xD7AF, 0xD7BF, 0xD7CF}},  {4, {0xD7DF, 0xD7EF, 0xD80F, 0xD81F}},
        {5, {0xD82F, 0xD83F, 0xD84F, 0xD85F}},  {6, {0xD86F, 0xD87F, 0xD88F, 0xD89F}},
        {7, {0xD8AF, 0xD8BF, 0xD8CF, 0xD8DF}},  {8, {0xD8EF, 0xD90F, 0xD91F, 0xD92F}},
        {9, {0xD93F, 0xD94F, 0xD95F, 0xD96F}},  {10, {0xD97F, 0xD98F, 0xD99F, 0xD9AF}},
        {11, {0xD9BF, 0xD9CF, 0xD9DF, 0xD9EF}},
    };
    for (const auto& row : energyRows)
        for (int column = 0; column < 4; ++column) {
            EXPECT_EQ(energy.code(row.month, column), row.codes[column])
                << row.month << "/" << column;
            int month = -1;
            int found = -1;
            ASSERT_TRUE(energy.find(row.codes[column], month, found));
            EXPECT_EQ(month, row.month);
            EXPECT_EQ(found, column);
        }

    // Demand blocks use the same rule from D4CF.
    const quarvel::MonthCodes demand{0xD4CF, 3, 11, 4};
    // D4CF, D4DF and D4EF come first, D4FF is skipped, and the fourth code is D50F.
    EXPECT_EQ(demand.code(3, 3), 0xD50F);
    EXPECT_EQ(demand.code(7, 2), 0xD60F);
    EXPECT_EQ(demand.code(11, 0), 0xD6EF);
    EXPECT_EQ(demand.code(11, 1), 0xD70F);
    EXPECT_EQ(demand.code(11, 3), 0xD72F);

    int month = -1;
    int column = -1;
    // A skipped code has no month or column. D9EF is the last code of month 11, so DA0F lies past
    // the range.
    EXPECT_FALSE(energy.find(0xD7FF, month, column));  // skipped
    EXPECT_FALSE(energy.find(0xD9FF, month, column));
    EXPECT_FALSE(energy.find(0xDA0F, month, column));  // after the last month
    // The code is zero, so the check is false, for a month outside 3 to 11 or a column outside 0
    // to 3.
    EXPECT_FALSE(energy.code(2, 0));
    EXPECT_FALSE(energy.code(12, 0));
    EXPECT_FALSE(energy.code(3, 4));
}

}  // namespace
