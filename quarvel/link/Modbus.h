#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "common/platform/Bytes.h"

// Pure Modbus RTU helpers for the meters that speak it on the same RS-485 line:
// the CRC, the read-holding-registers request, the reply search and check, and the
// big-endian IEEE floats the registers carry. No I/O; replies are untrusted bytes.
namespace quarvel {

using platform::Bytes;

inline constexpr std::uint8_t kModbusReadHolding = 0x03;

// CRC-16 of Modbus RTU (initial 0xFFFF, reflected polynomial 0xA001) of the first
// `count` bytes (all when count exceeds the size).
std::uint16_t ModbusCrc(const Bytes& bytes, std::size_t count);
// Appends the CRC of the whole frame, low byte first.
Bytes& AppendModbusCrc(Bytes& frame);
// Slave, 0x03, start register and register count (high byte first), CRC.
Bytes ModbusReadRequest(std::uint8_t slave, std::uint16_t firstRegister, std::uint16_t registers);

// First index i with reply[i] == slave, reply[i+1] == function and reply[i+2] ==
// 2 * registers (the byte count of a read reply), i below size - 3; -1 when none.
int FindModbusStart(const Bytes& reply, std::uint8_t slave, std::uint8_t function, int registers);
// A frame from its slave byte: at least byte count + 5 bytes, and the CRC of the
// first byte count + 3 bytes equals the two bytes after them (low, high). Bytes
// after the CRC are not part of the frame and do not count.
bool VerifyModbusCrc(const Bytes& frame);

// The IEEE-754 single-precision value of four bytes sent most significant first,
// from `offset`; empty when the bytes are not all there.
std::optional<float> DecodeFloat(const Bytes& data, std::size_t offset);
// "%f" of the value (six decimals); NaN and infinities as "NaN", "Inf", "-Inf".
QString FloatText(float value);

// What the search and check find in the bytes of one read reply.
enum class ModbusVerdict {
    Empty,      // nothing arrived
    NoStart,    // no slave, function, byte count start anywhere
    BadCrc,     // a start was found, but no frame from it has a good CRC
    Exception,  // the slave answered with an exception reply (function | 0x80)
    Accepted,
};
struct ModbusReply {
    ModbusVerdict verdict = ModbusVerdict::Empty;
    std::uint8_t exceptionCode = 0;  // Exception: the slave's code
    Bytes frame;                     // Accepted: the frame, CRC included, nothing after it
};
// Searches a read reply of `registers` registers from `slave` and checks it. Each
// start is tried in turn, so noise that looks like a start does not hide the frame.
ModbusReply CheckModbusReply(const Bytes& reply, std::uint8_t slave, int registers);

// The status text of an exception reply: "Modbus异常应答：非法数据地址(02)".
QString ModbusExceptionText(std::uint8_t code);

}  // namespace quarvel
