// Feeds arbitrary bytes to the Prollen link as a meter's reply: through the
// fixed-length receive (read and write), the variable-length receive and the
// load-record block read, on an in-memory line with a virtual clock. The pure
// helpers and the reply checks also get the raw input.
//
// Input: byte 0 chooses the operation (bits 0-1: read, write, block short,
// block long) and the timing (bit 2: receive pause 15 ms or ZJYS 0; bits 3-7:
// spacing between reply bytes in ms); byte 1 is the item length of a read or
// write; the rest is what the meter sends.
#include <QString>
#include <cstddef>
#include <cstdint>

#include "common/platform/Clock.h"
#include "common/platform/MemoryLine.h"
#include "common/platform/SettingsStore.h"
#include "common/platform/UserHost.h"
#include "prollen/link/ProllenComm.h"
#include "prollen/link/TrafficLayout.h"

namespace {

void RunReply(std::uint8_t options, std::uint8_t length, const platform::Bytes& reply) {
    platform::VirtualClock clock;
    platform::MemoryLine line(clock);
    platform::MemorySettingsStore settings;
    platform::NullHost host;
    prollen::CProllenComm comm(line.hostPort(), clock, settings, host);
    if (options & 4) {
        settings.writeInt(prollen::kSection, QStringLiteral("CZJYS"), 1);
        settings.writeText(prollen::kSection, QStringLiteral("ZJYS"), QStringLiteral("0"));
    }
    comm.OpenPort();
    const int spacing = options >> 3;
    // The reply arrives after the request has gone out (the send takes no time here).
    line.deliverToHost(reply, clock.tickMs() + 5, spacing);

    platform::Bytes out;
    switch (options & 3) {
        case 0:
            comm.ReadData(0x901F, length, out);
            break;
        case 1:
            comm.WriteData(0xC030, length % 45, platform::Bytes(length % 45, 0x11));
            break;
        case 2:
            comm.ReadBlock({0x11, 0xD1, 0x01}, true, out);
            break;
        default:
            comm.ReadBlock({0x10, 0xD1, 0x01, 0x30, 0x12, 0x18, 0x03}, false, out);
            break;
    }
    // Whatever is left goes through the variable receive once more.
    platform::Bytes rest;
    comm.ReceiveVariable(rest);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const platform::Bytes all(data, data + size);
    const QString latin =
        QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    prollen::AddressFrameBytes(latin);
    prollen::DecimalPrefix(latin);
    prollen::PasswordBcd(latin);
    prollen::TrafficLayout layout;
    layout.layout(size % 2 == 0, all, prollen::TrafficMetrics{3, 5, 40, 30});

    if (size < 2) return 0;
    RunReply(data[0], data[1], platform::Bytes(data + 2, data + size));
    return 0;
}
