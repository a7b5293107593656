#include "prollen_meter.h"

#include "MeterSim.h"

namespace sim {

bool SetUpProllenMeter(MeterSim& meter, const QString& address) {
    if (!meter.setAddress(address)) return false;
    meter.setPasswordHighPairFirst(true);
    for (int level = 0; level < 3; ++level) meter.setPassword(level, QStringLiteral("507319"));
    meter.setAnswerBroadcastAddress(true);
    meter.setAnswerBroadcastWriteAddress(true);
    return true;
}

}  // namespace sim
