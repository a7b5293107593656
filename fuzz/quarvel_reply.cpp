// Feeds arbitrary bytes to Quarvel's reply check as the bytes of one reply: the
// frame search, the length and checksum checks and the standard outcomes of an
// accepted frame, all pure functions without clock waits; the raw input also
// goes through the frame helpers and the port's parity-mark decoding.
//
// Input: byte 0 picks the alarm tune flag (bit 0); the rest is the reply.
#include <QString>
#include <cstddef>
#include <cstdint>

#include "common/platform/PosixSerialPort.h"
#include "quarvel/link/CommandCycle.h"
#include "quarvel/link/Communication.h"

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

    platform::ParityMarkDecoder marks;
    for (const std::uint8_t raw : all) marks.feed(raw);

    if (size < 1) return 0;
    quarvel::ReplyByteToHex(data[0]);
    quarvel::ErrorReplyText(data[0]);
    // No link is bound: the outcomes compute their texts and show nothing.
    quarvel::g_alarmBeep = data[0] & 1;
    const platform::Bytes reply(data + 1, data + size);
    const quarvel::CheckedReply checked = quarvel::CCommunication::CheckReplyBytes(reply);
    if (checked.verdict == quarvel::ReplyVerdict::Accepted)
        quarvel::ShowStandardOutcome(checked.frame, QStringLiteral("x"));
    quarvel::g_alarmBeep = 0;
    return 0;
}
