#include "AnHuiCommon.h"

#include "common/platform/SettingsStore.h"
#include "quarvel/link/Communication.h"

namespace quarvel::anhui {

QString DefaultMeterPassword() {
    if (!g_comm) return kDefaultPassword;
    return g_comm->settings().readText(kSection, kDefaultPasswordKey, kDefaultPassword);
}

}  // namespace quarvel::anhui
