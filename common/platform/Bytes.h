#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// One frame or reply as it travels on the line.
using Bytes = std::vector<std::uint8_t>;

// "68 AA 01" style text: two upper-case digits per byte, one space between bytes.
std::string bytesToHex(const Bytes& bytes);

}  // namespace platform
