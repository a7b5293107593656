#pragma once

#include <QString>

namespace quarvel::anhui {

// Settings keys of the values that older versions had built in.
inline const QString kDefaultPasswordKey = QStringLiteral("AnHuiDefaultPassword");
inline const QString kDefaultPassword = QStringLiteral("482913");

// The default meter password, from the settings (section kvl485).
QString DefaultMeterPassword();

}  // namespace quarvel::anhui
