#include <gtest/gtest.h>

#include "quarvel/shell/TrafficLayout.h"

using quarvel::TrafficArea;
using quarvel::TrafficOp;

namespace {

std::vector<TrafficOp> ofKind(const std::vector<TrafficOp>& ops, TrafficOp::Kind kind) {
    std::vector<TrafficOp> out;
    for (const TrafficOp& op : ops)
        if (op.kind == kind) out.push_back(op);
    return out;
}

TrafficArea area(int width, int height, double charWidth = 8.43, int pitch = 20) {
    return TrafficArea{width, height, charWidth, pitch};
}

TEST(TrafficLayout, RowsHoldWholeBytesThatEndInsideTheWidth) {
    struct Case {
        int width;
        double charWidth;
        int chars;
    };
    // DejaVu Sans Mono at 14 px advances about 8.43 px: 900 px hold 102 characters
    // after x = 40 (34 whole bytes), where W × 10 / 85 gave 105 and ran past the edge.
    for (const Case& c :
         {Case{900, 8.43, 102}, Case{800, 8.43, 90}, Case{1024, 8.43, 114}, Case{1366, 8.43, 156},
          Case{850, 8.0, 99}, Case{0, 8.43, 3}, Case{100, 0.0, 60}}) {
        const int cpl = quarvel::trafficCharsPerLine(area(c.width, 600, c.charWidth));
        EXPECT_EQ(cpl, c.chars) << c.width;
        EXPECT_EQ(cpl % 3, 0);
    }
    EXPECT_EQ(quarvel::trafficRows(area(850, 870)), 43);
    EXPECT_EQ(quarvel::trafficRows(area(850, 10)), 1);
}

TEST(TrafficLayout, LiveLineClearsItsRowsAndLabelsTheFirst) {
    // A 14-byte sent frame: 42 characters, one row.
    const QString sent = quarvel::trafficDisplayText(
        false, {0x68, 0x01, 0, 0, 0, 0, 0, 0x68, 0x01, 0x02, 0x43, 0xC3, 0x8B, 0x16});
    ASSERT_EQ(sent.size(), 42);
    quarvel::LiveLine line = quarvel::layoutLiveLine(40, area(850, 870), false, sent);
    const auto texts = ofKind(line.ops, TrafficOp::Kind::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, sent);
    EXPECT_EQ(texts[0].x, 40);
    EXPECT_EQ(texts[0].y, 40);
    const auto labels = ofKind(line.ops, TrafficOp::Kind::Label);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].text, QStringLiteral("发："));
    EXPECT_EQ(labels[0].x, 0);
    EXPECT_EQ(labels[0].y, 40);
    EXPECT_FALSE(labels[0].received);
    EXPECT_EQ(line.nextPosition, 60);
    // Its row and the next are cleared over the whole width.
    const auto blanks = ofKind(line.ops, TrafficOp::Kind::Blank);
    ASSERT_EQ(blanks.size(), 2u);
    EXPECT_EQ(blanks[0].y, 40);
    EXPECT_EQ(blanks[1].y, 60);
    for (const TrafficOp& b : blanks) {
        EXPECT_EQ(b.x, 0);
        EXPECT_EQ(b.blankWidth, 850);
    }

    // A received text of exactly two rows' length: the pieces break between bytes,
    // an empty last piece as before, and the label only on the first row.
    const int cpl = quarvel::trafficCharsPerLine(area(850, 870));
    const QString two =
        quarvel::trafficDisplayText(true, platform::Bytes(cpl * 2 / 3, 0xAB)).left(cpl * 2);
    line = quarvel::layoutLiveLine(0, area(850, 870), true, two);
    const auto pieces = ofKind(line.ops, TrafficOp::Kind::Text);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].text + pieces[1].text, two);
    EXPECT_TRUE(pieces[2].text.isEmpty());
    EXPECT_EQ(pieces[1].y, 20);
    EXPECT_EQ(ofKind(line.ops, TrafficOp::Kind::Label).size(), 1u);
    EXPECT_EQ(line.nextPosition, 60);
}

TEST(TrafficLayout, LivePositionWrapsAtTheLastWholeRow) {
    struct Case {
        int position;
        int height;
        int next;
    };
    // 870 px hold 43 rows of 20 px: the row at 840 is the last.
    for (const Case& c : {Case{840, 870, 0}, Case{820, 870, 840}, Case{1720, 870, 20},
                          Case{855, 870, 0}, Case{0, 30, 0}, Case{5, 0, 0}}) {
        const auto line =
            quarvel::layoutLiveLine(c.position, area(850, c.height), true, QStringLiteral(" 68 "));
        EXPECT_EQ(line.nextPosition, c.next) << c.position << " " << c.height;
        for (const TrafficOp& op : line.ops) EXPECT_EQ(op.y % 20, 0);
    }
}

TEST(TrafficLayout, RepaintKeepsTheNewestLinesWhoseRowsFit) {
    QStringList doc;
    for (int i = 0; i < 50; ++i)
        doc << (i % 2 ? QStringLiteral("1 68 %1 ").arg(i, 2, 10, QLatin1Char('0'))
                      : QStringLiteral("0 68 %1").arg(i, 2, 10, QLatin1Char('0')));
    quarvel::Repaint repaint = quarvel::layoutRepaint(doc, area(850, 870));
    ASSERT_EQ(repaint.kept.size(), 43);
    EXPECT_EQ(repaint.kept.front(), doc.at(7));
    EXPECT_EQ(repaint.kept.back(), doc.at(49));
    const TrafficOp& label = repaint.ops.at(0);
    EXPECT_EQ(label.text, QStringLiteral("收："));
    EXPECT_EQ(label.x, 0);
    EXPECT_EQ(label.y, 0);
    // The text as the live line drew it: everything after the direction digit.
    const TrafficOp& text = repaint.ops.at(1);
    EXPECT_EQ(text.text, QStringLiteral(" 68 07 "));
    EXPECT_EQ(text.x, 40);
    EXPECT_TRUE(text.received);
    EXPECT_EQ(repaint.ops.at(2).text, QStringLiteral("发："));
    EXPECT_EQ(repaint.ops.at(3).y, 20);
    EXPECT_FALSE(repaint.ops.at(3).received);
    EXPECT_EQ(repaint.ops.back().y, 42 * 20);

    // A line of three rows counts three: fewer lines fit.
    const QString longLine =
        QStringLiteral("1") + quarvel::trafficDisplayText(true, platform::Bytes(60, 0x11));
    doc << longLine;
    repaint = quarvel::layoutRepaint(doc, area(850, 870));
    const int cpl = quarvel::trafficCharsPerLine(area(850, 870));
    const int rows = static_cast<int>(longLine.size() - 1) / cpl + 1;
    ASSERT_EQ(rows, 2);
    EXPECT_EQ(repaint.kept.size(), 43 - rows + 1);
    EXPECT_EQ(repaint.kept.back(), longLine);

    // Fewer lines than fit: all shown. A window of one row still shows the newest line
    // (its last row); no room at all: nothing drawn, nothing dropped.
    EXPECT_EQ(quarvel::layoutRepaint(doc.mid(0, 3), area(850, 870)).kept.size(), 3);
    const quarvel::Repaint low = quarvel::layoutRepaint(doc, area(850, 20));
    EXPECT_EQ(low.kept, QStringList{longLine});
    EXPECT_EQ(ofKind(low.ops, TrafficOp::Kind::Text).size(), 1u);
    const quarvel::Repaint none = quarvel::layoutRepaint(doc, area(850, 19));
    EXPECT_EQ(none.kept, doc);
    EXPECT_TRUE(none.ops.empty());
}

TEST(TrafficLayout, PagesTakeTheOldestLinesThatFit) {
    QStringList lines;
    for (int i = 0; i < 5; ++i) lines << QStringLiteral("0 68 16");
    EXPECT_EQ(quarvel::trafficLinesThatFit(lines, area(850, 100)), 5);
    EXPECT_EQ(quarvel::trafficLinesThatFit(lines, area(850, 60)), 3);
    // A line taller than the page still moves the printout on.
    lines.prepend(QStringLiteral("0") +
                  quarvel::trafficDisplayText(false, platform::Bytes(200, 1)));
    EXPECT_EQ(quarvel::trafficLinesThatFit(lines, area(850, 60)), 1);
    EXPECT_EQ(quarvel::trafficLinesThatFit({}, area(850, 60)), 0);
}

TEST(TrafficLayout, DisplayTextHasTheLinkLineForm) {
    EXPECT_EQ(quarvel::trafficDisplayText(false, {0x68, 0x0A, 0xFE}), QStringLiteral(" 68 0A FE"));
    EXPECT_EQ(quarvel::trafficDisplayText(true, {0x68, 0x0A}), QStringLiteral(" 68 0A "));
    EXPECT_EQ(quarvel::trafficDisplayText(true, {}), QStringLiteral(" "));
    EXPECT_EQ(quarvel::trafficDisplayText(false, {}), QString());
    EXPECT_EQ(quarvel::trafficLogLine(false, QStringLiteral(" 68 0A")), QStringLiteral("0 68 0A"));
    EXPECT_EQ(quarvel::trafficLogLine(true, QStringLiteral(" 68 ")), QStringLiteral("1 68 "));
}

}  // namespace
