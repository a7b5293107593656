#include "ProllenDecode.h"

#include <cmath>

namespace prollen {

namespace {

constexpr std::uint8_t kOffset = 0x33;

// The plain byte at i, or -1 when it is not there.
int plain(const Bytes& bytes, int i) {
    if (i < 0 || i >= static_cast<int>(bytes.size())) return -1;
    return static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(i)] - kOffset);
}

}  // namespace

bool BcdValid(const Bytes& bytes, int first, int n) {
    if (n <= 0) return false;
    for (int i = 0; i < n; ++i) {
        const int b = plain(bytes, first + i);
        if (b < 0 || (b & 0x0F) > 9 || (b >> 4) > 9) return false;
    }
    return true;
}

double BcdToValue(const Bytes& bytes, int first, int n, int d) {
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        const int b = plain(bytes, first + i);
        if (b < 0) continue;
        sum += (b & 0x0F) * std::pow(10.0, 2 * i - d) + (b >> 4) * std::pow(10.0, 2 * i + 1 - d);
    }
    return sum;
}

std::uint64_t BcdToNumber(const Bytes& bytes, int first, int n) {
    std::uint64_t sum = 0;
    std::uint64_t weight = 1;
    // Nineteen digits fit; more bytes than that cannot be BCD of any field here.
    for (int i = 0; i < n && i < 9; ++i) {
        const int b = plain(bytes, first + i);
        if (b >= 0) sum += static_cast<std::uint64_t>(b & 0x0F) * weight +
                           static_cast<std::uint64_t>(b >> 4) * weight * 10;
        weight *= 100;
    }
    return sum;
}

QString PadDigits(std::uint64_t number, int width) {
    QString text = QString::number(number);
    if (width <= 0) return text;
    if (text.size() > width) return text.right(width);
    return text.rightJustified(width, QLatin1Char('0'));
}

QString FormatField(const Bytes& bytes, int first, int n, const FieldFormat& format) {
    if (!BcdValid(bytes, first, n)) return kInvalidText;
    switch (format.kind) {
        case FieldFormat::Kind::Value: {
            const double value =
                BcdToValue(bytes, first, n, format.decimals) / std::max(format.divisor, 1);
            return QString::asprintf("%*.*f", format.width, format.shown, value);
        }
        case FieldFormat::Kind::Number:
            return PadDigits(BcdToNumber(bytes, first, n), format.width);
        case FieldFormat::Kind::Hex:
            return QString::number(BcdToNumber(bytes, first, n), 16).toUpper();
        case FieldFormat::Kind::Ordered: {
            QString text;
            for (int i = 0; i < n; ++i)
                text += QStringLiteral("%1").arg(plain(bytes, first + i), 2, 16, QLatin1Char('0'));
            return text;
        }
    }
    return kInvalidText;
}

QString FormatSignedField(const Bytes& bytes, int first, int n, const FieldFormat& format) {
    if (n <= 0 || first < 0 || first + n > static_cast<int>(bytes.size())) return kInvalidText;
    Bytes magnitude(bytes.begin() + first, bytes.begin() + first + n);
    const auto highest = static_cast<std::uint8_t>(magnitude.back() - kOffset);
    const bool negative = (highest & 0x80) != 0;
    magnitude.back() = static_cast<std::uint8_t>((highest & 0x7F) + kOffset);
    const QString text = FormatField(magnitude, 0, n, format);
    if (text == kInvalidText) return text;
    return negative ? QStringLiteral("-") + text : text;
}

}  // namespace prollen
