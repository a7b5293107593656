/*
 * Checks the free command's text helpers and its screen. CommandBytes parses text made of
 * two-digit upper-case hex pairs with separators between them. CommandSum and CommandXor fold the
 * bytes, and AppendCommandByte writes the result back as text. The screen's appendSum, appendXor
 * and send work on m_command with these. The screen fixture reuses SimFixture with the
 * single-phase persona at 000000001234.
 */
#include "prollen/app/screens/FreeCommand.h"
#include "sim/Persona.h"
#include "tests/prollen/SimFixture.h"

namespace prollen_test {
namespace {

using prollen::CFreeCommand;

const QString kFrame = QStringLiteral("68 99 99 99 99 99 99 68 01 02 43 C3");

TEST(FreeCommandText, SumsAreAppendedInTheFormTheCommandTakes) {
    enum class Op { Sum, Xor };
    struct Case {
        QString text;
        Op op;
        QString result;
    };
    // The XOR of kFrame is 0x83: the six 0x99 and two 0x68 cancel, leaving 0x01^0x02^0x43^0xC3 =
    // 0x03^0x80. For "0A 0B\n\n" the trailing line breaks give way to one space before 15
    // (0x0A+0x0B). An empty text sums to 00.
    const Case cases[] = {
        // 0x68 + 0x99 x 6 + 0x68 + 0x01 + 0x02 + 0x43 + 0xC3 = 0x6F (mod 256).
        {kFrame + QLatin1Char(' '), Op::Sum, kFrame + QStringLiteral(" 6F ")},
        // No separator behind the last byte: one is put in first.
        {kFrame, Op::Sum, kFrame + QStringLiteral(" 6F ")},
        // The exclusive or of all bytes.
        {kFrame + QLatin1Char(' '), Op::Xor, kFrame + QStringLiteral(" 83 ")},
        {QStringLiteral("0A 0B\n\n"), Op::Sum, QStringLiteral("0A 0B 15 ")},
        {QStringLiteral("0F\nF0"), Op::Xor, QStringLiteral("0F\nF0 FF ")},
        {QString(), Op::Sum, QStringLiteral("00 ")},
    };
    for (const auto& c : cases) {
        const auto bytes = prollen::CommandBytes(c.text);
        ASSERT_TRUE(bytes) << c.text.toStdString();
        const std::uint8_t value =
            c.op == Op::Sum ? prollen::CommandSum(*bytes) : prollen::CommandXor(*bytes);
        const QString completed = prollen::AppendCommandByte(c.text, value);
        EXPECT_EQ(completed, c.result);
        // The completed text is a command too: the same bytes and the appended one.
        auto expected = *bytes;
        // Appending must not change how the text parses: the old bytes, then the new one.
        expected.push_back(value);
        EXPECT_EQ(prollen::CommandBytes(completed), expected) << completed.toStdString();
    }

    // Each of these is refused: lower case, a non-hex digit, pairs with no separator, a lone
    // digit, a doubled space, a single digit alone, and a run of six digits.
    for (const QString bad :
         {QStringLiteral("68 c3"), QStringLiteral("68 9G"), QStringLiteral("6899"),
          QStringLiteral("68 99 1"), QStringLiteral("68  99"), QStringLiteral("6"),
          QStringLiteral("680199")})
        EXPECT_FALSE(prollen::CommandBytes(bad)) << bad.toStdString();
}

// The free command screen against the single-phase demo meter 000000001234.
class FreeCommandScreen : public SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        ASSERT_TRUE(sim::applyPersona(meter, QStringLiteral("single-phase")));
        ASSERT_TRUE(meter.setAddress(QStringLiteral("000000001234")));
        // The screen is opened before history is cleared, so its own setup traffic is not counted.
        screen.opening();
        host.clear();
        line.clearHistory();
    }

    CFreeCommand screen{comm};
};

TEST_F(FreeCommandScreen, SendsTheBytesAsTypedAndShowsTheReply) {
    // Read 9010 in the single-phase address order, checksum added by 求累加和.
    screen.m_command = QStringLiteral("68 00 00 00 00 12 34 68 01 02 43 C3");
    // 68 00 00 00 00 12 34 68 01 02 43 C3 sums to 0x21F, so 1F is appended with a trailing space.
    screen.appendSum();
    EXPECT_EQ(screen.m_command, QStringLiteral("68 00 00 00 00 12 34 68 01 02 43 C3 1F "));
    screen.m_command += QStringLiteral("16");
    // send writes exactly the typed bytes, with no zero padding, and logs both the sent and the
    // received line.
    screen.send();
    EXPECT_EQ(line.hostWritten(), (Bytes{0x68, 0x00, 0x00, 0x00, 0x00, 0x12, 0x34, 0x68, 0x01, 0x02,
                                         0x43, 0xC3, 0x1F, 0x16}));
    ASSERT_EQ(host.trafficLines.size(), 2u);
    EXPECT_TRUE(host.trafficLines[1].received);
    EXPECT_EQ(host.trafficLines[1].bytes,
              (Bytes{0x68, 0x00, 0x00, 0x00, 0x00, 0x12, 0x34, 0x68, 0x81, 0x06, 0x43, 0xC3, 0x89,
                     0x67, 0x45, 0x33, 0x0B, 0x16}));
    // send leaves the text as typed.
    EXPECT_EQ(screen.m_command, QStringLiteral("68 00 00 00 00 12 34 68 01 02 43 C3 1F 16"));
    EXPECT_TRUE(host.messages.isEmpty());
}

TEST_F(FreeCommandScreen, IllegalCharactersStopEveryButton) {
    const QString typed = QStringLiteral("68 00 00 00 00 12 34 68 01 02 43 c3");
    // All three buttons run the same check. Lower-case c3 makes each refuse with the same message,
    // keep the text and write nothing.
    for (void (CFreeCommand::*press)() :
         {&CFreeCommand::appendSum, &CFreeCommand::appendXor, &CFreeCommand::send}) {
        host.clear();
        screen.m_command = typed;
        (screen.*press)();
        EXPECT_EQ(host.messages, QStringList{QStringLiteral("命令中有非法字符!")});
        EXPECT_EQ(host.captions, QStringList{QStringLiteral("系统提示")});
        EXPECT_EQ(screen.m_command, typed);
    }
    EXPECT_TRUE(line.hostWritten().empty());
}

}  // namespace
}  // namespace prollen_test
