// Feeds arbitrary bytes to the Quarvel link as a meter's reply: through the
// receive loop, the reply check and the standard outcomes, on an in-memory
// line with a virtual clock. The frame helpers also get the raw input.
//
// Input: byte 0 chooses the settings (bit 0 byte delay 0 or 10 ms, bit 1 alarm
// tunes on, bits 2..7 spacing between reply bytes in ms), byte 1 the index of
// a reply byte after which the meter pauses 150 or 250 ms (bit 7 of byte 0
// picks which; 0xFF for none); the rest is the reply.
#include <QString>
#include <cstddef>
#include <cstdint>

#include "common/platform/Clock.h"
#include "common/platform/MemoryLine.h"
#include "common/platform/SettingsStore.h"
#include "common/platform/Sound.h"
#include "common/platform/UserHost.h"
#include "quarvel/link/CommandCycle.h"
#include "quarvel/link/Communication.h"

namespace {

void RunReply(std::uint8_t options, std::uint8_t gapAfter, const platform::Bytes& reply) {
    platform::VirtualClock clock;
    platform::MemoryLine line(clock);
    platform::MemorySettingsStore settings;
    platform::NullHost host;
    platform::SilentSound sound(clock);
    quarvel::CCommunication comm(line.hostPort(), clock, settings, host, sound);
    quarvel::CommBinding binding(comm);

    settings.writeInt(quarvel::kSection, QStringLiteral("ZJYS"), (options & 1) ? 0 : 10);
    quarvel::g_alarmBeep = (options >> 1) & 1;
    quarvel::g_replyOk = 0;
    const int spacing = (options >> 2) & 0x1F;
    const int gap = (options & 0x80) ? 250 : 150;

    comm.OpenPort();
    std::int64_t at = clock.tickMs() + 550;
    for (std::size_t i = 0; i < reply.size(); ++i) {
        line.deliverToHost(reply[i], at);
        at += spacing + (i == gapAfter ? gap : 0);
    }
    const platform::Bytes frame = comm.CheckReply();
    if (!frame.empty()) quarvel::ShowStandardOutcome(frame, QStringLiteral("x"));
    // A second receive takes what a split reply left behind.
    comm.ReceiveFrame();
    quarvel::g_alarmBeep = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const platform::Bytes all(data, data + size);
    quarvel::CCommunication::FindFrameStart(all);
    quarvel::CCommunication::VerifyChecksum(all);
    const QString latin =
        QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    quarvel::CCommunication::HexToByte(latin);
    quarvel::CCommunication::HexToByte(
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    quarvel::BuildAddressHeader(latin);
    if (size > 0) quarvel::ReplyByteToHex(data[0]);

    if (size < 2) return 0;
    RunReply(data[0], data[1], platform::Bytes(data + 2, data + size));
    return 0;
}
