#pragma once

#include <QString>

#include "common/platform/Bytes.h"
#include "quarvel/link/Shanghai.h"

namespace quarvel::shanghai {

// The built-in password of the Shanghai meters, kept as a setting with this default.
inline const QString kDefaultPasswordKey = QStringLiteral("ShangHaiDefaultPassword");
inline const QString kDefaultPassword = QStringLiteral("507319");
QString DefaultPassword();

// The status text of a reply whose checksum does not match (nothing is decoded).
inline const QString kBadChecksumText = QStringLiteral("校验和错误");

// Asks once before a write to the broadcast address, naming it; true to send.
bool AllowWrite(const Bytes& address);

}  // namespace quarvel::shanghai
