#pragma once

#include <QColor>
#include <QFont>
#include <QSize>
#include <vector>

#include "TrafficLayout.h"

class QPainter;
class QPaintDevice;

namespace quarvel {

// The traffic colours: received blue, sent red.
inline const QColor kReceivedColour(0, 0, 200);
inline const QColor kSentColour(200, 0, 0);

// The fixed-pitch font of the traffic display.
QFont trafficFont();

// The area a layout works in: `size` with the advance the font really has on the
// device (a long run of digits measured, so rounding per glyph is included).
TrafficArea trafficArea(const QFont& font, const QPaintDevice* device, QSize size);

// Carries out layout steps: texts at their top-left corners in their colour,
// blanks as white rows of the area's pitch.
void paintTraffic(QPainter& painter, const TrafficArea& area, const std::vector<TrafficOp>& ops);

}  // namespace quarvel
