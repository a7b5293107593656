/*
 * Table-driven checks of the encoders that turn entered text into data bytes, and of the decoders
 * that turn received bytes into display text. Three adapters give NumberToBcd, ValueToBcd and
 * HexTextToBytes one function type, so a single table covers all of them. Each case gives the
 * text, the byte count n, the decimal count d, and either the plain bytes expected or the
 * EncodeError. In every successful case the bytes come out least significant first.
 */
#include <gtest/gtest.h>

#include "prollen/link/ProllenDecode.h"

namespace {

using platform::Bytes;
using prollen::EncodeError;

struct EncodeCase {
    const char* name;
    // One signature for all three encoders; each adapter below ignores the argument its encoder
    // does not take.
    prollen::Encoded (*encode)(const QString&, int, int);
    const char16_t* text;
    int n;
    int d;
    Bytes bytes;  // plain data bytes, before the link adds 0x33
    // None when bytes holds the result; in every refused case bytes is expected empty.
    EncodeError error;
};

prollen::Encoded number(const QString& text, int n, int) {
    return prollen::NumberToBcd(text, n);
}
prollen::Encoded value(const QString& text, int n, int d) {
    return prollen::ValueToBcd(text, n, d);
}
prollen::Encoded hex(const QString& text, int n, int) {
    return prollen::HexTextToBytes(text, n);
}

TEST(ParameterCodec, EncodersGiveBcdOrHexBytesOrRefuse) {
    constexpr auto ok = EncodeError::None;
    // Worked examples: 083002 in three bytes splits from the right into 02 30 08. 1.125 at two
    // decimals rounds to 1.13, digits 0113, bytes 13 01. 0.995 rounds to 1.00, bytes 00 01. 99.996
    // rounds to 100.00, which needs more than the 99.99 two bytes at two decimals can hold, so
    // TooLarge. ABC is padded to 0ABC, bytes BC 0A.
    const EncodeCase cases[] = {
        {"daily entry", number, u"083002", 3, 0, {0x02, 0x30, 0x08}, ok},
        {"short number", number, u"5", 3, 0, {0x05, 0x00, 0x00}, ok},
        {"blanks around", number, u" 12 ", 1, 0, {0x12}, ok},
        {"leading zeros do not count", number, u"00099", 1, 0, {0x99}, ok},
        {"largest of one byte", number, u"99", 1, 0, {0x99}, ok},
        {"top pair over 99", number, u"100", 1, 0, {}, EncodeError::TooLarge},
        {"nine digits in four bytes", number, u"123456789", 4, 0, {}, EncodeError::TooLarge},
        {"empty", number, u"", 2, 0, {}, EncodeError::Empty},
        {"blank only", number, u"  ", 2, 0, {}, EncodeError::Empty},
        {"negative", number, u"-5", 2, 0, {}, EncodeError::Negative},
        {"letters", number, u"12a", 2, 0, {}, EncodeError::NotNumber},
        {"failed read text", number, u"无", 2, 0, {}, EncodeError::NotNumber},
        {"decimal point", number, u"1.5", 2, 0, {}, EncodeError::NotNumber},
        {"power limit 12.5", value, u"12.5", 2, 2, {0x50, 0x12}, ok},
        {"credit limit 0.5", value, u"0.5", 4, 4, {0x00, 0x50, 0x00, 0x00}, ok},
        {"as read back, padded", value, u" 3790.40", 4, 2, {0x40, 0x90, 0x37, 0x00}, ok},
        {"rounds half up", value, u"1.125", 2, 2, {0x13, 0x01}, ok},
        {"rounds into the next pair", value, u"0.995", 2, 2, {0x00, 0x01}, ok},
        {"no fraction", value, u"7", 3, 2, {0x00, 0x07, 0x00}, ok},
        {"only a fraction", value, u".25", 2, 2, {0x25, 0x00}, ok},
        {"largest of two bytes", value, u"99.99", 2, 2, {0x99, 0x99}, ok},
        {"too large", value, u"100", 2, 2, {}, EncodeError::TooLarge},
        {"rounds past the largest", value, u"99.996", 2, 2, {}, EncodeError::TooLarge},
        {"negative value", value, u"-0.5", 2, 2, {}, EncodeError::Negative},
        {"two points", value, u"1.2.3", 2, 2, {}, EncodeError::NotNumber},
        {"point alone", value, u".", 2, 2, {}, EncodeError::NotNumber},
        {"exponent", value, u"1e2", 2, 2, {}, EncodeError::NotNumber},
        {"metering mode", hex, u"1A2B", 7, 0, {0x2B, 0x1A, 0, 0, 0, 0, 0}, ok},
        {"odd digit count", hex, u"ABC", 2, 0, {0xBC, 0x0A}, ok},
        {"lower case", hex, u"0f", 1, 0, {0x0F}, ok},
        {"meter number", hex, u"000000000001", 6, 0, {0x01, 0, 0, 0, 0, 0}, ok},
        {"longer than the bytes", hex, u"123", 1, 0, {}, EncodeError::TooLong},
        {"not hexadecimal", hex, u"12G4", 2, 0, {}, EncodeError::NotHex},
        {"empty hex", hex, u"", 1, 0, {}, EncodeError::Empty},
    };
    // Each text is converted from UTF-16, and both error and bytes are checked, with the case name
    // in any failure.
    for (const EncodeCase& c : cases) {
        const prollen::Encoded e = c.encode(QString::fromUtf16(c.text), c.n, c.d);
        EXPECT_EQ(e.error, c.error) << c.name;
        EXPECT_EQ(e.bytes, c.bytes) << c.name;
    }
    // Four bytes at four decimals give eight nines with four after the point; one byte with none
    // gives two nines.
    EXPECT_EQ(prollen::LargestBcdText(4, 4), QStringLiteral("9999.9999"));
    EXPECT_EQ(prollen::LargestBcdText(1, 0), QStringLiteral("99"));
}

TEST(ParameterCodec, DigitAndHexTextsRunFromTheLastByte) {
    struct Case {
        const char* name;
        QString (*decode)(const Bytes&, int, int);
        Bytes line;  // as received, each byte +0x33
        int first;
        int n;
        const char16_t* text;
    };
    // Each received byte is first lowered by 0x33: {0x45, 0x67} gives 12 34, which reads as 3412
    // from the last byte. A nibble above 9 still counts by its value, so 0x1F gives 1*10 + 15 =
    // 25. 0x32 wraps to 0xFF. Too few bytes for n gives "无效".
    const Case cases[] = {
        {"meter number",
         prollen::BcdDigitsText,
         {0x34, 0x33, 0x33, 0x33, 0x33, 0x33},
         0,
         6,
         u"000000000001"},
        {"digits", prollen::BcdDigitsText, {0x45, 0x67}, 0, 2, u"3412"},
        {"nibbles over 9 enter the sum", prollen::BcdDigitsText, {0x33 + 0x1F}, 0, 1, u"25"},
        {"from an offset", prollen::BcdDigitsText, {0x00, 0x3C}, 1, 1, u"09"},
        {"missing byte", prollen::BcdDigitsText, {0x34}, 0, 2, u"无效"},
        {"version", prollen::HexBytesText, {0x33, 0x33, 0x78, 0x39}, 0, 4, u"06450000"},
        {"mode", prollen::HexBytesText, {0x5E, 0x4D}, 0, 2, u"1A2B"},
        {"wraps below 0x33", prollen::HexBytesText, {0x32}, 0, 1, u"FF"},
        {"missing hex byte", prollen::HexBytesText, {}, 0, 1, u"无效"},
    };
    // first is the offset of the first byte used; in the offset case, byte 1 alone, 0x3C - 0x33 =
    // 0x09, gives 09.
    for (const Case& c : cases)
        EXPECT_EQ(c.decode(c.line, c.first, c.n), QString::fromUtf16(c.text)) << c.name;
}

}  // namespace
