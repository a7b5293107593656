/*
 * Tests the field rules used by screens: checkFieldText across field classes, length limits and
 * the required flag; normalizeFieldText's upper-casing; controlPath naming of controls; and
 * checkFilled on the framework screen from the test support.
 */
#include <gtest/gtest.h>

#include "common/screen/Controls.h"
#include "common/screen/Fields.h"
#include "tests/support/FrameworkScreen.h"

namespace {

using screen::Control;
using screen::FieldClass;

// Every control made here binds to the one function-static string. The tests pass the text to
// check explicitly instead of setting that value.
Control field(FieldClass fieldClass, int maxLength, int exactLength) {
    static QString value;
    // The caption carries the label that every failure message must contain.
    Control c = screen::text(QStringLiteral("表地址(&D)"), &value, maxLength);
    c.fieldClass = fieldClass;
    // With exactLength 14, the 13-digit text fails even though it is under the 14-character
    // maximum.
    c.exactLength = exactLength;
    return c;
}

TEST(FieldCheck, ClassesLengthsAndEmptyText) {
    struct Case {
        FieldClass fieldClass;
        int maxLength, exactLength;
        const char* text;
        bool required, ok;
    } cases[] = {
        {FieldClass::Digits, 14, 14, "20261213081500", true, true},
        {FieldClass::Digits, 14, 14, "2026121308150", true, false},  // one short
        {FieldClass::Digits, 14, 0, "12a4", false, false},
        {FieldClass::Digits, 14, 0, "", false, true},  // empty passes unless required
        {FieldClass::Digits, 14, 0, "", true, false},
        {FieldClass::HexDigits, 12, 0, "AA0123bcdeF9", true, true},
        {FieldClass::HexDigits, 12, 0, "AA01G3", true, false},
        {FieldClass::HexDigits, 4, 0, "12345", false, false},  // over the limit
        {FieldClass::Upper, 8, 0, "k v-l 1", true, true},
        {FieldClass::Any, 0, 0, "任意文字", true, true},
    };
    for (const Case& c : cases) {
        QString message;
        EXPECT_EQ(screen::checkFieldText(field(c.fieldClass, c.maxLength, c.exactLength),
                                         QString::fromUtf8(c.text), c.required, message),
                  c.ok)
            << c.text;
        // Only failures are expected to set a message naming the field.
        if (!c.ok) {
            EXPECT_TRUE(message.contains(QStringLiteral("表地址"))) << message.toStdString();
        }
    }
}

TEST(FieldCheck, TypedLowerCaseBecomesUpperForHexAndUpperFields) {
    EXPECT_EQ(screen::normalizeFieldText(field(FieldClass::HexDigits, 12, 0), "aa01ff"), "AA01FF");
    EXPECT_EQ(screen::normalizeFieldText(field(FieldClass::Upper, 8, 0), "kvl"), "KVL");
    // Digits fields keep typed letters as they are.
    EXPECT_EQ(screen::normalizeFieldText(field(FieldClass::Digits, 8, 0), "ab"), "ab");
}

TEST(ControlPath, GridCellsAreNamedByTheirHeaders) {
    testing_support::FrameworkScreen s;
    QStringList paths;
    for (const Control& c : s.controls()) paths << screen::controlPath(c);
    EXPECT_TRUE(paths.contains(QStringLiteral("费率/二月/峰")));
    EXPECT_TRUE(paths.contains(QStringLiteral("字段/表地址")));
    // removeDuplicates returns how many entries it removed, so 0 means every control path is
    // unique.
    EXPECT_EQ(paths.removeDuplicates(), 0) << paths.join(QLatin1Char(' ')).toStdString();
}

TEST(CheckFilled, NamesTheFirstFieldThatIsEmptyOrInvalid) {
    testing_support::FrameworkScreen s;
    QString message;
    s.m_address = QStringLiteral("000000000001");
    s.m_clock = QStringLiteral("2026121308");
    // A ten-character clock fails while the address passes, so the message must name the clock
    // field.
    EXPECT_FALSE(s.checkFilled({&s.m_address, &s.m_clock}, message));
    EXPECT_TRUE(message.contains(QStringLiteral("时钟"))) << message.toStdString();
    s.m_clock = QStringLiteral("20261213081500");
    EXPECT_TRUE(s.checkFilled({&s.m_address, &s.m_clock}, message));
}

}  // namespace
