#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "common/platform/Bytes.h"

namespace quarvel {

// Where the traffic display puts its texts. Pure arithmetic, so the view, the
// printout and the tests share it.
inline constexpr int kTrafficLineHeight = 20;
inline constexpr int kTrafficTextX = 40;

struct TrafficOp {
    enum class Kind { Label, Text, Blank };
    Kind kind;
    int x;
    int y;
    QString text;    // Label, Text
    int blankChars;  // Blank: width in characters to clear
    bool received;   // colour: received blue, sent red
};

// Characters per line for a client area width: W × 10 / 85 (at least one).
int trafficCharsPerLine(int width);
// Height the live lines cycle through: H − 70 (at least one line).
int trafficUsableHeight(int height);
// Lines a repaint shows: (H − 50) / 20.
int trafficVisibleLines(int height);
// Pieces of charsPerLine characters; length / charsPerLine + 1 of them, so a text
// whose length is an exact multiple ends with an empty piece.
QStringList trafficPieces(const QString& text, int charsPerLine);

// The label of a line: "收：" received, "发：" sent.
QString trafficLabel(bool received);

// Drawing one line at once at the live position. Returns the steps in order and
// the position of the next live line.
struct LiveLine {
    std::vector<TrafficOp> ops;
    int nextPosition = 0;
};
LiveLine layoutLiveLine(int position, int width, int height, bool received, const QString& text);

// The repaint from the document's lines ("0 ..." sent, others received). `kept`
// is what the document keeps: at most the visible lines, the newest.
struct Repaint {
    QStringList kept;
    std::vector<TrafficOp> ops;
};
Repaint layoutRepaint(const QStringList& lines, int width, int height);

// The text the link hands to the display for a frame: a sent frame " 68 AA",
// a received one " 68 AA " (its log text with a space in front).
QString trafficDisplayText(bool received, const platform::Bytes& bytes);

}  // namespace quarvel
