#pragma once

#include <QString>
#include <array>
#include <cstdint>

#include "common/platform/Bytes.h"

// Pure helpers of Prollen's request frame: no I/O, no settings.
namespace prollen {

using platform::Bytes;

// Settings section and program name of Prollen in the settings store.
inline const QString kSection = QStringLiteral("test");
inline const QString kProgram = QStringLiteral("Prollen");
// Twelve digits 9: the broadcast address, default of DEVICE.
inline const QString kBroadcastAddress = QStringLiteral("999999999999");

inline constexpr int kFrameBufferSize = 62;
// The largest data field the frame buffer holds (62 - 12 bytes of framing).
inline constexpr int kMaxDataLength = kFrameBufferSize - 12;

// The C library's decimal conversion: leading blanks, an optional sign, then
// digits; anything else ends the number, no digits give 0. Clamped to int.
int DecimalPrefix(const QString& text);

// The six address bytes in text order (t0..t5): pairs of hexadecimal digits from
// the left; only 0-9 and upper-case A-F are digits, any other character (and
// the missing half of an odd pair) counts as -1; pairs missing at the end are 0.
std::array<std::uint8_t, 6> AddressTextBytes(const QString& text);
// The same bytes in frame order, A0 first (A0 = t5 ... A5 = t0).
std::array<std::uint8_t, 6> AddressFrameBytes(const QString& text);

// Two BCD digits of n (0-99) in one byte, tens in the high nibble.
std::uint8_t ToBcd(int n);
// A password text as three BCD bytes, highest digit pair first.
std::array<std::uint8_t, 3> PasswordBcd(const QString& text);
// The rate feature word of a line rate; 0 for a rate without one.
std::uint8_t RateFeatureWord(int baud);

}  // namespace prollen
