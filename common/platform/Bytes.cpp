/*
 * Formats bytes as upper-case hex pairs joined by single spaces, reserving three characters per
 * byte up front.
 */
#include "Bytes.h"

namespace platform {

std::string bytesToHex(const Bytes& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 3);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i) text += ' ';
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    return text;
}

}  // namespace platform
