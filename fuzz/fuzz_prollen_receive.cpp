// Feeds arbitrary bytes to Prollen's reply checks and decoders as the bytes of
// one reply: the fixed reply check (read and write form), the decoders of the
// basic commands (write address, rate change, password change, demand reset,
// meter clear), the read and block reply checks, the single-phase checks, the load-record block
// extraction and splitter and the value decoders of the data screens, all pure
// functions without clock waits. The raw input also goes through the frame helpers, the
// delay conversion and the traffic layout.
//
// Input: byte 0 is the reply length the check is asked for (count), byte 1 the
// feature word or password class the decoders expect; the rest is the reply.
#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "prollen/link/LoadRecord.h"
#include "prollen/link/ProllenComm.h"
#include "prollen/link/ProllenDecode.h"
#include "prollen/link/ProllenFrame.h"
#include "prollen/link/ProllenReplies.h"
#include "prollen/link/SinglePhase.h"
#include "prollen/link/TrafficLayout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const platform::Bytes all(data, data + size);
    const QString latin =
        QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto address = prollen::AddressFrameBytes(latin);
    prollen::DecimalPrefix(latin);
    prollen::PasswordBcd(latin);
    for (const prollen::DelaySetting& range : prollen::kDelaySettings)
        prollen::DelayValue(latin, range);
    // The traffic layout takes most of the time of a run and needs little of it:
    // every fourth input, metrics that wrap every 8 bytes and restart at the top
    // after about 24; longer lines repeat the same steps, so only their start is laid out.
    if (size % 4 == 0) {
        prollen::TrafficLayout layout;
        const platform::Bytes shown(all.begin(), all.begin() + std::min<std::size_t>(size, 40));
        layout.layout(size % 8 == 0, shown, prollen::TrafficMetrics{8, 16, 220, 100});
    }

    if (size < 2) return 0;
    const int count = data[0];
    const std::uint8_t expected = data[1];
    const platform::Bytes reply(data + 2, data + size);
    const int arrived = static_cast<int>(reply.size());

    // The reply as every fixed receive checks it, at its own length and the asked
    // one, against the default address (so the check gets past it) and the input's.
    const auto broadcast = prollen::AddressFrameBytes(prollen::kBroadcastAddress);
    for (const int n : {count, arrived, 12, 13, 16}) {
        for (const auto& a : {broadcast, address}) {
            prollen::CheckReplyFrame(reply, n, a, false);
            prollen::CheckReplyFrame(reply, n, a, true);
        }
    }
    prollen::DecodeWriteAddressReply(reply);
    prollen::DecodeChangeBaudReply(reply, expected);
    const auto password = prollen::PasswordBcd(latin);
    prollen::DecodeChangePasswordReply(reply,
                                       {expected, password[0], password[1], password[2]});
    prollen::DecodeChangePasswordReply(reply, platform::Bytes(expected % 5, expected));
    prollen::ClearReplyLength(reply);
    prollen::DecodeClearReply(reply, 0x90);
    prollen::DecodeClearReply(reply, 0x89);
    prollen::ErrorBitsText(expected);
    // The read and block checks, for an identifier taken from the input.
    const auto di = static_cast<std::uint16_t>(expected << 8 | count);
    for (const auto& a : {broadcast, address}) {
        prollen::CheckReadReply(reply, arrived, a, di, arrived - 14);
        prollen::CheckReadReply(reply, count, a, di, expected);
        prollen::CheckBlockReply(reply, arrived, a, {static_cast<std::uint8_t>(count), expected});
        prollen::CheckBlockReply(reply, count, a, {});
    }
    // The single-phase checks: the address in text order, with and without wildcards.
    for (const QString& text : {prollen::kSinglePhaseAddress, latin.left(12)}) {
        prollen::CheckReadReplySP(reply, arrived, text, di, expected % 8);
        prollen::CheckReadReplySP(reply, count, text, di, arrived - 14);
        prollen::CheckWriteReplySP(reply, arrived, text, expected, di);
        prollen::CheckWriteReplySP(reply, count, text, 0x1A, di);
    }
    prollen::SinglePhaseFrame(count % 8, expected, static_cast<std::uint8_t>(arrived), reply,
                              latin.left(14));
    prollen::BlockData(reply, count);
    const platform::Bytes block = prollen::BlockData(reply, arrived);

    // The splitter over the block and over the raw reply taken as a record.
    prollen::SplitLoadRecord(block);
    prollen::SplitLoadRecord(reply);
    // Every decoder at every offset and width the screens use, and at the input's own.
    const prollen::FieldFormat formats[] = {
        prollen::valueFormat(2, 8, 2), prollen::valueFormat(4, 6, 4, 10),
        prollen::valueFormat(expected % 12, expected % 20, count % 12, count % 200 - 50),
        prollen::numberFormat(8), prollen::numberFormat(expected % 24), prollen::hexFormat(),
        prollen::orderedFormat()};
    // One offset (before the start, chosen by the input, near the end) and one width
    // per run, both picked by the input: across runs every pair is met, and a run
    // formats eight fields instead of the 144 of every pair, each a string allocation.
    const int offsets[] = {-1, expected % (std::min(arrived, 16) + 2), arrived - 2};
    const int widths[] = {1, 2, 3, 4, 8, count % 32};
    const int first = offsets[count % 3];
    const int n = widths[(count / 3 + expected) % 6];
    for (const prollen::FieldFormat& f : formats) prollen::FormatField(reply, first, n, f);
    prollen::FormatSignedField(reply, first, n, formats[expected % 7]);
    prollen::BcdToValue(reply, expected, count, count % 40 - 10);
    prollen::BcdToNumber(reply, expected, count);
    prollen::PadDigits(prollen::BcdToNumber(reply, 0, arrived), expected % 30 - 5);
    return 0;
}
