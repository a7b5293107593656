// Feeds arbitrary bytes to the Modbus reader's reply path as the bytes of one
// reply: the start search, the CRC check over the frame the byte count gives,
// the exception search and the float decoding of every value an accepted frame
// holds, all pure functions.
//
// Input: byte 0 is the slave address, byte 1 the number of registers asked for;
// the rest is the reply.
#include <cstddef>
#include <cstdint>

#include "quarvel/link/Modbus.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const platform::Bytes all(data, data + size);
    quarvel::VerifyModbusCrc(all);
    quarvel::DecodeFloat(all, 0);
    if (size < 2) return 0;
    const std::uint8_t slave = data[0];
    const int registers = data[1];
    const platform::Bytes reply(data + 2, data + size);
    quarvel::FindModbusStart(reply, slave, quarvel::kModbusReadHolding, registers);
    const quarvel::ModbusReply checked = quarvel::CheckModbusReply(reply, slave, registers);
    if (checked.verdict == quarvel::ModbusVerdict::Exception)
        quarvel::ModbusExceptionText(checked.exceptionCode);
    if (checked.verdict == quarvel::ModbusVerdict::Accepted)
        for (int j = 0; j < registers / 2 + 1; ++j)
            if (const auto value = quarvel::DecodeFloat(checked.frame, 3 + 4 * std::size_t(j)))
                quarvel::FloatText(*value);
    return 0;
}
