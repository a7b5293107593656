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
