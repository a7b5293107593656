// A test device that speaks unprompted: "TICK" and CR LF every second, whatever
// it hears. It shows a line serving a device that is not a meter.
#include "sim/PeriodicDevice.h"
#include "sim/Persona.h"

namespace sim {

DeviceKind device_ticker() {
    return {QStringLiteral("ticker"),
            QStringLiteral("sends \"TICK\" CR LF every second, unprompted; ignores what it hears"),
            [](platform::Clock& clock) -> std::unique_ptr<platform::LineDevice> {
                return std::make_unique<PeriodicDevice>(clock, 1000, [](std::int64_t) {
                    return Bytes{'T', 'I', 'C', 'K', '\r', '\n'};
                });
            }};
}

}  // namespace sim
