#include <gtest/gtest.h>

#include "prollen/link/ProllenDecode.h"

namespace {

using platform::Bytes;

// Plain bytes as the line carries them (+0x33 each).
Bytes OnLine(Bytes plain) {
    for (auto& b : plain) b = static_cast<std::uint8_t>(b + 0x33);
    return plain;
}

TEST(SignedField, SignBitOfTheHighestByte) {
    struct Case {
        Bytes plain;
        int first;
        int n;
        prollen::FieldFormat format;
        const char* text;
    };
    const prollen::FieldFormat sixWide = prollen::valueFormat(2, 6, 2);
    const Case cases[] = {
        {{0x23, 0x01, 0x80}, 0, 3, sixWide, "-  1.23"},
        {{0x23, 0x01, 0x00}, 0, 3, sixWide, "  1.23"},
        {{0x99, 0x99, 0xF9}, 0, 3, sixWide, "-7999.99"},       // all digits under the sign
        {{0x11, 0x05, 0x02, 0x80}, 1, 3, sixWide, "-  2.05"},  // from an offset
        {{0x45, 0x81}, 0, 2, prollen::numberFormat(0), "-145"},
        // Not BCD once the sign is cleared, or bytes missing: the invalid text.
        {{0x2A, 0x01, 0x80}, 0, 3, sixWide, "无效"},
        {{0x23, 0x01, 0x8A}, 0, 3, sixWide, "无效"},
        {{0x23, 0x01}, 0, 3, sixWide, "无效"},
        {{0x23, 0x01, 0x80}, 2, 3, sixWide, "无效"},
        {{}, 0, 0, sixWide, "无效"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(prollen::FormatSignedField(OnLine(c.plain), c.first, c.n, c.format),
                  QString::fromUtf8(c.text))
            << c.text;
}

}  // namespace
