// A Modbus RTU slave with the float register map of the Modbus meter reader:
// 31 big-endian IEEE floats in the register pairs from 0x0421. It answers
// function 3 (read holding registers) for slave 01 and ignores any other frame, a
// frame with bytes in front of it included, as a standard RTU slave does.
// Chosen slave addresses misbehave on purpose: F1 answers with a bad CRC, F2 with
// a stray byte after a good reply, F3 with an exception reply (device failure);
// every other address is silence.
#include <bit>
#include <mutex>

#include "common/platform/Clock.h"
#include "common/platform/MemoryLine.h"
#include "sim/Persona.h"

namespace sim {

namespace {

constexpr std::uint16_t kFirstRegister = 0x0421;
constexpr int kRegisterCount = 62;
constexpr std::uint8_t kSlave = 0x01;
constexpr std::uint8_t kBadCrcSlave = 0xF1;
constexpr std::uint8_t kStrayByteSlave = 0xF2;
constexpr std::uint8_t kExceptionSlave = 0xF3;
constexpr int kReplyDelayMs = 20;
// A pause this long between two bytes ends a frame (the RTU frame gap, generous
// enough for the byte delays a PC puts between the bytes it sends).
constexpr int kFrameGapMs = 500;

// The values of the 31 quantities, all exact in single precision.
constexpr float kValues[] = {
    10.5f,   10.25f,   10.75f,  18.25f,    18.5f,     18.125f,   125.5f,  126.25f,
    124.75f, 3.875f,   1.25f,   1.375f,    1.25f,     820.5f,    270.25f, 275.5f,
    274.75f, 3.96875f, 1.3125f, 1.34375f,  1.3125f,   978.0f,    977.5f,  979.0f,
    978.5f,  50.0f,    50.0f,   49.96875f, 123456.5f, 54321.25f, 4.125f,
};

std::uint16_t Crc(const Bytes& bytes) {
    std::uint16_t crc = 0xFFFF;
    for (const std::uint8_t b : bytes) {
        crc ^= b;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                            : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

void AppendCrc(Bytes& frame) {
    const std::uint16_t crc = Crc(frame);
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
}

std::uint16_t RegisterValue(int index) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(kValues[index / 2]);
    return static_cast<std::uint16_t>(index % 2 == 0 ? bits >> 16 : bits & 0xFFFF);
}

class ModbusSlave final : public platform::LineDevice {
public:
    void onHostByte(std::uint8_t byte, std::int64_t tickMs, platform::MemoryLine& line) override {
        std::lock_guard lock(m_mutex);
        if (!m_frame.empty() && tickMs - m_lastByteAt > kFrameGapMs) m_frame.clear();
        m_lastByteAt = tickMs;
        m_frame.push_back(byte);
        if (m_frame.size() > 256) m_frame.clear();
        if (m_frame.size() != 8) return;
        const Bytes body(m_frame.begin(), m_frame.begin() + 6);
        const std::uint16_t crc = Crc(body);
        if (m_frame[6] != (crc & 0xFF) || m_frame[7] != (crc >> 8)) return;
        const Bytes reply = answer(body);
        m_frame.clear();
        if (!reply.empty()) line.deliverToHost(reply, tickMs + kReplyDelayMs);
    }

private:
    static Bytes exception(std::uint8_t slave, std::uint8_t function, std::uint8_t code) {
        Bytes reply{slave, static_cast<std::uint8_t>(function | 0x80), code};
        AppendCrc(reply);
        return reply;
    }

    static Bytes answer(const Bytes& request) {
        const std::uint8_t slave = request[0];
        const std::uint8_t function = request[1];
        if (slave != kSlave && slave != kBadCrcSlave && slave != kStrayByteSlave &&
            slave != kExceptionSlave)
            return {};
        if (slave == kExceptionSlave) return exception(slave, function, 0x04);
        if (function != 0x03) return exception(slave, function, 0x01);
        const int first = (request[2] << 8 | request[3]) - kFirstRegister;
        const int count = request[4] << 8 | request[5];
        if (count < 1 || count > 125 || first < 0 || first + count > kRegisterCount)
            return exception(slave, function, 0x02);
        Bytes reply{slave, function, static_cast<std::uint8_t>(2 * count)};
        for (int r = first; r < first + count; ++r) {
            const std::uint16_t value = RegisterValue(r);
            reply.push_back(static_cast<std::uint8_t>(value >> 8));
            reply.push_back(static_cast<std::uint8_t>(value & 0xFF));
        }
        AppendCrc(reply);
        if (slave == kBadCrcSlave) reply.back() ^= 0x5A;
        if (slave == kStrayByteSlave) reply.push_back(0x00);
        return reply;
    }

    std::mutex m_mutex;
    Bytes m_frame;
    std::int64_t m_lastByteAt = 0;
};

}  // namespace

DeviceKind device_modbus() {
    return {QStringLiteral("modbus"),
            QStringLiteral("Modbus RTU slave 01, float registers 0421..045E (function 3); slave F1 "
                           "bad CRC, F2 stray trailing byte, F3 exception reply, others silent"),
            [](platform::Clock&) -> std::unique_ptr<platform::LineDevice> {
                return std::make_unique<ModbusSlave>();
            }};
}

}  // namespace sim
