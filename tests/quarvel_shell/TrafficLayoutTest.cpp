#include <gtest/gtest.h>

#include "quarvel/shell/TrafficLayout.h"

using quarvel::TrafficOp;

namespace {

std::vector<TrafficOp> texts(const std::vector<TrafficOp>& ops) {
    std::vector<TrafficOp> out;
    for (const TrafficOp& op : ops)
        if (op.kind == TrafficOp::Kind::Text) out.push_back(op);
    return out;
}

TEST(TrafficLayout, WindowOf850By870ShowsFortyOneLinesOfHundredCharacters) {
    EXPECT_EQ(quarvel::trafficCharsPerLine(850), 100);
    EXPECT_EQ(quarvel::trafficVisibleLines(870), 41);
    EXPECT_EQ(quarvel::trafficUsableHeight(870), 800);
}

TEST(TrafficLayout, LiveLineSplitsIntoPiecesAndAdvances) {
    // A 14-byte sent frame: 42 characters, one line.
    const QString sent = quarvel::trafficDisplayText(
        false, {0x68, 0x01, 0, 0, 0, 0, 0, 0x68, 0x01, 0x02, 0x43, 0xC3, 0x8B, 0x16});
    ASSERT_EQ(sent.size(), 42);
    quarvel::LiveLine line = quarvel::layoutLiveLine(0, 850, 870, false, sent);
    ASSERT_EQ(texts(line.ops).size(), 1u);
    EXPECT_EQ(line.nextPosition, 20);
    EXPECT_EQ(line.ops.front().kind, TrafficOp::Kind::Label);
    EXPECT_EQ(line.ops.front().text, QStringLiteral("发："));
    EXPECT_EQ(line.ops.front().x, 2);
    EXPECT_EQ(line.ops.front().y, 25);
    EXPECT_FALSE(line.ops.front().received);

    // Exactly 100 characters received: two lines, the second empty.
    const QString hundred(100, QLatin1Char('A'));
    line = quarvel::layoutLiveLine(60, 850, 870, true, hundred);
    const auto pieces = texts(line.ops);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].text, hundred);
    EXPECT_EQ(pieces[0].x, 40);
    EXPECT_EQ(pieces[0].y, 85);
    EXPECT_TRUE(pieces[1].text.isEmpty());
    EXPECT_EQ(pieces[1].y, 105);
    EXPECT_EQ(line.nextPosition, 100);
    EXPECT_EQ(line.ops.front().text, QStringLiteral("收："));
    // Each piece is blanked over twice its width, and the next line's label column too.
    EXPECT_EQ(line.ops[1].kind, TrafficOp::Kind::Blank);
    EXPECT_EQ(line.ops[1].blankChars, 200);
    EXPECT_EQ(line.ops.back().kind, TrafficOp::Kind::Blank);
    EXPECT_EQ(line.ops.back().x, 2);
    EXPECT_EQ(line.ops.back().y, 125);
}

TEST(TrafficLayout, LivePositionWrapsAtTheUsableHeight) {
    struct Case {
        int position;
        int height;
        int next;
    };
    for (const Case& c : {Case{780, 870, 0}, Case{760, 870, 780}, Case{1700, 870, 120},
                          Case{0, 30, 0}, Case{5, 0, 0}}) {
        const auto line =
            quarvel::layoutLiveLine(c.position, 850, c.height, true, QStringLiteral(" 68"));
        EXPECT_EQ(line.nextPosition, c.next) << c.position << " " << c.height;
    }
    // A window too narrow for a character still draws, one character a line.
    EXPECT_EQ(texts(quarvel::layoutLiveLine(0, 0, 870, true, QStringLiteral("AB")).ops).size(), 3u);
}

TEST(TrafficLayout, RepaintKeepsTheNewestVisibleLinesWithLabelsAndColours) {
    QStringList doc;
    for (int i = 0; i < 50; ++i)
        doc << (i % 2 ? QStringLiteral("1 68 %1 ").arg(i) : QStringLiteral("0 68 %1").arg(i));
    const quarvel::Repaint repaint = quarvel::layoutRepaint(doc, 850, 870);
    ASSERT_EQ(repaint.kept.size(), 41);
    EXPECT_EQ(repaint.kept.front(), doc.at(9));
    EXPECT_EQ(repaint.kept.back(), doc.at(49));
    const TrafficOp& label = repaint.ops.at(0);
    EXPECT_EQ(label.text, QStringLiteral("收："));
    EXPECT_EQ(label.x, 0);
    EXPECT_EQ(label.y, 0);
    const TrafficOp& text = repaint.ops.at(1);
    EXPECT_EQ(text.text, QStringLiteral("68 9 "));
    EXPECT_EQ(text.x, 40);
    EXPECT_TRUE(text.received);
    EXPECT_EQ(repaint.ops.at(2).text, QStringLiteral("发："));
    EXPECT_EQ(repaint.ops.at(3).y, 20);
    EXPECT_FALSE(repaint.ops.at(3).received);

    // Fewer lines than fit: all shown. No room at all: nothing drawn, nothing dropped.
    EXPECT_EQ(quarvel::layoutRepaint(doc.mid(0, 3), 850, 870).kept.size(), 3);
    const quarvel::Repaint none = quarvel::layoutRepaint(doc, 850, 40);
    EXPECT_EQ(none.kept, doc);
    EXPECT_TRUE(none.ops.empty());
}

TEST(TrafficLayout, DisplayTextHasTheLinkLineForm) {
    EXPECT_EQ(quarvel::trafficDisplayText(false, {0x68, 0x0A, 0xFE}), QStringLiteral(" 68 0A FE"));
    EXPECT_EQ(quarvel::trafficDisplayText(true, {0x68, 0x0A}), QStringLiteral(" 68 0A "));
    EXPECT_EQ(quarvel::trafficDisplayText(true, {}), QStringLiteral(" "));
    EXPECT_EQ(quarvel::trafficDisplayText(false, {}), QString());
}

}  // namespace
