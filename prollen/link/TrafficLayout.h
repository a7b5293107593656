#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "common/platform/Bytes.h"

namespace prollen {

// Font and screen measures the traffic drawing works with, in pixels.
struct TrafficMetrics {
    int charStep = 8;       // average character width + 1
    int lineStep = 16;      // height + external leading + 1
    int widthLimit = 780;   // screen width - 20
    int heightLimit = 600;  // screen height
};

// One drawing step: a text at a pixel position in a colour on white fill.
struct TrafficOp {
    QString text;  // a blank line is 400 spaces
    int x = 0;
    int y = 0;
    std::uint32_t rgb = 0;  // 0xRRGGBB
    bool operator==(const TrafficOp&) const = default;
};

inline constexpr std::uint32_t kSentColour = 0xC80000;      // RGB 200, 0, 0
inline constexpr std::uint32_t kReceivedColour = 0x0000C8;  // RGB 0, 0, 200

// Lays out each frame as traffic lines: prefix "发:" or "收:", two hexadecimal
// digits per byte, wrapping at the width limit and restarting at the top near
// the bottom, one empty line between frames. Keeps the line position.
class TrafficLayout {
public:
    std::vector<TrafficOp> layout(bool received, const platform::Bytes& bytes,
                                  const TrafficMetrics& metrics);
    int linePosition() const { return m_lineY; }

private:
    int m_lineY = 1;
};

}  // namespace prollen
