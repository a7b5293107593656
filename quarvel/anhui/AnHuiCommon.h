#pragma once

#include <QString>
#include <cstdint>

#include "common/platform/Bytes.h"

namespace quarvel::anhui {

// Settings keys of the values that older versions had built in.
inline const QString kDefaultPasswordKey = QStringLiteral("AnHuiDefaultPassword");
inline const QString kDefaultPassword = QStringLiteral("482913");

// The default meter password, from the settings (section kvl485).
QString DefaultMeterPassword();

// The level-1 password block of a write with the screen's programming password, or
// with the default meter password when the screen has none.
platform::Bytes WritePasswordBlock(const QString& password);
// A write's data: the identifier (low byte first), that password block, the value.
platform::Bytes WriteItemData(std::uint16_t di, const QString& password,
                              const platform::Bytes& value);

}  // namespace quarvel::anhui
