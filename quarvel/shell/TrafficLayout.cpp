#include "TrafficLayout.h"

#include <algorithm>

namespace quarvel {

namespace {
constexpr int kLiveTop = 25;
constexpr int kLiveLabelX = 2;
constexpr int kRepaintLabelX = 0;
constexpr int kUsableMargin = 70;
constexpr int kVisibleMargin = 50;
}  // namespace

int trafficCharsPerLine(int width) {
    return std::max(1, width * 10 / 85);
}

int trafficUsableHeight(int height) {
    // A window lower than its margins would make the position arithmetic divide by zero.
    return std::max(kTrafficLineHeight, height - kUsableMargin);
}

int trafficVisibleLines(int height) {
    return (height - kVisibleMargin) / kTrafficLineHeight;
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

LiveLine layoutLiveLine(int position, int width, int height, bool received, const QString& text) {
    const int usable = trafficUsableHeight(height);
    const int cpl = trafficCharsPerLine(width);
    int pos = std::max(0, position) % usable;
    LiveLine line;
    line.ops.push_back(
        {TrafficOp::Kind::Label, kLiveLabelX, pos + kLiveTop, trafficLabel(received), 0, received});
    for (const QString& piece : trafficPieces(text, cpl)) {
        line.ops.push_back(
            {TrafficOp::Kind::Blank, kTrafficTextX, pos + kLiveTop, {}, 2 * cpl, received});
        line.ops.push_back(
            {TrafficOp::Kind::Text, kTrafficTextX, pos + kLiveTop, piece, 0, received});
        pos += kTrafficLineHeight;
        if (pos >= usable) pos = 0;
        line.ops.push_back(
            {TrafficOp::Kind::Blank, kLiveLabelX, pos + kLiveTop, {}, 2 * cpl, received});
    }
    line.nextPosition = pos;
    return line;
}

Repaint layoutRepaint(const QStringList& lines, int width, int height) {
    Repaint out;
    const int visible = trafficVisibleLines(height);
    if (visible <= 0) {
        // No room (a minimised window): show nothing and keep the document whole.
        out.kept = lines;
        return out;
    }
    out.kept = lines.size() > visible ? lines.mid(lines.size() - visible) : lines;
    const int cpl = trafficCharsPerLine(width);
    int y = 0;
    for (const QString& line : out.kept) {
        const bool received = !line.startsWith(QLatin1Char('0'));
        out.ops.push_back(
            {TrafficOp::Kind::Label, kRepaintLabelX, y, trafficLabel(received), 0, received});
        for (const QString& piece : trafficPieces(line.mid(2), cpl)) {
            out.ops.push_back({TrafficOp::Kind::Text, kTrafficTextX, y, piece, 0, received});
            y += kTrafficLineHeight;
        }
    }
    return out;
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

}  // namespace quarvel
