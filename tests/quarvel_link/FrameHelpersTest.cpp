/*
 * Checks the link's helpers that never touch the port: hex text to byte and back, finding a frame
 * start, checking and appending the mod-256 checksum, building the address header and a full
 * request with preamble and trailers, the reply texts built from error bits, and the select-all
 * toggle. Because no port is involved, these tests need no fixture.
 */
#include <gtest/gtest.h>

#include "quarvel/link/CommandCycle.h"
#include "quarvel/link/Communication.h"

using quarvel::Bytes;
using quarvel::CCommunication;

namespace {

TEST(HexToByte, ConvertsTheFirstPairAndGivesZeroForNonHexCharacters) {
    const struct {
        const char* text;
        int expected;
    } cases[] = {
        {"7", 0x07}, {"3a", 0x3A}, {"3A9", 0x3A}, {"45", 0x45}, {"fF", 0xFF}, {"AA", 0xAA},
        {"", 0x00},  {"G1", 0x01}, {"1 ", 0x10},  {"zz", 0x00}, {"-5", 0x05},
    };
    // At most two characters are read, and a non-hex character counts as 0. A one-character text
    // is the low digit, so "7" gives 0x07, "1 " gives 0x10 and "G1" gives 0x01.
    for (const auto& c : cases)
        EXPECT_EQ(CCommunication::HexToByte(QString::fromLatin1(c.text)), c.expected) << c.text;
    EXPECT_EQ(CCommunication::HexToByte(QStringLiteral("中9")), 0x09);
}

TEST(ByteTexts, UpperCaseForTrafficAndLowerCaseMinusOffsetForReplies) {
    EXPECT_EQ(quarvel::ByteToHexText(0x0A), "0A");
    EXPECT_EQ(quarvel::ByteToHexText(0xFE), "FE");
    EXPECT_EQ(quarvel::ByteToHexText(0x00), "00");
    QString line = QStringLiteral("68 ");
    quarvel::AppendHexText(line, 0x0A);
    quarvel::AppendHexText(line, 0xFE);
    // AppendHexText adds the two digits with no separator.
    EXPECT_EQ(line, "68 0AFE");
    EXPECT_EQ(quarvel::ReplyByteToHex(0x33), "00");
    // Reply bytes are shown with 0x33 taken off, wrapping mod 256: 0x32 - 0x33 gives ff, and 0x7F
    // - 0x33 gives 4c.
    EXPECT_EQ(quarvel::ReplyByteToHex(0x32), "ff");
    EXPECT_EQ(quarvel::ReplyByteToHex(0x45), "12");
    EXPECT_EQ(quarvel::ReplyByteToHex(0x7F), "4c");
}

TEST(FindFrameStart, FindsTheFirst68WithAnother68SevenBytesOn) {
    // Four FE bytes come before the frame; the 0x68 at index 4 has its partner at index 11, so the
    // start is 4.
    EXPECT_EQ(CCommunication::FindFrameStart(
                  {0xFE, 0xFE, 0xFE, 0xFE, 0x68, 1, 2, 3, 4, 5, 6, 0x68, 0x81, 0x00, 0x00, 0x16}),
              4);
    EXPECT_EQ(CCommunication::FindFrameStart({0x68, 1, 2, 3, 4, 5, 6, 0x68, 0x81, 0x00}), 0);
    // Nine bytes are never enough, even with 0x68 at 0 and 7.
    EXPECT_EQ(CCommunication::FindFrameStart({0x68, 0, 0, 0, 0, 0, 0, 0x68, 0}), -1);
    EXPECT_EQ(CCommunication::FindFrameStart(Bytes(20, 0x69)), -1);
    EXPECT_EQ(CCommunication::FindFrameStart({}), -1);
    // The last start position looked at is size - 8.
    EXPECT_EQ(CCommunication::FindFrameStart({0, 0, 0x68, 0, 0, 0, 0, 0, 0, 0x68}), 2);
    // With 11 bytes the last start tried is 3, whose partner is at index 10.
    EXPECT_EQ(CCommunication::FindFrameStart({0, 0, 0, 0x68, 0, 0, 0, 0, 0, 0, 0x68}), 3);
}

TEST(VerifyChecksum, UsesTheByteBeforeA16OrElseTheLastByte) {
    // 68 AA*6 68 81 00: sum 0x68+0x68+6*0xAA+0x81 = 0x54D -> 0x4D.
    const Bytes closed{0x68, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0x68, 0x81, 0x00, 0x4D, 0x16};
    const Bytes open{0x68, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0x68, 0x81, 0x00, 0x4D};
    const Bytes extra{0x68, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0x68, 0x81, 0x00, 0x4D, 0x16, 0x00};
    const Bytes wrong{0x68, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0x68, 0x81, 0x00, 0x4E, 0x16};
    // With a closing 0x16 the checksum is the byte before it; without one it is the last byte, so
    // the closed and open frames both pass.
    EXPECT_TRUE(CCommunication::VerifyChecksum(closed));
    EXPECT_TRUE(CCommunication::VerifyChecksum(open));
    // Here the last byte is 0x00, not 0x16, so it is taken as the checksum, and the sum over the
    // rest, now including 4D and 16, does not match it.
    EXPECT_FALSE(CCommunication::VerifyChecksum(extra));
    EXPECT_FALSE(CCommunication::VerifyChecksum(wrong));
    EXPECT_FALSE(CCommunication::VerifyChecksum({}));
    EXPECT_FALSE(CCommunication::VerifyChecksum({0x16}));
}

TEST(AppendChecksum, AppendsTheSumModulo256) {
    Bytes frame{0xFF, 0x02, 0x10};
    // Returns the same frame so calls can be chained; 0xFF + 0x02 + 0x10 = 0x111, which leaves
    // 0x11.
    EXPECT_EQ(&CCommunication::AppendChecksum(frame), &frame);
    EXPECT_EQ(frame, (Bytes{0xFF, 0x02, 0x10, 0x11}));
}

TEST(AddressHeader, TakesPairsFromTheEndOfThePaddedText) {
    EXPECT_EQ(quarvel::PadAddressRight(QStringLiteral("123")), "123AAAAAAAAA");
    // Right padding fills with A up to twelve characters, and left padding leaves longer texts
    // untouched.
    EXPECT_EQ(quarvel::PadAddressRight(QString()), "AAAAAAAAAAAA");
    EXPECT_EQ(quarvel::PadAddressLeft(QStringLiteral("1234"), QLatin1Char('0')), "000000001234");
    EXPECT_EQ(quarvel::PadAddressLeft(QStringLiteral("12345678901234"), QLatin1Char('A')),
              "12345678901234");
    // Pairs are taken from the end: 123AAAAAAAAA splits into 12 3A AA AA AA AA and goes out
    // reversed as AA AA AA AA 3A 12, between two 0x68 bytes.
    EXPECT_EQ(quarvel::BuildAddressHeader(QStringLiteral("123AAAAAAAAA")),
              (Bytes{0x68, 0xAA, 0xAA, 0xAA, 0xAA, 0x3A, 0x12, 0x68}));
    EXPECT_EQ(quarvel::BuildAddressHeader(QStringLiteral("000000001234")),
              (Bytes{0x68, 0x34, 0x12, 0x00, 0x00, 0x00, 0x00, 0x68}));
    // Characters beyond the twelfth are ignored.
    EXPECT_EQ(quarvel::BuildAddressHeader(QStringLiteral("00000000123499")),
              (Bytes{0x68, 0x34, 0x12, 0x00, 0x00, 0x00, 0x00, 0x68}));
}

TEST(BuildRequest, PutsOffsetDataChecksumPreambleAndTrailerInPlace) {
    const Bytes header = quarvel::BuildAddressHeader(QStringLiteral("AAAAAAAAAAAA"));
    quarvel::CycleSettings settings;  // COUNTFE 4, COUNT16 0
    // Data bytes go out with 0x33 added, so 0x1F gives 0x52 and 0xD4 wraps to 0x07. The checksum
    // and 0x16 follow, and four FE bytes come first.
    EXPECT_EQ(quarvel::BuildRequest(header, 0x01, {0x1F, 0xD4}, settings),
              (Bytes{0xFE, 0xFE, 0xFE, 0xFE, 0x68, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0x68, 0x01,
                     0x02, 0x52, 0x07, 0x28, 0x16}));
    settings.countFe = 0;
    settings.count16 = 2;
    EXPECT_EQ(quarvel::BuildRequest(header, 0x01, {0x1F, 0xD4}, settings),
              (Bytes{0x68, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0x68, 0x01, 0x02, 0x52, 0x07, 0x28,
                     0x16, 0x16, 0x16}));
    // Data bytes wrap modulo 256 with the offset; damaged counts stay bounded.
    settings.countFe = -3;
    settings.count16 = 2000000000;
    // 0xCD + 0x33 = 0x100 wraps to 0x00 at offset 10, and the negative preamble count leaves the
    // frame starting at 0x68.
    const Bytes wrapped = quarvel::BuildRequest(header, 0x04, {0xCD}, settings);
    ASSERT_GE(wrapped.size(), 12u);
    EXPECT_EQ(wrapped[0], 0x68);
    EXPECT_EQ(wrapped[10], 0x00);
    EXPECT_LT(wrapped.size(), 100000u);
}

TEST(ReplyTexts, JoinTheFixedPiecesAndTheErrorBitsInTableOrder) {
    EXPECT_EQ(quarvel::WriteConfirmationText(), "写数据正确------校验和正确");
    EXPECT_EQ(quarvel::ReadConfirmationText(QString()), "读数据正确返回------校验和正确");
    EXPECT_EQ(quarvel::ReadConfirmationText(QStringLiteral("X")),
              "读数据正确返回------校验和正确X");
    // Each set bit adds its text in table order: 0x06 gives the texts for bits 0x02 and 0x04, 0x08
    // adds nothing, and 0xFF gives every text.
    EXPECT_EQ(quarvel::ErrorReplyText(0x06),
              "有错误信息返回------校验和正确    错误信息为：数据标识错密码错");
    EXPECT_EQ(quarvel::ErrorReplyText(0x08), "有错误信息返回------校验和正确    错误信息为：");
    EXPECT_EQ(quarvel::ErrorReplyText(0xFF),
              "有错误信息返回------校验和正确    错误信息为："
              "非法数据数据标识错密码错日时段数超存储器出错");
}

TEST(ToggleSelectAll, TicksAllFromSelectCaptionAndClearsFromAnyOther) {
    for (const bool twoSpaces : {false, true}) {
        const QString select = twoSpaces ? QStringLiteral("全  选") : QStringLiteral("全选");
        const QString clear = twoSpaces ? QStringLiteral("全  清") : QStringLiteral("全清");
        bool a = false, b = true;
        QString caption = select;
        // b starts true to show that ticking sets every flag, not just the unset ones.
        quarvel::ToggleSelectAll(caption, {&a, &b}, twoSpaces);
        EXPECT_TRUE(a && b);
        EXPECT_EQ(caption, clear);
        quarvel::ToggleSelectAll(caption, {&a, &b}, twoSpaces);
        EXPECT_FALSE(a || b);
        EXPECT_EQ(caption, select);
        // The other form's caption is "anything else": it clears.
        a = true;
        caption = twoSpaces ? QStringLiteral("全选") : QStringLiteral("全  选");
        quarvel::ToggleSelectAll(caption, {&a}, twoSpaces);
        EXPECT_FALSE(a);
        EXPECT_EQ(caption, select);
    }
}

}  // namespace
