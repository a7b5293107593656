#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "common/platform/Bytes.h"

// The value decoders of Prollen's data screens: data bytes as the line carries
// them (each still +0x33), least significant byte first. Pure functions; they
// read only within the bytes given.
namespace prollen {

using platform::Bytes;

// The text a field shows for a value whose bytes are not valid BCD.
inline const QString kInvalidText = QStringLiteral("无效");

// Whether the n bytes from `first` (less 0x33) are all valid BCD and all present.
bool BcdValid(const Bytes& bytes, int first, int n);
// The 2n digits of the n bytes from `first` as a number with d fraction digits;
// digits above 9 enter the sum as they are. Missing bytes count as 0.
double BcdToValue(const Bytes& bytes, int first, int n, int d);
// The same digits as an integer (no fraction).
std::uint64_t BcdToNumber(const Bytes& bytes, int first, int n);
// The decimal text of number with "0" in front up to width characters; a number
// with more digits keeps only its lowest `width` digits, so the text never
// outgrows its field.
QString PadDigits(std::uint64_t number, int width);

// How one field shows its bytes.
struct FieldFormat {
    enum class Kind {
        Value,    // BcdToValue with `decimals`, divided by `divisor`, printf "%<width>.<shown>f"
        Number,   // BcdToNumber padded to `width` digits (0: no padding, "%d")
        Hex,      // BcdToNumber shown in upper-case hexadecimal ("%X")
        Ordered,  // the bytes' digits in the order received, first byte first
    };
    Kind kind = Kind::Number;
    int decimals = 0;
    int width = 0;
    int shown = 2;
    int divisor = 1;
};
constexpr FieldFormat valueFormat(int decimals, int width, int shown, int divisor = 1) {
    return {FieldFormat::Kind::Value, decimals, width, shown, divisor};
}
constexpr FieldFormat numberFormat(int width) {
    return {FieldFormat::Kind::Number, 0, width, 0, 1};
}
constexpr FieldFormat hexFormat() {
    return {FieldFormat::Kind::Hex, 0, 0, 0, 1};
}
constexpr FieldFormat orderedFormat() {
    return {FieldFormat::Kind::Ordered, 0, 0, 0, 1};
}

// The text of the n bytes from `first` in the given format; kInvalidText when a
// byte is not BCD or is missing.
QString FormatField(const Bytes& bytes, int first, int n, const FieldFormat& format);

// A signed value: bit 7 of the highest of the n bytes (less 0x33) is the sign.
// The digits without that bit show in `format`, with "-" in front when it is set;
// kInvalidText when they are not BCD or a byte is missing.
QString FormatSignedField(const Bytes& bytes, int first, int n, const FieldFormat& format);

}  // namespace prollen

// Encoders of the parameter screens. They give the plain data bytes (the link
// adds 0x33), least significant byte first, or refuse the text with a reason.
namespace prollen {

enum class EncodeError {
    None,
    Empty,      // no text
    NotNumber,  // not a decimal number (digits, for values one decimal point)
    Negative,   // a minus sign in front
    TooLarge,   // more digits than the bytes hold (the top BCD pair would exceed 99)
    NotHex,     // a character other than 0-9, A-F (a-f count as A-F)
    TooLong,    // more hexadecimal digits than the bytes hold
};

struct Encoded {
    Bytes bytes;
    EncodeError error = EncodeError::None;
    bool ok() const { return error == EncodeError::None; }
};

// The text as a decimal integer (blanks around it allowed) in n BCD bytes,
// byte k holding the digit pair for 10^(2k).
Encoded NumberToBcd(const QString& text, int n);
// The text as a decimal value rounded to d decimals and scaled by 10^d, then as
// NumberToBcd in n bytes: "12.5" with n 2, d 2 gives 50 12.
Encoded ValueToBcd(const QString& text, int n, int d);
// The text as hexadecimal digits read from its last character backwards, two to
// a byte, missing digits 0: "1A2B" with n 7 gives 2B 1A 00 00 00 00 00.
Encoded HexTextToBytes(const QString& text, int n);
// The largest value NumberToBcd (d 0) or ValueToBcd takes for n bytes, as text.
QString LargestBcdText(int n, int d);

// The n bytes from `first` (less 0x33), last byte first, each as two decimal
// digits (low nibble + 10 x high nibble); kInvalidText when a byte is missing.
QString BcdDigitsText(const Bytes& bytes, int first, int n);
// The n bytes from `first` (less 0x33), last byte first, each as two upper-case
// hexadecimal digits; kInvalidText when a byte is missing.
QString HexBytesText(const Bytes& bytes, int first, int n);

}  // namespace prollen
