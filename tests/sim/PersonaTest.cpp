// Personas: one meter per suite, chosen by name, each with its own item shapes,
// password scheme and address rule.
#include <QStringList>

#include "SimFixture.h"
#include "sim/Persona.h"
#include "sim/prollen_meter.h"

namespace sim_test {
namespace {

// A small second persona: the same identifier C117 with three bytes instead of
// two, an eight-digit password without level, and the Shanghai address rule
// (FF broadcast, no AA wildcard), answering broadcast reads.
const QString kEight = QStringLiteral("test-eight-digit");

// Installer run when kEight is applied. The password goes in at level 0 because the eight-digit
// scheme has no level of its own.
void installEightDigit(sim::MeterSim& meter) {
    meter.setPasswordScheme(sim::PasswordScheme::EightDigits);
    meter.setPassword(0, QStringLiteral("12345678"));
    meter.setAddressRule(sim::AddressRule::Shanghai);
    meter.setAnswerBroadcastAddress(true);
    meter.setItem(0xC117, {0x00, 0x01, 0x15});
}

class PersonaTest : public SimTest {
protected:
    PersonaTest() {
        // Registered in the fixture's constructor so that every test can become kEight.
        sim::registerPersona({kEight, QStringLiteral("for tests"), installEightDigit});
    }

    // A failing ASSERT here returns only from become, not from the calling test. Callers rely on
    // the following EXPECTs failing too.
    void become(const QString& persona) { ASSERT_TRUE(sim::applyPersona(m_meter, persona)); }
};

const Bytes kReadC117 = {0x68, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
                         0x68, 0x01, 0x02, 0x4A, 0xF4, 0x12, 0x16};
// The acknowledgement for a successful write: control 84 with no data.
const Bytes kAck = {0xFE, 0xFE, 0x68, 0x01, 0x00, 0x00, 0x00,
                    0x00, 0x00, 0x68, 0x84, 0x00, 0x55, 0x16};
// The refusal for a wrong or foreign password block: control C4 with one status byte.
const Bytes kBadPassword = {0xFE, 0xFE, 0x68, 0x01, 0x00, 0x00, 0x00, 0x00,
                            0x00, 0x68, 0xC4, 0x01, 0x37, 0xCD, 0x16};

// Applying an unknown name returns false and leaves the meter as it was. The persona stays anhui,
// and the C117 value set after becoming anhui survives.
TEST_F(PersonaTest, BuiltInPersonasAreListedAndAnUnknownNameChangesNothing) {
    const QStringList names = sim::personaNames();
    EXPECT_TRUE(names.contains(QStringLiteral("anhui")));
    EXPECT_TRUE(names.contains(QStringLiteral("prollen")));
    EXPECT_EQ(sim::defaultPersona(), QStringLiteral("anhui"));

    become(QStringLiteral("anhui"));
    m_meter.setItem(0xC117, {0x05, 0x10});
    EXPECT_FALSE(sim::applyPersona(m_meter, QStringLiteral("nobody")));
    EXPECT_EQ(m_meter.persona(), QStringLiteral("anhui"));
    EXPECT_EQ(m_meter.item(0xC117), (Bytes{0x05, 0x10}));
}

// The same request gets different data lengths. Anhui answers with length 04 (identifier plus two
// bytes), and the eight-digit persona with 05 (three bytes).
TEST_F(PersonaTest, SameIdentifierHasTheShapeOfEachPersona) {
    become(QStringLiteral("anhui"));
    EXPECT_EQ(exchange(kReadC117), (Bytes{0xFE, 0xFE, 0x68, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
                                          0x68, 0x81, 0x04, 0x4A, 0xF4, 0x33, 0x34, 0xFB, 0x16}));
    become(kEight);
    EXPECT_EQ(exchange(kReadC117),
              (Bytes{0xFE, 0xFE, 0x68, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x68, 0x81, 0x05, 0x4A,
                     0xF4, 0x33, 0x34, 0x48, 0x44, 0x16}));
}

// Only the block in the persona's own scheme is accepted. Each persona rejects the other's block
// and keeps its default C117 (00 01 for anhui, 00 01 15 for kEight).
TEST_F(PersonaTest, EachPersonaTakesOnlyItsOwnPasswordBlock) {
    // C117 written with level 1 + 482913 (Anhui) or with 12345678 (eight digits).
    const Bytes levelBlock2 = {0x68, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x68, 0x04, 0x08,
                               0x4A, 0xF4, 0x34, 0x46, 0x5C, 0x7B, 0x3B, 0x48, 0xEF, 0x16};
    const Bytes levelBlock3 = {0x68, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x68, 0x04, 0x09, 0x4A,
                               0xF4, 0x34, 0x46, 0x5C, 0x7B, 0x3B, 0x48, 0x53, 0x43, 0x16};
    const Bytes eightBlock3 = {0x68, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x68, 0x04, 0x09, 0x4A,
                               0xF4, 0xAB, 0x89, 0x67, 0x45, 0x3B, 0x48, 0x53, 0xD2, 0x16};
    struct Case {
        QString persona;
        Bytes request;
        Bytes reply;
        // The value of C117 after the exchange, showing whether the write took effect.
        Bytes c117After;
    } cases[] = {
        {QStringLiteral("anhui"), levelBlock2, kAck, {0x08, 0x15}},
        {QStringLiteral("anhui"), eightBlock3, kBadPassword, {0x00, 0x01}},
        {kEight, levelBlock3, kBadPassword, {0x00, 0x01, 0x15}},
        {kEight, eightBlock3, kAck, {0x08, 0x15, 0x20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.persona.toStdString() + " " + platform::bytesToHex(c.request));
        // Becoming the persona again before each case gives a fresh meter, so a write from an
        // earlier case cannot carry over.
        become(c.persona);
        EXPECT_EQ(exchange(c.request), c.reply);
        EXPECT_EQ(m_meter.item(0xC117), c.c117After);
    }
}

TEST_F(PersonaTest, EightDigitPasswordChangeTakesOldAndNewBlocks) {
    become(kEight);
    // 12345678 -> 87654321, both lowest pair first.
    const Bytes change = {0x68, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x68, 0x0F, 0x08,
                          0xAB, 0x89, 0x67, 0x45, 0x54, 0x76, 0x98, 0xBA, 0xE4, 0x16};
    // The acknowledgement carries the new password block back.
    EXPECT_EQ(exchange(change), (Bytes{0xFE, 0xFE, 0x68, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x68,
                                       0x8F, 0x04, 0x54, 0x76, 0x98, 0xBA, 0x80, 0x16}));
    EXPECT_EQ(m_meter.password(0), QStringLiteral("87654321"));
    // The same request now fails because its old-password block matches nothing.
    EXPECT_EQ(exchange(change), kBadPassword);  // the old password no longer opens it
}

// Anhui answers only the AA wildcard. The eight-digit persona's Shanghai rule answers only FF.
// Neither persona answers the 99 address here.
TEST_F(PersonaTest, AddressRuleDecidesWildcardAndBroadcast) {
    const Bytes toWildcard = {0x68, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA,
                              0x68, 0x01, 0x02, 0x4A, 0xF4, 0x0D, 0x16};
    const Bytes toFF = {0x68, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                        0x68, 0x01, 0x02, 0x4A, 0xF4, 0x0B, 0x16};
    const Bytes to99 = {0x68, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99,
                        0x68, 0x01, 0x02, 0x4A, 0xF4, 0xA7, 0x16};
    struct Case {
        QString persona;
        Bytes request;
        bool answered;
    } cases[] = {
        {QStringLiteral("anhui"), toWildcard, true},
        {QStringLiteral("anhui"), toFF, false},
        {QStringLiteral("anhui"), to99, false},
        {kEight, toWildcard, false},
        {kEight, toFF, true},
        {kEight, to99, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.persona.toStdString() + " " + platform::bytesToHex(c.request));
        become(c.persona);
        EXPECT_EQ(!exchange(c.request).empty(), c.answered);
    }
}

// SetUpProllenMeter applies the prollen persona. In this persona the password is read with the
// highest pair first, unlike the lowest-first blocks above.
TEST_F(PersonaTest, ProllenPersonaChecksPasswordsHighestPairFirst) {
    ASSERT_TRUE(sim::SetUpProllenMeter(m_meter));
    EXPECT_EQ(m_meter.persona(), QStringLiteral("prollen"));
    // Meter clear, class 0, 507319 as 50 73 19, to the broadcast address it answers.
    const Bytes clear = {0x68, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x68,
                         0x09, 0x04, 0x33, 0x83, 0xA6, 0x4C, 0x1B, 0x16};
    EXPECT_EQ(exchange(clear), (Bytes{0xFE, 0xFE, 0x68, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x68,
                                      0x89, 0x00, 0xEF, 0x16}));
    // The clear zeroes the 9010 energy register.
    EXPECT_EQ(m_meter.item(0x9010), (Bytes{0x00, 0x00, 0x00, 0x00}));
    // The Anhui items are not part of Prollen's meter.
    EXPECT_FALSE(m_meter.item(0xD413));
}

// The listener counts only host-to-meter traffic, because replies add 0.
TEST_F(PersonaTest, SwitchingPersonaStartsAFreshMeterAndKeepsTheListener) {
    int heard = 0;
    m_meter.setTrafficListener([&heard](bool reply, const Bytes&) { heard += reply ? 0 : 1; });
    become(QStringLiteral("anhui"));
    m_meter.setItem(0xC117, {0x05, 0x10});
    sim::Fault silent;
    silent.silent = true;
    m_meter.setNextFault(silent);
    // Switching away and back rebuilds the meter. The pending silent fault and the C117 value of
    // 05 10 are both dropped.
    become(kEight);
    become(QStringLiteral("anhui"));
    EXPECT_EQ(exchange(kReadC117).size(), 18u);  // no fault left, C117 as the persona has it
    EXPECT_EQ(m_meter.item(0xC117), (Bytes{0x00, 0x01}));
    // Persona switches produce no traffic, so the single read is the only request the surviving
    // listener heard.
    EXPECT_EQ(heard, 1);
}

}  // namespace
}  // namespace sim_test
