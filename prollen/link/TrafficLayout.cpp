/*
 * Turns each sent or received frame into text-drawing steps: a prefix, then two uppercase hex
 * digits per byte, wrapping at the view's width and back to the top at its height, with rows ahead
 * blanked. layout keeps the next line position between calls; rowsFor and rowsBelowTop count rows
 * by the same rules without drawing.
 */
#include "TrafficLayout.h"

#include <algorithm>

namespace prollen {

namespace {

constexpr int kBlankWidthChars = 400;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr int kTop = 1;
constexpr int kLeft = 1;

int byteWidth(const TrafficMetrics& m) {
    return m.byteWidth > 0 ? m.byteWidth : 2 * std::max(1, m.charStep);
}

// Whether a byte drawn at x ends inside the width.
bool byteFits(int x, const TrafficMetrics& m) {
    return x + byteWidth(m) <= m.widthLimit;
}

}  // namespace

int TrafficLayout::rowsBelowTop(const TrafficMetrics& metrics) {
    const int lineStep = std::max(1, metrics.lineStep);
    // With height 600 and step 16: 599 / 16 = 37 rows, less the first, gives 36.
    return std::max(0, (metrics.heightLimit - kTop) / lineStep - 1);
}

std::vector<TrafficOp> TrafficLayout::layout(bool received, const platform::Bytes& bytes,
                                             const TrafficMetrics& metrics) {
    const int charStep = std::max(1, metrics.charStep);
    const int lineStep = std::max(1, metrics.lineStep);
    std::vector<TrafficOp> ops;
    const auto rowFits = [&](int y) { return y + lineStep <= metrics.heightLimit; };
    auto blank = [&](int y) {
        ops.push_back({QString(kBlankWidthChars, QLatin1Char(' ')), kLeft, y, kWhite});
    };
    const std::uint32_t colour = received ? kReceivedColour : kSentColour;

    int x = kLeft;
    // m_lineY already lies one step past the previous frame's last row, so one empty row separates
    // frames: a last row at 33, step 16, starts the next frame at 65.
    int y = m_lineY + lineStep;
    if (!rowFits(y)) y = kTop;
    // The frame's row and the two below are cleared (those inside the view).
    for (int i = 0; i < 3; ++i)
        if (rowFits(y + i * lineStep)) blank(y + i * lineStep);

    ops.push_back({received ? QStringLiteral("收:") : QStringLiteral("发:"), x, y, colour});
    x += 3 * charStep;
    for (const std::uint8_t byte : bytes) {
        // Wraps only from past the row start, so a byte wider than the view still draws at x = 1.
        if (!byteFits(x, metrics) && x > kLeft) {
            x = kLeft;
            y += lineStep;
            if (!rowFits(y)) y = kTop;
            blank(y);
        }
        ops.push_back(
            {QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper(), x, y, colour});
        x += 3 * charStep;
    }
    m_lineY = y + lineStep;
    return ops;
}

int TrafficLayout::rowsFor(const platform::Bytes& bytes, const TrafficMetrics& metrics) {
    const int charStep = std::max(1, metrics.charStep);
    int rows = 1;
    int x = kLeft + 3 * charStep;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (!byteFits(x, metrics) && x > kLeft) {
            x = kLeft;
            ++rows;
        }
        x += 3 * charStep;
    }
    return rows + 1;
}

}  // namespace prollen
