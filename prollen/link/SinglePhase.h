#pragma once

#include <QString>
#include <array>
#include <cstdint>

#include "ProllenFrame.h"

// Pure pieces of the single-phase meter's frames: their address goes on the wire
// in text order (the first digit pair first), not reversed as the multi-function
// meter's. No I/O, no settings.
namespace prollen {

// DEVICE as the single-phase operations read it when it is not set.
inline const QString kSinglePhaseAddress = QStringLiteral("9999AAAAAAAA");

// The single-phase request in a frame buffer of kFrameBufferSize bytes: 0x68, the
// address bytes in text order (six 0x99 for kinds 5 and 6), 0x68, control,
// length, the data bytes each plus 0x33, checksum, 0x16, then 0x00 to the end.
// Empty when length exceeds kMaxDataLength. Data bytes missing count as 0.
Bytes SinglePhaseFrame(int kind, std::uint8_t control, std::uint8_t length, const Bytes& data,
                       const QString& address);

// The write control of a value of `length` bytes: 0x1A below four bytes, else 0x04.
std::uint8_t SinglePhaseWriteControl(int length);

// The address a reply must carry, in text order: the address text's bytes, where
// an AA pair (a wildcard in the request) takes whatever the reply has there.
std::array<std::uint8_t, 6> SinglePhaseReplyAddress(const QString& address, const Bytes& reply);

// The reply of `count` bytes to a read of item `di` with `length` data bytes: as
// for the multi-function meter, the address compared in text order.
QString CheckReadReplySP(const Bytes& reply, int count, const QString& address, std::uint16_t di,
                         int length);
// The 14-byte reply to a write of item `di` sent with `control`: start bytes and
// address, then an error reply named with the meter's reasons, then control
// (request control + 0x80), length 2, the echoed identifier, checksum, end byte.
QString CheckWriteReplySP(const Bytes& reply, int count, const QString& address,
                          std::uint8_t control, std::uint16_t di);

}  // namespace prollen
