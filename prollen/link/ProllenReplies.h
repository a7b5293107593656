#pragma once

#include <QString>
#include <array>
#include <cstdint>

#include "common/platform/Bytes.h"

// Pure checks and decoders of Prollen's replies: bytes in, a verdict out, no
// I/O. An empty text means the reply passed; any other text is the status the
// link shows. Every function reads only within the reply it is given.
namespace prollen {

using platform::Bytes;

// Start bytes, the address (frame order, A0 first) and the end byte of a fixed
// reply of `count` bytes. A write reply may carry its end byte one position early.
QString CheckReplyFrame(const Bytes& reply, int count, const std::array<std::uint8_t, 6>& address,
                        bool writeReply);

// The reply to a read of item `di` with `length` data bytes, received as `count`
// bytes: start bytes and address, then an error reply (control with bit 6 set,
// its own length, checksum and end byte) named with the meter's reasons, then
// the control code, end byte, checksum, length byte and echoed identifier.
QString CheckReadReply(const Bytes& reply, int count, const std::array<std::uint8_t, 6>& address,
                       std::uint16_t di, int length);
// The reply to a load-record block request of `arrived` bytes: the same checks,
// the frame's extent taken from its length byte; `selector` starts with the
// identifier DI0 DI1 the reply must echo.
QString CheckBlockReply(const Bytes& reply, int arrived,
                        const std::array<std::uint8_t, 6>& address, const Bytes& selector);

// The basic commands' replies, after CheckReplyFrame passed.
QString DecodeWriteAddressReply(const Bytes& reply);
QString DecodeChangeBaudReply(const Bytes& reply, std::uint8_t featureWord);
// echo: the new class and the three BCD bytes of the new password.
QString DecodeChangePasswordReply(const Bytes& reply, const Bytes& echo);

// The reply to a demand reset or meter clear: accepted (control `accepted`,
// no data, 12 bytes) or refused (an error control with one status byte, 13 bytes).
enum class ClearOutcome { Accepted, Refused, Bad };
struct ClearReply {
    ClearOutcome outcome = ClearOutcome::Bad;
    int length = 12;  // the bytes the reply's length byte says it has
    QString status;   // Bad: why; Refused: the meter's reasons
};
// Reads the length byte to know how long the reply is (12 or 13 bytes).
int ClearReplyLength(const Bytes& reply);
ClearReply DecodeClearReply(const Bytes& reply, std::uint8_t accepted);
// The error bits of a status byte (already less 0x33) as text: "密码错", "非法数据" ...
QString ErrorBitsText(std::uint8_t status);

// The data bytes a load-record block reply carries from offset 13, as many as
// its length byte names but never past the `arrived` bytes; empty when the
// length byte did not arrive.
Bytes BlockData(const Bytes& reply, int arrived);

}  // namespace prollen
