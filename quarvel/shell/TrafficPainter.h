#pragma once

#include <QColor>
#include <QFont>
#include <vector>

#include "TrafficLayout.h"

class QPainter;

namespace quarvel {

// The traffic colours: received blue, sent red.
inline const QColor kReceivedColour(0, 0, 200);
inline const QColor kSentColour(200, 0, 0);

// The fixed-pitch font of the traffic display (about 8.5 pixels a character).
QFont trafficFont();

// Carries out layout steps: texts at their top-left corners in their colour,
// blanks as white over the given number of characters.
void paintTraffic(QPainter& painter, const std::vector<TrafficOp>& ops);

}  // namespace quarvel
