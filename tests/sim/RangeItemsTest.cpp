// Items generated from a rule: identifiers, values that differ cell by cell, and
// the Anhui persona's energy registers built from them.
#include <set>

#include "SimFixture.h"
#include "sim/ItemTable.h"
#include "sim/Persona.h"

namespace sim_test {
namespace {

using Ids = std::vector<std::uint16_t>;

TEST(IdentifierRuleTest, RunsAndBlockCodes) {
    EXPECT_EQ(sim::identifierRun(0x9410, 0x9414), (Ids{0x9410, 0x9411, 0x9412, 0x9413, 0x9414}));
    EXPECT_EQ(sim::identifierRun(0x9110, 0x9160, 0x10).size(), 6u);
    EXPECT_TRUE(sim::identifierRun(0x9414, 0x9410).empty());
    EXPECT_EQ(sim::identifierRun(0xFFFE, 0xFFFF), (Ids{0xFFFE, 0xFFFF}));  // no wrap at the top

    EXPECT_EQ(sim::blockCodes(0xD7CF, 4), (Ids{0xD7CF, 0xD7DF, 0xD7EF, 0xD80F}));
    const Ids months = sim::blockCodes(0xD79F, 36);
    ASSERT_EQ(months.size(), 36u);
    EXPECT_EQ(months.front(), 0xD79F);
    EXPECT_EQ(months[20], 0xD8EF);
    EXPECT_EQ(months[21], 0xD90F);
    EXPECT_EQ(months.back(), 0xD9EF);
    EXPECT_EQ(sim::blockCodes(0xFFEF, 5), (Ids{0xFFEF}));  // ends at the last code
}

TEST(IdentifierRuleTest, GeneratedValueHoldsOneNumberPerCell) {
    // 9413 is 37907: one four-byte cell 379070.
    EXPECT_EQ(sim::generatedValue(0x9413, {4}), (Bytes{0x70, 0x90, 0x37, 0x00}));
    // D85F is 55391: cells of 3, 4 and 4 bytes hold 553910, 553911, 553912.
    EXPECT_EQ(sim::generatedValue(0xD85F, {3, 4, 4}),
              (Bytes{0x10, 0x39, 0x55, 0x11, 0x39, 0x55, 0x00, 0x12, 0x39, 0x55, 0x00}));
    // A two-byte cell keeps the low four digits.
    EXPECT_EQ(sim::generatedValue(0x9413, {2}), (Bytes{0x70, 0x90}));
}

using AnhuiEnergyTest = SimTest;

TEST_F(AnhuiEnergyTest, MonthBlockIsReadCellByCell) {
    ASSERT_TRUE(sim::applyPersona(m_meter, QStringLiteral("anhui")));
    // D83F (forward active energy, five months ago): 553590 .. 553594.
    const Bytes read = {0x68, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
                        0x68, 0x01, 0x02, 0x72, 0x0B, 0x51, 0x16};
    EXPECT_EQ(exchange(read),
              (Bytes{0xFE, 0xFE, 0x68, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x68, 0x81, 0x16,
                     0x72, 0x0B, 0xC3, 0x68, 0x88, 0x33, 0xC4, 0x68, 0x88, 0x33, 0xC5, 0x68,
                     0x88, 0x33, 0xC6, 0x68, 0x88, 0x33, 0xC7, 0x68, 0x88, 0x33, 0x6D, 0x16}));
}

TEST_F(AnhuiEnergyTest, RegistersAndBlocksHaveTheirLayouts) {
    ASSERT_TRUE(sim::applyPersona(m_meter, QStringLiteral("anhui")));
    struct Case {
        std::uint16_t di;
        Bytes data;
    } cases[] = {
        // A built-in register keeps its value.
        {0x9010, {0x00, 0x12, 0x34, 0x00}},
        // Last month's forward registers, and their block joined from them.
        {0x9411, {0x50, 0x90, 0x37, 0x00}},
        {0x941F, {0x40, 0x90, 0x37, 0x00, 0x50, 0x90, 0x37, 0x00, 0x60, 0x90,
                  0x37, 0x00, 0x70, 0x90, 0x37, 0x00, 0x80, 0x90, 0x37, 0x00}},
        // A reverse data block, listed as a whole: 3 + 4 + 4 bytes.
        {0xD74F, {0x90, 0x11, 0x55, 0x91, 0x11, 0x55, 0x00, 0x92, 0x11, 0x55, 0x00}},
        // Reactive, third quadrant of the month before last.
        {0x9964, {0x80, 0x26, 0x39, 0x00}},
        {0xDA24, {0x40, 0x84, 0x55, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.di);
        EXPECT_EQ(m_meter.item(c.di), c.data);
    }
    // Codes skipped by the month rule, and singles behind a listed block, do not exist.
    for (const std::uint16_t missing : {0xD7FF, 0xD8FF, 0xD830, 0xD740, 0xD9FF})
        EXPECT_FALSE(m_meter.item(missing)) << std::hex << missing;
}

TEST_F(AnhuiEnergyTest, NoTwoFourByteCellsOfGeneratedRegistersAreEqual) {
    ASSERT_TRUE(sim::applyPersona(m_meter, QStringLiteral("anhui")));
    Ids all = sim::blockCodes(0xD79F, 36);
    for (const std::uint16_t first : {0x9410, 0x9420, 0x9810, 0x9820, 0xD730, 0xD750, 0xD770,
                                      0xDA00, 0xDA10, 0xDA20, 0x9120, 0x9560, 0x9930})
        for (const std::uint16_t di : sim::identifierRun(first, first + 4)) all.push_back(di);
    std::set<Bytes> cells;
    std::size_t count = 0;
    for (const std::uint16_t di : all) {
        const std::optional<Bytes> value = m_meter.item(di);
        ASSERT_TRUE(value) << std::hex << di;
        // Reverse data blocks start with a 3-byte cell; the rest are 4-byte cells.
        const std::size_t start = value->size() == 11 ? 3 : 0;
        for (std::size_t at = start; at + 4 <= value->size(); at += 4, ++count)
            cells.insert(Bytes(value->begin() + static_cast<long>(at),
                               value->begin() + static_cast<long>(at) + 4));
    }
    EXPECT_EQ(cells.size(), count);
}

}  // namespace
}  // namespace sim_test
