#include "TrafficLayout.h"

#include <algorithm>

namespace prollen {

namespace {

constexpr int kBlankWidthChars = 400;
constexpr std::uint32_t kWhite = 0xFFFFFF;

}  // namespace

std::vector<TrafficOp> TrafficLayout::layout(bool received, const platform::Bytes& bytes,
                                             const TrafficMetrics& metrics) {
    const int charStep = std::max(1, metrics.charStep);
    const int lineStep = std::max(1, metrics.lineStep);
    std::vector<TrafficOp> ops;
    auto blank = [&](int x, int y) {
        ops.push_back({QString(kBlankWidthChars, QLatin1Char(' ')), x, y, kWhite});
    };
    const std::uint32_t colour = received ? kReceivedColour : kSentColour;

    int x = 1;
    int y = m_lineY + lineStep;
    if (y > metrics.heightLimit - 4 * lineStep) {
        y = 1;
        blank(x, 1);
    }
    for (int i = 0; i < 3; ++i) blank(x, y + i * lineStep);

    ops.push_back({received ? QStringLiteral("收:") : QStringLiteral("发:"), x, y, colour});
    x += 3 * charStep;
    for (const std::uint8_t byte : bytes) {
        ops.push_back(
            {QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper(), x, y, colour});
        if (x > metrics.widthLimit - 4 * charStep) {
            y += lineStep;
            x = 1;
            blank(x, y);
        } else {
            x += 3 * charStep;
        }
        if (y > metrics.heightLimit - 3 * lineStep) {
            x = 1;
            y = 1;
            blank(x, 1);
        }
    }
    m_lineY = y + lineStep;
    return ops;
}

}  // namespace prollen
