#pragma once

// Bytes written and read as hexadecimal pairs in tests, and Qt texts shown as they
// read in failure messages.
#include <QString>
#include <QStringList>
#include <ostream>

#include "common/platform/Bytes.h"

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace testing_support {

// "68 01 0A" -> bytes.
inline platform::Bytes Hex(const char* text) {
    platform::Bytes bytes;
    for (const QString& pair :
         QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        bytes.push_back(static_cast<std::uint8_t>(pair.toUInt(nullptr, 16)));
    return bytes;
}

// Bytes -> "68 01 0A".
inline QString HexText(const platform::Bytes& bytes) {
    QStringList pairs;
    for (const std::uint8_t b : bytes)
        pairs << QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    return pairs.join(QLatin1Char(' '));
}

}  // namespace testing_support
