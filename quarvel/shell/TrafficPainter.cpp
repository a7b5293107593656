/*
 * Builds the traffic display's font, measures it into a TrafficArea for the layout functions, and
 * carries out the layout's steps with a QPainter. trafficArea should be given the same font and
 * device the painter draws with: paintTraffic takes its baseline from the painter's own font,
 * while its blanks use the area's rowPitch.
 */
#include "TrafficPainter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace quarvel {

QFont trafficFont() {
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(14);
    return font;
}

TrafficArea trafficArea(const QFont& font, const QPaintDevice* device, QSize size) {
    const QFontMetricsF metrics = device ? QFontMetricsF(font, device) : QFontMetricsF(font);
    constexpr int kSample = 120;
    TrafficArea area;
    area.width = size.width();
    area.height = size.height();
    // One long run of zeros measured and divided gives the average advance with per-glyph rounding
    // included, e.g. 1020 px / 120 = 8.5.
    area.charWidth = metrics.horizontalAdvance(QString(kSample, QLatin1Char('0'))) / kSample;
    // Rows never closer than the font's own line spacing.
    area.rowPitch =
        std::max(kTrafficLineHeight, static_cast<int>(std::ceil(metrics.lineSpacing())));
    return area;
}

void paintTraffic(QPainter& painter, const TrafficArea& area, const std::vector<TrafficOp>& ops) {
    const QFontMetricsF metrics(painter.font(), painter.device());
    for (const TrafficOp& op : ops) {
        if (op.kind == TrafficOp::Kind::Blank) {
            painter.fillRect(op.x, op.y, op.blankWidth, area.rowPitch, Qt::white);
            continue;
        }
        painter.setPen(op.received ? kReceivedColour : kSentColour);
        // op.y is the row's top; adding the ascent sets the baseline so the glyphs sit inside the
        // row that a Blank of rowPitch height clears.
        painter.drawText(QPointF(op.x, op.y + metrics.ascent()), op.text);
    }
}

}  // namespace quarvel
