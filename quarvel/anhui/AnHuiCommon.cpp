/*
 * Builds a write's data field: the identifier low byte first, a level-1 password block, then the
 * value, using the default password from settings when the screen gives none.
 */
#include "AnHuiCommon.h"

#include "common/platform/SettingsStore.h"
#include "quarvel/link/Communication.h"
#include "quarvel/link/MeterCodec.h"

namespace quarvel::anhui {

QString DefaultMeterPassword() {
    // Without a communication object the built-in default is returned without consulting settings.
    if (!g_comm) return kDefaultPassword;
    return g_comm->settings().readText(kSection, kDefaultPasswordKey, kDefaultPassword);
}

platform::Bytes WritePasswordBlock(const QString& password) {
    return LevelPasswordBlock(0x01, password.isEmpty() ? DefaultMeterPassword() : password);
}

platform::Bytes WriteItemData(std::uint16_t di, const QString& password,
                              const platform::Bytes& value) {
    platform::Bytes data{static_cast<std::uint8_t>(di & 0xFF), static_cast<std::uint8_t>(di >> 8)};
    const platform::Bytes block = WritePasswordBlock(password);
    data.insert(data.end(), block.begin(), block.end());
    data.insert(data.end(), value.begin(), value.end());
    return data;
}

}  // namespace quarvel::anhui
