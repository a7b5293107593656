// The pure Modbus RTU helpers on literal frames.
#include <gtest/gtest.h>

#include "quarvel/link/Modbus.h"

namespace {

using platform::Bytes;
using namespace quarvel;

// Each case works on a copy named frame, so the literal body stays as given. The result is
// compared with the body plus two CRC bytes. The empty body ends in FF FF, the Modbus CRC-16 start
// value, because no byte is folded into it.
TEST(ModbusFrame, CrcIsAppendedLowByteFirst) {
    struct Case {
        Bytes body;
        Bytes withCrc;
    };
    const Case cases[] = {
        {{0x01, 0x03, 0x04, 0x33, 0x00, 0x02}, {0x01, 0x03, 0x04, 0x33, 0x00, 0x02, 0x35, 0x34}},
        {{0x05, 0x03, 0x04, 0x21, 0x00, 0x02}, {0x05, 0x03, 0x04, 0x21, 0x00, 0x02, 0x94, 0xB5}},
        {{0x01, 0x83, 0x02}, {0x01, 0x83, 0x02, 0xC0, 0xF1}},
        {{}, {0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        Bytes frame = c.body;
        EXPECT_EQ(AppendModbusCrc(frame), c.withCrc);
    }
    // Register 0421 + 2 * 9 for one item; A相电压 .. C相电流 is 18 registers from 0421.
    EXPECT_EQ(ModbusReadRequest(0x01, 0x0433, 2),
              (Bytes{0x01, 0x03, 0x04, 0x33, 0x00, 0x02, 0x35, 0x34}));
    // ModbusReadRequest writes the slave, then function 03, then the start register high byte
    // first (04 21), then the register count high byte first (18 is 00 12), then the CRC.
    EXPECT_EQ(ModbusReadRequest(0x01, 0x0421, 18),
              (Bytes{0x01, 0x03, 0x04, 0x21, 0x00, 0x12, 0x94, 0xFD}));
}

// The last argument acts as a register count. A count of 4 matches this reply's byte count of 08;
// a count of 2 would need 04, so that call finds nothing.
TEST(ModbusFrame, StartIsFoundBehindNoiseAndNeverPastTheEnd) {
    const Bytes reply{0x01, 0x03, 0x08, 0x43, 0x5C, 0x80, 0x00, 0x3F, 0x80, 0x00, 0x00, 0x5F, 0xCB};
    EXPECT_EQ(FindModbusStart(reply, 0x01, 0x03, 4), 0);
    const Bytes noisy{0x00, 0x01, 0x03, 0xFF, 0x01, 0x03, 0x08, 0x43, 0x5C,
                      0x80, 0x00, 0x3F, 0x80, 0x00, 0x00, 0x5F, 0xCB};
    // At index 1 the noisy bytes hold 01 03 but with byte count FF, so the search moves on and
    // stops at index 4, where 01 03 08 begins.
    EXPECT_EQ(FindModbusStart(noisy, 0x01, 0x03, 4), 4);
    EXPECT_EQ(FindModbusStart(reply, 0x02, 0x03, 4), -1);                    // another slave
    EXPECT_EQ(FindModbusStart(reply, 0x01, 0x03, 2), -1);                    // another byte count
    // A header counts as a start only when bytes follow it, and an empty input gives -1 rather
    // than an index.
    EXPECT_EQ(FindModbusStart(Bytes{0x01, 0x03, 0x08}, 0x01, 0x03, 4), -1);  // nothing after it
    EXPECT_EQ(FindModbusStart(Bytes{}, 0x01, 0x03, 4), -1);
    // 200 registers would need a byte count of 400, which one byte cannot hold, so no position can
    // match.
    EXPECT_EQ(FindModbusStart(reply, 0x01, 0x03, 200), -1);  // no byte count that large
}

// The frame length comes from the byte count at index 2: 3 header bytes plus 8 data bytes plus 2
// CRC bytes gives 13 for this reply, and only those 13 bytes are checked.
TEST(ModbusFrame, CrcCoversTheFrameTheByteCountGives) {
    const Bytes good{0x01, 0x03, 0x08, 0x43, 0x5C, 0x80, 0x00, 0x3F, 0x80, 0x00, 0x00, 0x5F, 0xCB};
    EXPECT_TRUE(VerifyModbusCrc(good));
    Bytes stray = good;
    stray.push_back(0x00);  // a byte after the CRC is not part of the frame
    EXPECT_TRUE(VerifyModbusCrc(stray));
    Bytes bad = good;
    // Index 12 is the second CRC byte, so changing it alone must fail the check.
    bad[12] = 0xCC;
    EXPECT_FALSE(VerifyModbusCrc(bad));
    const Bytes cut(good.begin(), good.end() - 1);
    // Twelve bytes are one short of the 13 the byte count asks for, so the check fails instead of
    // reading past the end.
    EXPECT_FALSE(VerifyModbusCrc(cut));
    // Two bytes do not even reach the byte count at index 2.
    EXPECT_FALSE(VerifyModbusCrc(Bytes{0x01, 0x03}));
    EXPECT_FALSE(VerifyModbusCrc(Bytes{0x01, 0x03, 0xFF, 0x00}));  // byte count past the end
}

// DecodeFloat reads the four bytes at the offset as a big-endian IEEE single. For 43 5C 80 00 the
// exponent field is 0x86, giving 2^7, and the fraction is 1.72265625, so the value is 220.5.
// FloatText prints six decimals and spells out NaN and the infinities.
TEST(ModbusFrame, FloatsAreBigEndianIeeeAndNonNumbersShowAsSuch) {
    struct Case {
        Bytes bytes;
        const char* text;
    };
    const Case cases[] = {
        {{0x43, 0x5C, 0x80, 0x00}, "220.500000"},
        {{0x3F, 0x80, 0x00, 0x00}, "1.000000"},
        {{0xC0, 0x00, 0x00, 0x00}, "-2.000000"},
        {{0x00, 0x00, 0x00, 0x00}, "0.000000"},
        {{0x00, 0x40, 0x00, 0x00}, "0.000000"},  // exponent field 0
        {{0x7F, 0xC0, 0x00, 0x00}, "NaN"},
        {{0x7F, 0x80, 0x00, 0x00}, "Inf"},
        {{0xFF, 0x80, 0x00, 0x00}, "-Inf"},
        {{0x47, 0xF1, 0x20, 0x40}, "123456.500000"},
        // Negative zero and negative values below the last shown digit keep their sign.
        {{0x80, 0x00, 0x00, 0x00}, "-0.000000"},
        {{0x80, 0x40, 0x00, 0x00}, "-0.000000"},
        {{0xB3, 0xD6, 0xBF, 0x95}, "-0.000000"},  // -1e-7
        {{0xBF, 0x00, 0x00, 0x00}, "-0.500000"},
    };
    for (const Case& c : cases) {
        const std::optional<float> value = DecodeFloat(c.bytes, 0);
        // Every case has four bytes at offset 0, so decoding must succeed and only the printed
        // text is under test.
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(FloatText(*value), QString::fromLatin1(c.text));
    }
    // A value comes back only when offset plus four stays within the bytes: three bytes at offset
    // 0, offset 1 of four bytes and offset 5 of one byte all give nothing.
    EXPECT_FALSE(DecodeFloat(Bytes{0x43, 0x5C, 0x80}, 0).has_value());
    EXPECT_FALSE(DecodeFloat(Bytes{0x43, 0x5C, 0x80, 0x00}, 1).has_value());
    EXPECT_FALSE(DecodeFloat(Bytes{0x43}, 5).has_value());
}

// CheckModbusReply is called with slave 01 and 2 registers, so it looks for 01 03 04. In every
// case here the frame stays empty unless the verdict is Accepted.
TEST(ModbusFrame, ReplyCheckNamesWhatItFound) {
    struct Case {
        const char* what;
        Bytes reply;
        ModbusVerdict verdict;
        std::size_t frameSize;
    };
    // In the false start, the 01 03 04 at index 0 would end at index 8 with a failing CRC, so the
    // search goes on to the header at index 3. An exception reply (83 is 03 with the top bit set)
    // is recognised here only with a good CRC; with a bad CRC the verdict is NoStart.
    const Case cases[] = {
        {"empty", {}, ModbusVerdict::Empty, 0},
        {"good",
         {0x01, 0x03, 0x04, 0x7F, 0xC0, 0x00, 0x00, 0xE3, 0xDB},
         ModbusVerdict::Accepted,
         9},
        {"noise in front",
         {0xFE, 0x01, 0x03, 0x04, 0x7F, 0xC0, 0x00, 0x00, 0xE3, 0xDB},
         ModbusVerdict::Accepted,
         9},
        {"stray byte after",
         {0x01, 0x03, 0x04, 0x7F, 0xC0, 0x00, 0x00, 0xE3, 0xDB, 0x00},
         ModbusVerdict::Accepted,
         9},
        // A false start (01 03 04 in the noise) does not hide the frame after it.
        {"false start",
         {0x01, 0x03, 0x04, 0x01, 0x03, 0x04, 0x7F, 0xC0, 0x00, 0x00, 0xE3, 0xDB},
         ModbusVerdict::Accepted,
         9},
        {"bad crc",
         {0x01, 0x03, 0x04, 0x7F, 0xC0, 0x00, 0x00, 0xE3, 0xDC},
         ModbusVerdict::BadCrc,
         0},
        {"cut short", {0x01, 0x03, 0x04, 0x7F, 0xC0, 0x00, 0x00, 0xE3}, ModbusVerdict::BadCrc, 0},
        {"exception", {0x01, 0x83, 0x02, 0xC0, 0xF1}, ModbusVerdict::Exception, 0},
        {"exception with bad crc", {0x01, 0x83, 0x02, 0xC0, 0xF2}, ModbusVerdict::NoStart, 0},
        {"another slave",
         {0x02, 0x03, 0x04, 0x7F, 0xC0, 0x00, 0x00, 0xE3, 0xDB},
         ModbusVerdict::NoStart,
         0},
    };
    for (const Case& c : cases) {
        const ModbusReply checked = CheckModbusReply(c.reply, 0x01, 2);
        EXPECT_EQ(checked.verdict, c.verdict) << c.what;
        EXPECT_EQ(checked.frame.size(), c.frameSize) << c.what;
    }
    // The exception code is the third byte of the exception reply. ModbusExceptionText puts the
    // code in brackets as two hex digits and uses a generic name for a code it does not list.
    EXPECT_EQ(CheckModbusReply(Bytes{0x01, 0x83, 0x02, 0xC0, 0xF1}, 0x01, 2).exceptionCode, 0x02);
    EXPECT_EQ(ModbusExceptionText(0x02), QStringLiteral("Modbus异常应答：非法数据地址(02)"));
    EXPECT_EQ(ModbusExceptionText(0x0B), QStringLiteral("Modbus异常应答：未知异常(0B)"));
}

}  // namespace
