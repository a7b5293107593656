#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "common/platform/Bytes.h"

namespace prollen {

// Font and view measures the traffic drawing works with, in pixels.
struct TrafficMetrics {
    int charStep = 8;       // average character width + 1
    int lineStep = 16;      // height + external leading + 1: the row pitch
    int widthLimit = 780;   // the view's width: no byte is drawn past it
    int heightLimit = 600;  // the view's height: no row is drawn below it
    int byteWidth = 0;      // advance of two hexadecimal digits; 0: two character steps
};

// One drawing step: a text at a pixel position in a colour on white fill.
struct TrafficOp {
    QString text;  // a blank line is 400 spaces: the whole row is cleared
    int x = 0;
    int y = 0;
    std::uint32_t rgb = 0;  // 0xRRGGBB
    bool operator==(const TrafficOp&) const = default;
    bool isBlank() const { return !text.isEmpty() && text.trimmed().isEmpty(); }
};

inline constexpr std::uint32_t kSentColour = 0xC80000;      // RGB 200, 0, 0
inline constexpr std::uint32_t kReceivedColour = 0x0000C8;  // RGB 0, 0, 200

// Lays out each frame as traffic lines: prefix "发:" or "收:", two hexadecimal
// digits per byte three character steps apart, on rows one line step apart from
// y = 1. A byte that would end past the width goes to the next row (from x = 1); a
// row that would end below the height goes to the top. One empty row between frames.
// Keeps the line position.
class TrafficLayout {
public:
    std::vector<TrafficOp> layout(bool received, const platform::Bytes& bytes,
                                  const TrafficMetrics& metrics);
    int linePosition() const { return m_lineY; }
    // Starts again at the top (a view laid out afresh).
    void reset() { m_lineY = 1; }
    // Rows a frame takes, the empty row after it included.
    static int rowsFor(const platform::Bytes& bytes, const TrafficMetrics& metrics);
    // Rows a view of these measures holds below the first (y = 1).
    static int rowsBelowTop(const TrafficMetrics& metrics);

private:
    int m_lineY = 1;
};

}  // namespace prollen
