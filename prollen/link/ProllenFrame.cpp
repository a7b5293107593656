/*
 * Pure conversions for building request frames: a decimal reader in the manner of the C library's
 * own, the hex text of a meter address as bytes, BCD packing of small numbers and passwords, and
 * the code byte of a line rate. PasswordBcd reads its number with DecimalPrefix and packs it with
 * ToBcd. AddressFrameBytes reverses the result of AddressTextBytes into frame order.
 */
#include "ProllenFrame.h"

#include <climits>

namespace prollen {

int DecimalPrefix(const QString& text) {
    int i = 0;
    const int size = text.size();
    auto isBlank = [](QChar c) {
        // The blanks are space and character codes 9 through 13.
        return c == QLatin1Char(' ') || (c.unicode() >= 9 && c.unicode() <= 13);
    };
    while (i < size && isBlank(text[i])) ++i;
    bool negative = false;
    if (i < size && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    long long value = 0;
    for (; i < size && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        value = value * 10 + (text[i].unicode() - '0');
        // Holding value at INT_MAX + 1 keeps the long long from overflowing and still lets
        // "-2147483648" reach INT_MIN.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    // "99999999999" is clamped to INT_MAX.
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

namespace {

int digitValue(const QString& text, int index) {
    if (index >= text.size()) return -1;
    const QChar c = text[index];
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) return c.unicode() - '0';
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F')) return c.unicode() - 'A' + 10;
    return -1;
}

}  // namespace

std::array<std::uint8_t, 6> AddressTextBytes(const QString& text) {
    std::array<std::uint8_t, 6> bytes{};
    const int pairs = (static_cast<int>(text.size()) + 1) / 2;
    for (int i = 0; i < pairs && i < 6; ++i) {
        // A missing or non-digit character counts as -1, so a lone "1" gives 16 - 1 = 15, which is
        // 0x0F. A result below zero is cut to its low byte.
        const int value = 16 * digitValue(text, 2 * i) + digitValue(text, 2 * i + 1);
        bytes[i] = static_cast<std::uint8_t>(value & 0xFF);
    }
    return bytes;
}

std::array<std::uint8_t, 6> AddressFrameBytes(const QString& text) {
    const auto t = AddressTextBytes(text);
    return {t[5], t[4], t[3], t[2], t[1], t[0]};
}

std::uint8_t ToBcd(int n) {
    // 42 gives 2 + 4 * 16 = 0x42.
    return static_cast<std::uint8_t>(n % 10 + (n / 10) * 16);
}

std::array<std::uint8_t, 3> PasswordBcd(const QString& text) {
    const int p = DecimalPrefix(text);
    // "507319" gives 0x50 0x73 0x19.
    return {ToBcd(p / 10000), ToBcd((p % 10000) / 100), ToBcd(p % 100)};
}

std::uint8_t RateFeatureWord(int baud) {
    switch (baud) {
        case 300:
            return 0x02;
        case 600:
            return 0x04;
        // The one bit the sequence leaves free between 600 and 2400 bit/s.
        case 1200:
            return 0x08;
        case 2400:
            return 0x10;
        case 4800:
            return 0x20;
        case 9600:
            return 0x40;
        default:
            return 0x00;
    }
}

}  // namespace prollen
