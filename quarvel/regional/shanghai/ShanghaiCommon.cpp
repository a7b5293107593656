/*
 * Reads the Shanghai default password from the link settings, falling back to the built-in value,
 * and leaves write permission for an address to a WriteGuard set up for Shanghai framing.
 */
#include "ShanghaiCommon.h"

#include "common/platform/SettingsStore.h"
#include "quarvel/link/Communication.h"
#include "quarvel/link/WriteGuard.h"

namespace quarvel::shanghai {

QString DefaultPassword() {
    if (!g_comm) return kDefaultPassword;
    return g_comm->settings().readText(kSection, kDefaultPasswordKey, kDefaultPassword);
}

bool AllowWrite(const Bytes& address) {
    WriteGuard guard(Framing::Shanghai);
    return guard.allow(address);
}

}  // namespace quarvel::shanghai
