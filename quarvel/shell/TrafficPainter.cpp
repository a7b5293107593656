#include "TrafficPainter.h"

#include <QFontMetrics>
#include <QPainter>

namespace quarvel {

QFont trafficFont() {
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(14);
    return font;
}

void paintTraffic(QPainter& painter, const std::vector<TrafficOp>& ops) {
    const QFontMetrics metrics(painter.font());
    const int charWidth = metrics.horizontalAdvance(QLatin1Char(' '));
    for (const TrafficOp& op : ops) {
        if (op.kind == TrafficOp::Kind::Blank) {
            painter.fillRect(op.x, op.y, op.blankChars * charWidth, kTrafficLineHeight, Qt::white);
            continue;
        }
        painter.setPen(op.received ? kReceivedColour : kSentColour);
        painter.drawText(op.x, op.y + metrics.ascent(), op.text);
    }
}

}  // namespace quarvel
