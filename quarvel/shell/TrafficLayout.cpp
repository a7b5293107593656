#include "TrafficLayout.h"

#include <algorithm>
#include <cmath>

namespace quarvel {

namespace {
// A byte takes three characters (" 68" sent, "68 " received): rows break between bytes.
constexpr int kByteChars = 3;

TrafficOp blankRow(int y, const TrafficArea& area, bool received) {
    return {TrafficOp::Kind::Blank, 0, y, {}, std::max(1, area.width), received};
}

int pitch(const TrafficArea& area) {
    return std::max(1, area.rowPitch);
}
}  // namespace

int trafficCharsPerLine(const TrafficArea& area) {
    const double advance = area.charWidth > 0 ? area.charWidth : 1.0;
    // The small tolerance keeps a row that ends exactly at the edge.
    const int fit = static_cast<int>(std::floor((area.width - kTrafficTextX) / advance + 1e-6));
    return std::max(kByteChars, fit / kByteChars * kByteChars);
}

int trafficRows(const TrafficArea& area) {
    return std::max(1, area.height / pitch(area));
}

QStringList trafficPieces(const QString& text, int charsPerLine) {
    charsPerLine = std::max(1, charsPerLine);
    QStringList pieces;
    const int count = static_cast<int>(text.size()) / charsPerLine + 1;
    for (int i = 0; i < count; ++i) pieces << text.mid(i * charsPerLine, charsPerLine);
    return pieces;
}

QString trafficLabel(bool received) {
    return received ? QStringLiteral("收：") : QStringLiteral("发：");
}

LiveLine layoutLiveLine(int position, const TrafficArea& area, bool received, const QString& text) {
    const int step = pitch(area);
    const int usable = trafficRows(area) * step;
    // A position left by a taller window, or not on a row, goes to its row in this one.
    int pos = std::max(0, position) % usable / step * step;
    LiveLine line;
    bool first = true;
    for (const QString& piece : trafficPieces(text, trafficCharsPerLine(area))) {
        line.ops.push_back(blankRow(pos, area, received));
        if (first)
            line.ops.push_back(
                {TrafficOp::Kind::Label, kTrafficLabelX, pos, trafficLabel(received), 0, received});
        first = false;
        line.ops.push_back({TrafficOp::Kind::Text, kTrafficTextX, pos, piece, 0, received});
        pos += step;
        if (pos >= usable) pos = 0;
    }
    // The row after the newest line is cleared: where the rows wrapped, the old lines
    // below it are visibly older.
    if (usable > step) line.ops.push_back(blankRow(pos, area, received));
    line.nextPosition = pos;
    return line;
}

Repaint layoutRepaint(const QStringList& lines, const TrafficArea& area) {
    Repaint out;
    if (area.height < pitch(area)) {
        // No room for a row (a minimised window): show nothing and keep every line.
        out.kept = lines;
        return out;
    }
    const int rows = trafficRows(area);
    const int cpl = trafficCharsPerLine(area);
    // The newest lines whose rows all fit.
    int used = 0;
    qsizetype first = lines.size();
    while (first > 0) {
        const int need = static_cast<int>(trafficPieces(lines.at(first - 1).mid(1), cpl).size());
        if (used + need > rows && used > 0) break;
        used += need;
        --first;
        if (used >= rows) break;
    }
    out.kept = lines.mid(first);
    const int step = pitch(area);
    int y = 0;
    for (const QString& line : out.kept) {
        const bool received = !line.startsWith(QLatin1Char('0'));
        // The text after the direction digit, as the live line drew it.
        QStringList pieces = trafficPieces(line.mid(1), cpl);
        // Only a single line taller than the area gets here with too many rows.
        const qsizetype skip = std::max<qsizetype>(0, pieces.size() - rows);
        pieces = pieces.mid(skip);
        out.ops.push_back(
            {TrafficOp::Kind::Label, kTrafficLabelX, y, trafficLabel(received), 0, received});
        for (const QString& piece : pieces) {
            out.ops.push_back({TrafficOp::Kind::Text, kTrafficTextX, y, piece, 0, received});
            y += step;
        }
    }
    return out;
}

qsizetype trafficLinesThatFit(const QStringList& lines, const TrafficArea& area) {
    const int rows = trafficRows(area);
    const int cpl = trafficCharsPerLine(area);
    int used = 0;
    qsizetype count = 0;
    for (const QString& line : lines) {
        used += static_cast<int>(trafficPieces(line.mid(1), cpl).size());
        if (used > rows && count > 0) break;
        ++count;
    }
    return count;
}

QString trafficDisplayText(bool received, const platform::Bytes& bytes) {
    static const char* const kDigits = "0123456789ABCDEF";
    QString text;
    text.reserve(static_cast<int>(bytes.size()) * 3 + 1);
    if (received) text += QLatin1Char(' ');
    for (const std::uint8_t byte : bytes) {
        if (!received) text += QLatin1Char(' ');
        text += QLatin1Char(kDigits[byte >> 4]);
        text += QLatin1Char(kDigits[byte & 0x0F]);
        if (received) text += QLatin1Char(' ');
    }
    return text;
}

QString trafficLogLine(bool received, const QString& displayText) {
    return (received ? QStringLiteral("1") : QStringLiteral("0")) + displayText;
}

}  // namespace quarvel
