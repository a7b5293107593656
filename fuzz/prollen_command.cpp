// Feeds arbitrary text to the free command's parser and to the appending of its
// sums: the parser must accept exactly the texts whose bytes it can read, and a
// text completed by appending a byte must parse to its bytes plus that byte.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "prollen/app/screens/FreeCommand.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto bytes = prollen::CommandBytes(text);
    if (!bytes) return 0;
    for (const std::uint8_t byte : {prollen::CommandSum(*bytes), prollen::CommandXor(*bytes)}) {
        const auto again = prollen::CommandBytes(prollen::AppendCommandByte(text, byte));
        platform::Bytes expected = *bytes;
        expected.push_back(byte);
        if (!again || *again != expected) std::abort();
    }
    return 0;
}
