/*
 * Tests the link's pure helpers and the frame it builds. The helpers cover address text turned
 * into six frame bytes, decimal prefixes, BCD and password bytes, and the rate feature word. The
 * traffic layout is tested placing each frame byte on a grid of rows, and the decoding of
 * demand-reset and reply frames is checked. Only the BuildFrame test uses LinkFixture, so that its
 * store's DEVICE text decides the address; the rest call free functions or a fresh TrafficLayout.
 */
#include <gtest/gtest.h>

#include "ProllenFixture.h"
#include "prollen/link/ProllenFrame.h"
#include "prollen/link/ProllenReplies.h"
#include "prollen/link/TrafficLayout.h"

namespace prollen_test {
namespace {

using prollen::AddressFrameBytes;

// Digit pairs are taken from the left, and the first pair fills the last frame byte:
// "112233445566" gives 66 55 44 33 22 11. Short text leaves the front bytes zero, and digits past
// the twelfth are ignored.
TEST(ProllenFrameHelpers, AddressTextToFrameBytes) {
    struct Case {
        const char* text;
        std::array<std::uint8_t, 6> frame;
    };
    // "ab" gives -1 * 16 + -1 = -17, kept as the byte 0xEF. In "123" the lone 3 pairs with -1,
    // giving 3 * 16 - 1 = 0x2F in the second-to-last byte.
    const Case cases[] = {
        {"12", {0x00, 0x00, 0x00, 0x00, 0x00, 0x12}},
        {"112233445566", {0x66, 0x55, 0x44, 0x33, 0x22, 0x11}},
        {"999999999999", {0x99, 0x99, 0x99, 0x99, 0x99, 0x99}},
        {"ABCDEF012345", {0x45, 0x23, 0x01, 0xEF, 0xCD, 0xAB}},
        // Lower-case letters and the missing half of an odd pair count as -1.
        {"ab", {0x00, 0x00, 0x00, 0x00, 0x00, 0xEF}},
        {"123", {0x00, 0x00, 0x00, 0x00, 0x2F, 0x12}},
        {"", {0, 0, 0, 0, 0, 0}},
        {"11223344556677889900", {0x66, 0x55, 0x44, 0x33, 0x22, 0x11}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddressFrameBytes(QString::fromUtf8(c.text)), c.frame) << c.text;
}

TEST(ProllenFrameHelpers, DecimalTextBcdAndFeatureWord) {
    // Leading spaces are skipped, digits are read up to the first non-digit and a minus sign is
    // honoured. Text with no digits gives 0, and a value beyond int saturates at INT_MAX.
    EXPECT_EQ(prollen::DecimalPrefix(QStringLiteral("3000")), 3000);
    EXPECT_EQ(prollen::DecimalPrefix(QStringLiteral("  12ab")), 12);
    EXPECT_EQ(prollen::DecimalPrefix(QStringLiteral("abc")), 0);
    EXPECT_EQ(prollen::DecimalPrefix(QString()), 0);
    EXPECT_EQ(prollen::DecimalPrefix(QStringLiteral("-5")), -5);
    EXPECT_EQ(prollen::DecimalPrefix(QStringLiteral("99999999999999")), INT_MAX);

    // The tens go in the high nibble and the units in the low one, so 59 becomes 0x59.
    EXPECT_EQ(prollen::ToBcd(0), 0x00);
    EXPECT_EQ(prollen::ToBcd(7), 0x07);
    EXPECT_EQ(prollen::ToBcd(59), 0x59);
    EXPECT_EQ(prollen::ToBcd(99), 0x99);

    using P = std::array<std::uint8_t, 3>;
    // The digit text is read as three BCD bytes, right-aligned: "12" fills only the last byte and
    // empty text gives zeros.
    EXPECT_EQ(prollen::PasswordBcd(QStringLiteral("507319")), (P{0x50, 0x73, 0x19}));
    EXPECT_EQ(prollen::PasswordBcd(QStringLiteral("12")), (P{0x00, 0x00, 0x12}));
    EXPECT_EQ(prollen::PasswordBcd(QString()), (P{0x00, 0x00, 0x00}));

    // Each doubling of the rate moves the bit one place left, from 300 at 0x02 to 9600 at 0x40;
    // 19200 has no bit and gives 0.
    const std::pair<int, int> rates[] = {{300, 0x02},  {600, 0x04},  {1200, 0x08}, {2400, 0x10},
                                         {4800, 0x20}, {9600, 0x40}, {19200, 0x00}};
    for (const auto& [baud, word] : rates) EXPECT_EQ(prollen::RateFeatureWord(baud), word) << baud;
}

TEST_F(LinkFixture, BuildFrameUsesDeviceAddressOrBroadcast) {
    ASSERT_TRUE(comm.BuildFrame(1, 0x01, 2, {0x1F, 0x90}));
    Bytes frame = comm.FrameBuffer();
    // The built frame fills the front of a 62-byte buffer and everything after its 14 bytes is
    // zero.
    ASSERT_EQ(frame.size(), 62u);
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 14), kRead901F);
    EXPECT_TRUE(std::all_of(frame.begin() + 14, frame.end(), [](auto b) { return b == 0; }));

    // The address is read afresh for every frame.
    set("DEVICE", QStringLiteral("12"));
    // With DEVICE "12" the address is 00 00 00 00 00 12. A zero data length leaves 12 bytes:
    // start, address, start, control, length, check byte and end byte.
    comm.BuildFrame(1, 0x01, 0, {});
    frame = comm.FrameBuffer();
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 12),
              (Bytes{0x68, 0, 0, 0, 0, 0, 0x12, 0x68, 0x01, 0x00, 0xE3, 0x16}));

    // Kinds 5 and 6 ignore DEVICE and put 0x99 in every address byte.
    for (int kind : {5, 6}) {
        comm.BuildFrame(kind, 0x08, 0, {});
        frame = comm.FrameBuffer();
        EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 12),
                  (Bytes{0x68, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x68, 0x08, 0x00, 0x6E, 0x16}));
    }
    // The buffer holds 50 data bytes at most.
    EXPECT_TRUE(comm.BuildFrame(4, 0x04, 50, Bytes(50, 0)));
    EXPECT_FALSE(comm.BuildFrame(4, 0x04, 51, Bytes(51, 0)));
}

TEST(ProllenTrafficLayout, PrefixColoursAndLinePositions) {
    prollen::TrafficLayout layout;
    // With a row height of 16 the first row sits at y 17. Three blank rows of 400 spaces at y 17,
    // 33 and 49 are cleared first. The prefix goes at x 1 and the bytes go at x 25 and 49, each
    // three 8 px steps apart.
    const prollen::TrafficMetrics m{8, 16, 780, 600};
    auto ops = layout.layout(false, {0x68, 0x0A}, m);
    // Three blank lines, the prefix, then one text per byte, three steps apart.
    ASSERT_EQ(ops.size(), 6u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ops[i].text, QString(400, QLatin1Char(' ')));
        EXPECT_EQ(ops[i].x, 1);
        EXPECT_EQ(ops[i].y, 17 + 16 * i);
    }
    EXPECT_EQ(ops[3], (prollen::TrafficOp{QStringLiteral("发:"), 1, 17, 0xC80000}));
    EXPECT_EQ(ops[4], (prollen::TrafficOp{QStringLiteral("68"), 25, 17, 0xC80000}));
    EXPECT_EQ(ops[5], (prollen::TrafficOp{QStringLiteral("0A"), 49, 17, 0xC80000}));
    // linePosition is one row below the frame's last row: 17 + 16 = 33. The next frame therefore
    // starts at 33 + 16 = 49, leaving one empty row.
    EXPECT_EQ(layout.linePosition(), 33);

    // The next frame starts after one empty line.
    ops = layout.layout(true, {0x16}, m);
    // Sent frames are drawn in 0xC80000 and received frames in 0x0000C8, for both the prefix and
    // the bytes.
    EXPECT_EQ(ops[3], (prollen::TrafficOp{QStringLiteral("收:"), 1, 49, 0x0000C8}));
    EXPECT_EQ(ops[4].rgb, 0x0000C8u);
}

TEST(ProllenTrafficLayout, WrapsAtWidthAndRestartsAtTop) {
    prollen::TrafficLayout layout;
    // Width limit 100: bytes at x = 25, 49, 73 fit; x = 97 > 100 - 32 wraps after drawing.
    const prollen::TrafficMetrics m{8, 16, 100, 600};
    // After the byte at x 73 the next place, 97, passes 100 - 32 = 68, so the fourth byte moves to
    // x 1 on row 33. linePosition then ends at 33 + 16 = 49.
    const auto ops = layout.layout(false, Bytes(5, 0x11), m);
    std::vector<std::pair<int, int>> bytePlaces;
    for (const auto& op : ops)
        if (op.text == QStringLiteral("11")) bytePlaces.push_back({op.x, op.y});
    const std::vector<std::pair<int, int>> expected{
        {25, 17}, {49, 17}, {73, 17}, {1, 33}, {25, 33}};
    EXPECT_EQ(bytePlaces, expected);
    EXPECT_EQ(layout.linePosition(), 49);

    // A frame whose row would end below the height starts again at the top, and
    // only rows inside the view are cleared.
    prollen::TrafficLayout low;
    const prollen::TrafficMetrics small{8, 16, 780, 100};
    std::vector<int> starts;
    for (int i = 0; i < 4; ++i) {
        const auto ops = low.layout(false, {0x01}, small);
        const auto prefix = std::find_if(ops.begin(), ops.end(), [](const auto& op) {
            return op.text == QStringLiteral("发:");
        });
        ASSERT_NE(prefix, ops.end());
        starts.push_back(prefix->y);
        for (const auto& op : ops) EXPECT_LE(op.y + 16, 100);
    }
    // Frames start at 17, 49 and 81. The next frame would start at 113, past the height of 100, so
    // it restarts at y 1.
    EXPECT_EQ(starts, (std::vector<int>{17, 49, 81, 1}));
}

TEST(ProllenTrafficLayout, NoByteEndsPastTheWidthAndRowsFollowOneGrid) {
    // Bytes two digits of 9 px wide, 8 px character steps: on an 800 px view the
    // screen-wide limit of old (1004 px) drew past the edge.
    for (const int width : {800, 1024, 1366}) {
        // The fifth metric is the drawn byte width of 18 px; each byte's x plus 18 must stay
        // within the width.
        const prollen::TrafficMetrics m{8, 17, width, 600, 18};
        prollen::TrafficLayout layout;
        Bytes frame(150);
        for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(i);
        int rows = 0;
        int lastY = -1;
        QStringList bytes;
        for (const auto& op : layout.layout(true, frame, m)) {
            // Every op, blank rows included, lies on the grid 1 + 17k.
            EXPECT_EQ((op.y - 1) % 17, 0);
            if (op.isBlank() || op.text == QStringLiteral("收:")) continue;
            EXPECT_LE(op.x + 18, width) << op.text.toStdString();
            if (op.y != lastY) ++rows;
            lastY = op.y;
            bytes << op.text;
        }
        ASSERT_EQ(bytes.size(), 150);
        // Bytes come out in frame order as two upper-case hex digits.
        for (int i = 0; i < 150; ++i)
            EXPECT_EQ(bytes[i], QStringLiteral("%1").arg(i, 2, 16, QLatin1Char('0')).toUpper());
        // The rows the frame took, and the empty one after it.
        EXPECT_EQ(prollen::TrafficLayout::rowsFor(frame, m), rows + 1) << width;
    }
}

// The answer to a demand reset (accepted 0x90) read from its first bytes: the
// length byte says whether a status byte follows, and nothing past the reply is read.
TEST(ProllenReplies, ClearRepliesAreAcceptedRefusedOrBad) {
    // Each tail adds the control byte, the length and what follows it to the fixed start and
    // address. The expected accepted control is 0x90. A length of 0 gives 12 bytes, and a length
    // of 1 adds a status byte for 13.
    const Bytes head{0x68, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x68};
    const struct {
        const char* name;
        Bytes tail;
        prollen::ClearOutcome outcome;
        int length;
        QString status;
    } cases[] = {
        {"accepted", {0x90, 0x00, 0x2F, 0x16}, prollen::ClearOutcome::Accepted, 12, {}},
        {"refused", {0xC4, 0x01, 0x37, 0x62, 0x16}, prollen::ClearOutcome::Refused, 13,
         QStringLiteral("密码错")},
        {"refused, two reasons", {0xD0, 0x01, 0x36, 0x62, 0x16}, prollen::ClearOutcome::Refused,
         13, QStringLiteral("非法数据、数据标识错")},
        {"refused, no reason", {0xC4, 0x01, 0x33, 0x62, 0x16}, prollen::ClearOutcome::Refused, 13,
         QStringLiteral("未说明原因")},
        {"other control", {0x89, 0x00, 0x2F, 0x16}, prollen::ClearOutcome::Bad, 12,
         QStringLiteral("控制码不正确")},
        {"data on acceptance", {0x90, 0x02, 0x2F, 0x16}, prollen::ClearOutcome::Bad, 12,
         QStringLiteral("数据长度域不正确")},
        {"cut before control", {}, prollen::ClearOutcome::Bad, 12, QStringLiteral("控制码不正确")},
        {"cut before status", {0xC4, 0x01}, prollen::ClearOutcome::Refused, 13,
         QStringLiteral("未说明原因")},
    };
    for (const auto& c : cases) {
        // A tail cut before its length still takes the 12- or 13-byte length from what arrived,
        // and never reads past the reply.
        const auto decoded = prollen::DecodeClearReply(concat(head, c.tail), 0x90);
        EXPECT_EQ(decoded.outcome, c.outcome) << c.name;
        EXPECT_EQ(decoded.length, c.length) << c.name;
        EXPECT_EQ(decoded.status, c.status) << c.name;
    }
}

TEST(ProllenReplies, TheReplyCheckReadsOnlyWhatArrived) {
    // count is how many bytes are checked. With 19 for the 18-byte reply, the end check finds
    // nothing at the last place. Five bytes fail at the address and an empty reply fails at the
    // start byte. With write set, the end byte may also stand at the next-to-last place.
    const auto address = prollen::AddressFrameBytes(QStringLiteral("112233445566"));
    const struct {
        Bytes reply;
        int count;
        bool write;
        QString status;
    } cases[] = {
        {kReply901F, 18, false, {}},
        {kReply901F, 19, false, QStringLiteral("结束符不正确")},  // one byte short
        {Bytes(kReply901F.begin(), kReply901F.begin() + 5), 18, false,
         QStringLiteral("地址域不正确")},
        {{}, 0, false, QStringLiteral("帧起始符不正确")},
        {concat(kReply901F, {0x00}), 19, true, {}},  // end byte next-to-last
        {concat(kReply901F, {0x00}), 19, false, QStringLiteral("结束符不正确")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(prollen::CheckReplyFrame(c.reply, c.count, address, c.write), c.status)
            << c.count << " " << c.write;
}

}  // namespace
}  // namespace prollen_test
