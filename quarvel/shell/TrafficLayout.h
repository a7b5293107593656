#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "common/platform/Bytes.h"

namespace quarvel {

// Where the traffic display puts its texts. Pure arithmetic on the measures of
// the font the view draws with, so the live lines, the repaint, the printout and
// the tests share one geometry: rows `rowPitch` apart from the top, the label at
// x = 0, the bytes from x = 40.
inline constexpr int kTrafficLineHeight = 20;
inline constexpr int kTrafficTextX = 40;
inline constexpr int kTrafficLabelX = 0;

// The measures of a drawing surface: its size and the font's character advance
// (a fixed-pitch font, measured with QFontMetrics by the painter).
struct TrafficArea {
    int width = 0;
    int height = 0;
    double charWidth = 8.5;
    int rowPitch = kTrafficLineHeight;
};

struct TrafficOp {
    enum class Kind { Label, Text, Blank };
    Kind kind;
    int x;
    int y;
    QString text;    // Label, Text
    int blankWidth;  // Blank: pixels to clear from x, one row high
    bool received;   // colour: received blue, sent red
};

// Characters per row: as many whole bytes (three characters each) as fit between
// x = 40 and the right edge at the font's real advance; at least one byte.
int trafficCharsPerLine(const TrafficArea& area);
// Whole rows that fit in the height (at least one).
int trafficRows(const TrafficArea& area);
// Pieces of charsPerLine characters; length / charsPerLine + 1 of them, so a text
// whose length is an exact multiple ends with an empty piece.
QStringList trafficPieces(const QString& text, int charsPerLine);

// The label of a line: "收：" received, "发：" sent.
QString trafficLabel(bool received);

// Drawing one line at once at the live position (a pixel offset, a whole number of
// rows). Each row is cleared over the full width before it is drawn, and so is the
// row after the line, so the newest line stands out where the rows wrap to the top.
// Returns the steps in order and the position of the next live line.
struct LiveLine {
    std::vector<TrafficOp> ops;
    int nextPosition = 0;
};
LiveLine layoutLiveLine(int position, const TrafficArea& area, bool received, const QString& text);

// The repaint from the document's lines ("0 ..." sent, others received): the
// newest lines whose rows fit, drawn from the top. `kept` is what the document
// keeps. A newest line taller than the area shows its last rows; an area lower than
// a row shows nothing and keeps every line.
struct Repaint {
    QStringList kept;
    std::vector<TrafficOp> ops;
};
Repaint layoutRepaint(const QStringList& lines, const TrafficArea& area);

// How many lines from the start of `lines` fit one area (a page); at least one
// while there are lines, so a printout always moves on.
qsizetype trafficLinesThatFit(const QStringList& lines, const TrafficArea& area);

// The text the link hands to the display for a frame: a sent frame " 68 AA",
// a received one " 68 AA " (its log text with a space in front).
QString trafficDisplayText(bool received, const platform::Bytes& bytes);
// The log line of a displayed text: "0" or "1" in front.
QString trafficLogLine(bool received, const QString& displayText);

}  // namespace quarvel
