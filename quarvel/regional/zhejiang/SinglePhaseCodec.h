#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <span>

#include "common/platform/Bytes.h"

// Texts and bytes the single-phase multi-rate screens (Zhejiang, Jiangsu) share:
// the address with its fill character, the block energy write, the day segments,
// the display times and the clock comparison.
namespace quarvel::singlephase {

using platform::Bytes;

// 0x68 A0..A5 0x68 from a meter number padded on the left with the fill
// character; an empty fill (or a blank one) is taken as `emptyFill`.
Bytes FillAddressHeader(const QString& number, const QString& fill, QChar emptyFill);
// The broadcast header 0x68, six bytes 0x99, 0x68.
Bytes BroadcastHeader();

// The number the leading decimal digits of a text give (a text without them: 0).
// At most 18 digits are taken, so the value always fits.
std::uint64_t LeadingNumber(const QString& text);

// The data of a block energy write: the total (the sum of the rate texts, decimal,
// kept to its last eight digits), then each rate and `zeroRates` more rates of
// zero, four bytes each, lowest pair first.
Bytes BlockEnergyBytes(std::span<const QString> rates, int zeroRates = 0);

// Four bytes of an energy text padded on the left with "0" to eight digits,
// lowest pair first.
Bytes EnergyBytes(const QString& text);

// The data of a day table write: segments taken in order up to the first empty
// field or "000000", each padded on the left with "0" to six characters and sent
// lowest pair first (NN mm hh). `segments` is set to how many went in.
Bytes DaySegmentBytes(std::span<const QString> fields, int& segments);
// Fills the segment fields from a C33F reply (data after the identifier, offset
// kept): whole three-byte segments as hhmmNN, the fields beyond them "000000".
// False (nothing changed) when the reply holds no whole segment.
bool DecodeDaySegments(const Bytes& data, std::span<QString> fields);

// A display time reply byte read as a decimal number (0x15 gives 15); -1 when
// the byte is not two decimal digits.
int DisplayTimeValue(std::uint8_t replyByte);

// The clock comparison texts shown after a C010 or C011 reply.
QString DateComparison(const QString& meterDate, const QDateTime& utc);
QString TimeComparison(const QString& meterTime, const QDateTime& utc);

}  // namespace quarvel::singlephase
