// The Shanghai frame functions against literal frames.
#include <gtest/gtest.h>

#include "ShanghaiFixture.h"
#include "quarvel/link/Shanghai.h"

namespace {

using namespace quarvel::shanghai;
using shanghai_test::Hex;
using shanghai_test::HexText;

// Nine- and ten-character texts put their third character in as its character code ('A' is 0x41),
// and anything past nine characters is ignored. Short digit forms pack reversed pairs padded with
// FF. Seven or eight characters and the empty text are refused.
TEST(ShanghaiAddress, FirstScreenRule) {
    struct Case {
        const char* text;
        const char* bytes;  // empty: refused
    };
    const Case cases[] = {
        {"246801", "01 68 24 FF FF FF"},
        {"1111", "11 11 FF FF FF FF"},
        {"12A345678", "78 56 34 41 12 FF"},
        {"12A3456789", "78 56 34 41 12 FF"},
        {"2468013", ""},
        {"24680135", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        // An empty expected byte string means MeterAddress must return nothing for that text.
        const auto address = MeterAddress(QString::fromLatin1(c.text));
        if (*c.bytes == 0) {
            EXPECT_FALSE(address) << c.text;
        } else {
            ASSERT_TRUE(address) << c.text;
            EXPECT_EQ(HexText(*address), c.bytes) << c.text;
        }
    }
}

TEST(ShanghaiAddress, SecondScreenRuleAndClockSetting) {
    EXPECT_EQ(HexText(SecondScreenAddress(QStringLiteral("1"))), "F1 FF FF FF FF FF");
    // An odd leading digit is padded with F ("2" becomes F2). With the second argument true, the
    // character byte 34 becomes FF.
    EXPECT_EQ(HexText(SecondScreenAddress(QStringLiteral("24680135"))), "35 01 68 34 F2 FF");
    EXPECT_EQ(HexText(SecondScreenAddress(QStringLiteral("24680135"), true)), "35 01 68 FF F2 FF");
    EXPECT_EQ(HexText(SecondScreenAddress(QStringLiteral("12A345678"))), "78 56 34 41 12 FF");
    EXPECT_EQ(HexText(BroadcastAddress()), "FF FF FF FF FF FF");
}

TEST(ShanghaiAddress, TextOfReplyAddressBytes) {
    EXPECT_EQ(AddressText(Hex("68 78 56 34 41 12 FF 68 14 00")), "12A345678");
    // A3 and A4 both 0xFF: the short form the address was typed in.
    EXPECT_EQ(AddressText(Hex("68 01 68 24 FF FF FF 68 14 00")), "246801");
    EXPECT_EQ(AddressText(Hex("68 F1 FF FF FF FF FF 68 14 00")), "1");
    // A3 that is no printable character shows as two hexadecimal digits.
    EXPECT_EQ(AddressText(Hex("68 35 01 68 07 F2 FF 68 14 00")), "F207680135");
    // Too few bytes: nothing is read past the end.
    EXPECT_EQ(AddressText(Hex("68 78 56 34 41 12")), "");
}

TEST(ShanghaiFrame, FixedPreambleAndTwoTrailers) {
    EXPECT_EQ(HexText(Frame(BroadcastAddress(), 0x94, {})),
              "FE FE 68 FF FF FF FF FF FF 68 94 00 5E 16 16");
    EXPECT_EQ(HexText(Frame(Hex("78 56 34 41 12 FF"), 0xD6, PasswordBytes("507319"))),
              "FE FE 68 78 56 34 41 12 FF 68 D6 03 4C A6 83 72 16 16");
    EXPECT_EQ(HexText(FrameWith(Hex("F1 FF FF FF FF FF"), 0x93, {}, 4, 0)),
              "FE FE FE FE 68 F1 FF FF FF FF FF 68 93 00 4F 16");
    // Settings that hold anything give a bounded frame.
    EXPECT_EQ(FrameWith(BroadcastAddress(), 0x93, {}, -5, 100000).size(), 12u + 64u);
}

TEST(ShanghaiFrame, ReplyCodeClearsBitSeven) {
    const std::pair<std::uint8_t, std::uint8_t> cases[] = {
        {0x94, 0x14}, {0xD3, 0x53}, {0xDB, 0x5B}, {0xE4, 0x64}, {0xA6, 0x26}, {0xED, 0x6D}};
    for (const auto& [request, reply] : cases) EXPECT_EQ(ReplyCode(request), reply);
}

TEST(ShanghaiFrame, PasswordBytesWithoutLevel) {
    EXPECT_EQ(HexText(PasswordBytes("507319")), "19 73 50");
    // Four digits still give three bytes, padded with a zero byte.
    EXPECT_EQ(HexText(PasswordBytes("1234")), "34 12 00");
}

TEST(ShanghaiPeriod, EncodeAndDecode) {
    struct Case {
        const char* text;
        const char* bytes;
        const char* decoded;
    };
    const Case cases[] = {
        {"083002", "30 C8", "083002"}, {"235903", "59 23", "235903"}, {"000001", "00 80", "000001"},
        {"120004", "00 52", "120004"}, {"221009", "10 62", "221004"},  // any other tariff is 04
    };
    for (const Case& c : cases) {
        const auto bytes = EncodePeriod(QString::fromLatin1(c.text));
        EXPECT_EQ(HexText(Bytes(bytes.begin(), bytes.end())), c.bytes) << c.text;
        EXPECT_EQ(DecodePeriod(bytes[0], bytes[1]), c.decoded) << c.text;
    }
    // Bytes no meter of sense sends still give a text of six characters.
    EXPECT_EQ(DecodePeriod(0xFF, 0xFF), "3fff02");
}

TEST(ShanghaiPeriod, TableRepeatsTheLastTickedPeriod) {
    std::array<QString, kPeriods> texts{"083002", "120001", "180003", "220004"};
    std::array<bool, kPeriods> ticked{true, true, false, true};
    const auto table = PeriodTable(texts, ticked);
    ASSERT_TRUE(table);
    // 083002 and 120001 (00 92, from 12|80) come first. The unticked third period ends the table
    // and 120001 fills the rest, so the ticked 220004 is never used.
    EXPECT_EQ(HexText(*table), "30 C8 00 92 00 92 00 92 00 92 00 92 00 92 00 92");
    ticked[0] = false;
    // An unticked first period leaves nothing to repeat, so the table is refused.
    EXPECT_FALSE(PeriodTable(texts, ticked));
}

TEST(ShanghaiReply, CheckTestsFrameLengthAndChecksum) {
    struct Case {
        const char* reply;
        Verdict verdict;
        const char* frame;
    };
    const Case cases[] = {
        {"", Verdict::Empty, ""},
        {"FE FE 16 16 00 01 02 03 04 05", Verdict::NoFrame, ""},
        // Clock reply 01:06:03, with noise and a second trailer.
        {"FE FE 68 78 56 34 41 12 FF 68 13 03 36 39 34 DD 16 16", Verdict::Accepted,
         "68 78 56 34 41 12 FF 68 13 03 36 39 34 DD"},
        {"FE 68 78 56 34 41 12 FF 68 13 03 36 39 34 DE 16", Verdict::BadChecksum,
         "68 78 56 34 41 12 FF 68 13 03 36 39 34 DE"},
        {"FE FE 68 78 56 34 41 12 FF 68 13 03 36 39", Verdict::Short,
         "68 78 56 34 41 12 FF 68 13 03 36 39"},
        // The length byte claims more than arrived: short, nothing read past the end.
        {"68 FF FF FF FF FF FF 68 14 FF 00", Verdict::Short, "68 FF FF FF FF FF FF 68 14 FF 00"},
        // A checksum that happens to be 16 is a checksum, not the trailer.
        {"68 FF FF FF FF FF FF 68 4C 00 16 16", Verdict::Accepted,
         "68 FF FF FF FF FF FF 68 4C 00 16"},
    };
    for (const Case& c : cases) {
        const Reply reply = CheckReply(Hex(c.reply));
        EXPECT_EQ(reply.verdict, c.verdict) << c.reply;
        EXPECT_EQ(HexText(reply.frame), c.frame) << c.reply;
    }
}

TEST(ShanghaiReply, HexFieldsStopAtTheEnd) {
    const Bytes frame = Hex("68 78 56 34 41 12 FF 68 13 03 36 39 34 DD");
    // Bytes 10–12 (36 39 34) lose 0x33 each to give 03 06 01, and are read in reverse as 010603.
    EXPECT_EQ(ReplyHex(frame, 10, 3), "010603");
    // Offset 12 plus three bytes would need index 14 of a 14-byte frame.
    EXPECT_FALSE(ReplyHex(frame, 12, 3));
    EXPECT_FALSE(ReplyHex(frame, -1, 2));
    // B3 3F minus 0x33 gives 80 0C, read low byte first as 0x0C80 = 3200.
    EXPECT_EQ(ReplyWordDecimal(Hex("68 00 00 00 00 00 00 68 24 04 B3 3F 97 33"), 10), "3200");
    EXPECT_FALSE(ReplyWordDecimal(frame, 13));
}

}  // namespace
