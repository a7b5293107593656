// Built when no sound library is available: every tone is a silent wait.
#include "SoundDevice.h"

namespace platform {

std::unique_ptr<Sound> makeSoundOnDevice(Clock& clock, const std::string&) {
    return std::make_unique<SilentSound>(clock);
}

std::unique_ptr<Sound> makeSystemSound(Clock& clock) {
    return makeSoundOnDevice(clock, "default");
}

}  // namespace platform
