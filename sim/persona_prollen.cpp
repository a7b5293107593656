// The meter as Prollen finds it with its default settings: it answers at twelve
// digits 9 (Prollen's default DEVICE, whose requests it answers like its own),
// replies to the broadcast address write, and checks passwords "507319" of
// classes 0, 1 and 2 sent highest digit pair first.
#include "sim/Persona.h"

namespace sim {

namespace {

void install(MeterSim& meter) {
    meter.setAddress(QStringLiteral("999999999999"));
    meter.setPasswordHighPairFirst(true);
    for (int level = 0; level < 3; ++level) meter.setPassword(level, QStringLiteral("507319"));
    meter.setAnswerBroadcastAddress(true);
    meter.setAnswerBroadcastWriteAddress(true);
}

}  // namespace

Persona persona_prollen() {
    return {QStringLiteral("prollen"),
            QStringLiteral("the multi-function meter of Prollen (passwords highest pair first)"),
            install};
}

}  // namespace sim
