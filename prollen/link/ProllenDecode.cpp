/*
 * Converts meter data bytes, which arrive each raised by 0x33 and least significant byte first,
 * into display text, and converts entered text back into plain BCD or hex bytes. Every read goes
 * through plain(), which removes the offset and gives -1 for an index outside the buffer, so no
 * decoder reads past it. FormatField rejects non-BCD or missing bytes first and only then converts
 * by FieldFormat::Kind. FormatSignedField clears the sign bit in a copy and hands that copy to
 * FormatField. The encoders check sign, digits and size, then DigitsToBcd or HexTextToBytes packs
 * two digits to a byte, starting from the text's last character, without adding the offset.
 */
#include "ProllenDecode.h"

#include <algorithm>
#include <cmath>

namespace prollen {

namespace {

// Each data byte carries this offset on the line.
constexpr std::uint8_t kOffset = 0x33;

// The plain byte at i, or -1 when it is not there.
int plain(const Bytes& bytes, int i) {
    if (i < 0 || i >= static_cast<int>(bytes.size())) return -1;
    // The subtraction is done in int and then cut to a byte, so it wraps: 0x45 reads as 0x12 and
    // 0x00 as 0xCD.
    return static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(i)] - kOffset);
}

}  // namespace

bool BcdValid(const Bytes& bytes, int first, int n) {
    if (n <= 0) return false;
    for (int i = 0; i < n; ++i) {
        const int b = plain(bytes, first + i);
        // Both nibbles must be 0-9, so plain 0x1A fails on its low nibble. A missing byte (-1)
        // fails too.
        if (b < 0 || (b & 0x0F) > 9 || (b >> 4) > 9) return false;
    }
    return true;
}

double BcdToValue(const Bytes& bytes, int first, int n, int d) {
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        const int b = plain(bytes, first + i);
        if (b < 0) continue;
        // Byte i holds digit 2i in its low nibble and digit 2i+1 in its high nibble, and d moves
        // every digit down. Plain 0x50 0x12 with d 2 gives 0.5 + 2 + 10 = 12.5.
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
        // The weight still grows past a missing byte, so that byte counts as two zero digits.
        // Plain 0x34 0x12 gives 4 + 30 + 200 + 1000 = 1234.
        if (b >= 0) sum += static_cast<std::uint64_t>(b & 0x0F) * weight +
                           static_cast<std::uint64_t>(b >> 4) * weight * 10;
        weight *= 100;
    }
    return sum;
}

QString PadDigits(std::uint64_t number, int width) {
    QString text = QString::number(number);
    if (width <= 0) return text;
    // 12345 with width 3 gives "345", and with width 6 gives "012345".
    if (text.size() > width) return text.right(width);
    return text.rightJustified(width, QLatin1Char('0'));
}

QString FormatField(const Bytes& bytes, int first, int n, const FieldFormat& format) {
    // This single check means that no Kind below ever sees a non-BCD or missing byte.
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
            // The decimal digits are read as an integer and then printed in hexadecimal, so the
            // digits 1234 show as "4D2".
            return QString::number(BcdToNumber(bytes, first, n), 16).toUpper();
        case FieldFormat::Kind::Ordered: {
            QString text;
            for (int i = 0; i < n; ++i)
                text += QStringLiteral("%1").arg(plain(bytes, first + i), 2, 16, QLatin1Char('0'));
            return text;
        }
    }
    // This is reached only when kind holds a value outside the four cases.
    return kInvalidText;
}

QString FormatSignedField(const Bytes& bytes, int first, int n, const FieldFormat& format) {
    // The range is checked here because magnitude.back() needs a copy that is not empty.
    if (n <= 0 || first < 0 || first + n > static_cast<int>(bytes.size())) return kInvalidText;
    Bytes magnitude(bytes.begin() + first, bytes.begin() + first + n);
    const auto highest = static_cast<std::uint8_t>(magnitude.back() - kOffset);
    const bool negative = (highest & 0x80) != 0;
    // The sign bit is cleared and the offset restored, so FormatField reads the copy like any
    // other field. A plain top byte of 0x81 is negative with the digits 01.
    magnitude.back() = static_cast<std::uint8_t>((highest & 0x7F) + kOffset);
    const QString text = FormatField(magnitude, 0, n, format);
    // An invalid magnitude keeps its text, with no minus in front.
    if (text == kInvalidText) return text;
    return negative ? QStringLiteral("-") + text : text;
}

}  // namespace prollen

namespace prollen {

namespace {

// Decimal digits (no sign, no blanks) as n BCD bytes; TooLarge beyond 2n digits.
Encoded DigitsToBcd(QString digits, int n) {
    while (digits.size() > 1 && digits.front() == QLatin1Char('0')) digits.remove(0, 1);
    // Leading zeros are dropped first, keeping one, so "000123" still fits in 2 bytes.
    if (n <= 0 || digits.size() > 2 * n) return {{}, EncodeError::TooLarge};
    Encoded out;
    out.bytes.assign(static_cast<std::size_t>(n), 0);
    for (int i = 0; i < digits.size(); ++i) {
        // Reading from the last character means even i goes into the low nibble and odd i into the
        // high nibble, so "1234" with n 2 gives 0x34 0x12.
        const int digit = digits.at(digits.size() - 1 - i).unicode() - '0';
        out.bytes[static_cast<std::size_t>(i / 2)] |=
            static_cast<std::uint8_t>(i % 2 ? digit << 4 : digit);
    }
    return out;
}

bool AllDigits(const QString& text) {
    // Empty text counts as not digits, which is why ValueToBcd tests empty parts on its own.
    if (text.isEmpty()) return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

// A trimmed numeric text: Empty, Negative or None (carry on).
EncodeError SignCheck(const QString& text) {
    if (text.isEmpty()) return EncodeError::Empty;
    // Only a leading minus is caught here. A plus sign passes this check and then fails AllDigits
    // as NotNumber.
    if (text.front() == QLatin1Char('-')) return EncodeError::Negative;
    return EncodeError::None;
}

int HexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    return -1;
}

}  // namespace

Encoded NumberToBcd(const QString& text, int n) {
    const QString t = text.trimmed();
    // The text is trimmed first, so "  42 " encodes as 42.
    if (const EncodeError e = SignCheck(t); e != EncodeError::None) return {{}, e};
    if (!AllDigits(t)) return {{}, EncodeError::NotNumber};
    return DigitsToBcd(t, n);
}

Encoded ValueToBcd(const QString& text, int n, int d) {
    const QString t = text.trimmed();
    if (const EncodeError e = SignCheck(t); e != EncodeError::None) return {{}, e};
    const int point = t.indexOf(QLatin1Char('.'));
    QString whole = point < 0 ? t : t.left(point);
    QString fraction = point < 0 ? QString() : t.mid(point + 1);
    // Either part may be empty but not both: ".5" and "5." pass, while "." fails.
    if ((whole.isEmpty() && fraction.isEmpty()) || (!whole.isEmpty() && !AllDigits(whole)) ||
        (!fraction.isEmpty() && !AllDigits(fraction)))
        return {{}, EncodeError::NotNumber};
    if (whole.isEmpty()) whole = QStringLiteral("0");
    // Round half up at d decimals on the digits themselves, so no binary
    // fraction shifts a value such as 0.125 by one step.
    QString kept = whole + fraction.left(d).leftJustified(std::max(d, 0), QLatin1Char('0'));
    // The first dropped digit decides the rounding. "0.125" with d 2 gives "012", and the 5 raises
    // it to "013". With "9.995" the carry turns "999" into "000" and then prepends a 1, giving
    // "1000".
    if (fraction.size() > d && fraction.at(d) >= QLatin1Char('5')) {
        int i = kept.size() - 1;
        while (i >= 0 && kept.at(i) == QLatin1Char('9')) kept[i--] = QLatin1Char('0');
        if (i < 0)
            kept.prepend(QLatin1Char('1'));
        else
            kept[i] = QChar(kept.at(i).unicode() + 1);
    }
    // DigitsToBcd strips the leading zeros of kept before it checks kept against 2n digits.
    return DigitsToBcd(kept, n);
}

Encoded HexTextToBytes(const QString& text, int n) {
    if (text.isEmpty()) return {{}, EncodeError::Empty};
    for (const QChar c : text)
        if (HexDigit(c) < 0) return {{}, EncodeError::NotHex};
    // The hex check comes before the length check, so a text that is too long and has a bad
    // character reports NotHex.
    if (n <= 0 || text.size() > 2 * n) return {{}, EncodeError::TooLong};
    Encoded out;
    out.bytes.assign(static_cast<std::size_t>(n), 0);
    for (int i = 0; i < text.size(); ++i) {
        const int digit = HexDigit(text.at(text.size() - 1 - i));
        out.bytes[static_cast<std::size_t>(i / 2)] |=
            static_cast<std::uint8_t>(i % 2 ? digit << 4 : digit);
    }
    return out;
}

QString LargestBcdText(int n, int d) {
    // n 2 with d 1 gives "999.9". n 1 with d 3 has no whole digits and gives "0.99".
    const int whole = std::max(2 * n - d, 0);
    QString text = whole > 0 ? QString(whole, QLatin1Char('9')) : QStringLiteral("0");
    if (d > 0) text += QLatin1Char('.') + QString(std::min(d, 2 * n), QLatin1Char('9'));
    return text;
}

QString BcdDigitsText(const Bytes& bytes, int first, int n) {
    QString text;
    for (int i = n - 1; i >= 0; --i) {
        const int b = plain(bytes, first + i);
        if (b < 0) return kInvalidText;
        // The nibbles are not checked here: plain 0x34 gives "34".
        text += QStringLiteral("%1").arg((b & 0x0F) + 10 * (b >> 4), 2, 10, QLatin1Char('0'));
    }
    return text;
}

QString HexBytesText(const Bytes& bytes, int first, int n) {
    QString text;
    for (int i = n - 1; i >= 0; --i) {
        const int b = plain(bytes, first + i);
        if (b < 0) return kInvalidText;
        // Bytes are read last first, so plain 0x2B 0x1A gives "1A2B".
        text += QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    }
    return text;
}

}  // namespace prollen
