#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <initializer_list>

#include "common/platform/Bytes.h"

namespace quarvel::anhui {

using platform::Bytes;

// Settings keys of the values that older versions had built in.
inline const QString kDefaultPasswordKey = QStringLiteral("AnHuiDefaultPassword");
inline const QString kDefaultPassword = QStringLiteral("482913");

// The default meter password, from the settings (section kvl485).
QString DefaultMeterPassword();

// The text with `fill` put in front (left) or behind (right) until it has `width`
// characters; a longer text is kept as it is.
QString PadLeft(const QString& text, int width, QChar fill = QLatin1Char('0'));
QString PadRight(const QString& text, int width, QChar fill = QLatin1Char('0'));

// One byte per two-character pair starting at each position, in the given order
// (a pair past the end of the text reads as empty, i.e. 0x00).
Bytes PairBytes(const QString& text, std::initializer_list<int> positions);

// A decimal number 0..99 as its packed BCD byte (45 -> 0x45).
std::uint8_t NumberToBcd(int value);

// Second, minute, hour, day, month and year (last two digits) of the given UTC
// time plus eight hours, each as one BCD byte: the data of a clock setting.
Bytes BeijingClockBytes(const QDateTime& utc);

}  // namespace quarvel::anhui
