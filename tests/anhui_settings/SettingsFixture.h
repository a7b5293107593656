#pragma once

#include <QString>
#include <QStringList>

#include "tests/anhui/AnHuiFixture.h"

namespace anhui_settings_test {

using platform::Bytes;

inline QString U(const char* text) {
    return QString::fromUtf8(text);
}

// A frame written as its hexadecimal bytes ("FE 68 AA ...").
inline Bytes H(const char* hex) {
    Bytes bytes;
    for (const QString& pair : QString::fromLatin1(hex).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        bytes.push_back(static_cast<std::uint8_t>(pair.toUInt(nullptr, 16)));
    return bytes;
}

// A normal read reply from address AAAAAAAAAAAA... as the check hands it on
// (from the first 0x68): identifier and data given without the offset.
inline Bytes ReadReplyFrame(std::uint16_t di, const Bytes& data) {
    Bytes frame = {0x68,
                   0x01,
                   0x00,
                   0x00,
                   0x00,
                   0x00,
                   0x00,
                   0x68,
                   0x81,
                   static_cast<std::uint8_t>(2 + data.size()),
                   static_cast<std::uint8_t>((di & 0xFF) + 0x33),
                   static_cast<std::uint8_t>((di >> 8) + 0x33)};
    for (const std::uint8_t b : data) frame.push_back(static_cast<std::uint8_t>(b + 0x33));
    std::uint8_t sum = 0;
    for (const std::uint8_t b : frame) sum = static_cast<std::uint8_t>(sum + b);
    frame.push_back(sum);
    frame.push_back(0x16);
    return frame;
}

const QString kWriteOk = QStringLiteral("写数据正确------校验和正确");
const QString kReadOk = QStringLiteral("读数据正确返回------校验和正确");

}  // namespace anhui_settings_test
