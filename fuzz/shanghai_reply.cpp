// Feeds arbitrary bytes to the Shanghai reply check and decoders as the bytes of
// one reply: the frame search, length and checksum checks, the address text, the
// period and hexadecimal field decoders and the screens' decoding of an accepted
// frame (no link is bound: message boxes are not shown). The raw input also goes
// through the address and period functions as text.
#include <QString>
#include <cstddef>
#include <cstdint>

#include "Shanghai1.h"
#include "Shanghai2.h"
#include "quarvel/link/Shanghai.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quarvel::shanghai;
    const platform::Bytes all(data, data + size);
    const QString latin =
        QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    MeterAddress(latin);
    SecondScreenAddress(latin, size & 1);
    EncodePeriod(latin);
    if (size >= 2) DecodePeriod(data[0], data[1]);
    AddressText(all);

    const Reply reply = CheckReply(all);
    for (int first = 0; first < 40; first += 3) {
        ReplyHex(reply.frame, first, 4);
        ReplyWordDecimal(reply.frame, first);
    }
    if (reply.verdict == Verdict::Accepted) {
        static quarvel::CShanghai1 first;
        static quarvel::CShanghai2 second;
        first.applyReply(reply.frame);
        second.applyReply(reply.frame);
    }
    return 0;
}
