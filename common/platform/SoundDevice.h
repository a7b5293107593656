#pragma once

#include <memory>
#include <string>

#include "Sound.h"

namespace platform {

// Tones on a named sound device; makeSystemSound uses the system's default one.
// A device that cannot be opened makes every tone a silent wait on the clock.
std::unique_ptr<Sound> makeSoundOnDevice(Clock& clock, const std::string& device);

}  // namespace platform
