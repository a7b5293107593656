/*
 * Checks how ReachOf sorts an address header into one meter, broadcast or wildcard under the two
 * framings. It also checks how WriteGuard asks the host before a write that would reach many
 * meters. A guard asks at most once and keeps the answer, so a refusal goes on refusing.
 * confirmWrite folds the address warning into the write question, and that answer then covers
 * allow for the same guard.
 */
#include "LinkFixture.h"
#include "quarvel/link/CommandCycle.h"
#include "quarvel/link/MeterCodec.h"
#include "quarvel/link/WriteGuard.h"

using quarvel::AddressReach;
using quarvel::Bytes;
using quarvel::Framing;

namespace {

// Builds the header from a twelve-character address text.
Bytes Header(const char* address) {
    return quarvel::BuildAddressHeader(QString::fromLatin1(address));
}

TEST(WriteGuardReach, BroadcastAndWildcardAddressesReachEveryMeter) {
    const struct {
        Bytes address;
        Framing framing;
        AddressReach reach;
    } cases[] = {
        {Header("999999999999"), Framing::Dlt645, AddressReach::Broadcast},
        {Header("AAAAAAAAAAAA"), Framing::Dlt645, AddressReach::Wildcard},
        {Header("AAAAAAAA1234"), Framing::Dlt645, AddressReach::Wildcard},
        {Header("999999999123"), Framing::Dlt645, AddressReach::One},
        {Header("000000000001"), Framing::Dlt645, AddressReach::One},
        {Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, Framing::Shanghai, AddressReach::Broadcast},
        {Bytes{0x01, 0x68, 0x24, 0xFF, 0xFF, 0xFF}, Framing::Shanghai, AddressReach::One},
        {Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, Framing::Dlt645, AddressReach::One},
        {Bytes{0x99, 0x99, 0x99, 0x99, 0x99, 0x99}, Framing::Shanghai, AddressReach::One},
        {Bytes{0x68, 0x99}, Framing::Dlt645, AddressReach::One},  // no address in it
    };
    // Under Dlt645 only twelve 9s broadcast and any AA makes a wildcard, while a partial run of 9s
    // reaches one meter. Under Shanghai only six 0xFF bytes broadcast. Neither framing treats the
    // other's broadcast bytes as broadcast.
    for (const auto& c : cases)
        EXPECT_EQ(quarvel::ReachOf(c.address, c.framing), c.reach)
            << quarvel::AddressText(c.address).toStdString();
    EXPECT_EQ(quarvel::EveryMeterWarning(Header("000000000001")), QString());
}

class WriteGuardTest : public link_test::LinkFixture {};

TEST_F(WriteGuardTest, AsksOncePerPassNamingTheAddressAndARefusalHolds) {
    host.answers = {false};
    quarvel::WriteGuard guard;
    EXPECT_TRUE(guard.allow(Header("000000000001")));
    EXPECT_TRUE(host.confirmations.isEmpty());
    // host.answers holds one refusal, and the repeated allow is refused from the stored answer
    // without a second question.
    EXPECT_FALSE(guard.allow(Header("999999999999")));
    EXPECT_FALSE(guard.allow(Header("999999999999")));
    EXPECT_EQ(host.confirmations,
              QStringList{QStringLiteral(
                  "通信地址999999999999是广播地址，线上所有电表都将执行此命令！确定吗？")});

    host.clear();
    quarvel::WriteGuard shanghai(Framing::Shanghai);
    // Under Shanghai the all-FF header broadcasts; it is asked about once and the second allow
    // adds no question.
    EXPECT_TRUE(shanghai.allow(Bytes{0x68, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x68}));
    EXPECT_TRUE(shanghai.allow(Bytes{0x68, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x68}));
    EXPECT_EQ(host.confirmations,
              QStringList{QStringLiteral(
                  "通信地址FFFFFFFFFFFF是广播地址，线上所有电表都将执行此命令！确定吗？")});
}

TEST_F(WriteGuardTest, AWriteQuestionNamesTheAddressInsteadOfASecondQuestion) {
    const QString prompt = QStringLiteral("现在准备写数据，确定吗？");
    quarvel::WriteGuard plain;
    EXPECT_TRUE(plain.confirmWrite(Header("000000000001"), prompt));
    EXPECT_TRUE(plain.allow(Header("000000000001")));

    quarvel::WriteGuard wildcard;
    EXPECT_TRUE(wildcard.confirmWrite(Header("AAAAAAAA1234"), prompt));
    EXPECT_TRUE(wildcard.allow(Header("AAAAAAAA1234")));  // the answer covers the pass
    EXPECT_EQ(
        host.confirmations,
        (QStringList{prompt, QStringLiteral("现在准备写数据，通信地址AAAAAAAA1234含通配符AA，"
                                            "线上所有地址相符的电表都将执行此命令！确定吗？")}));
}

}  // namespace
