/*
 * Builds Modbus RTU read-holding-registers requests, searches untrusted reply bytes for a matching
 * reply and checks it, and turns the big-endian floats a reply carries into text. CheckModbusReply
 * runs the search. It uses FindModbusStart to find each candidate start and VerifyModbusCrc to
 * test it. When no good frame exists, it scans for an exception reply with IsException. ModbusCrc
 * is the one checksum that every builder and check shares. It runs over a prefix of a byte vector,
 * so callers can pass a longer buffer together with a count.
 */
#include "quarvel/link/Modbus.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace quarvel {

std::uint16_t ModbusCrc(const Bytes& bytes, std::size_t count) {
    std::uint16_t crc = 0xFFFF;
    // Clamping the count to the size means a count past the end hashes the whole vector instead of
    // reading beyond it.
    const std::size_t end = std::min(count, bytes.size());
    for (std::size_t i = 0; i < end; ++i) {
        // Reflected form: each byte is XORed into the low end, then the CRC shifts right eight
        // times, XORing with 0xA001 whenever the bit shifted out was 1.
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                            : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

Bytes& AppendModbusCrc(Bytes& frame) {
    const std::uint16_t crc = ModbusCrc(frame, frame.size());
    // Low byte first, so a CRC of 0x1234 appends 0x34 and then 0x12.
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
    return frame;
}

Bytes ModbusReadRequest(std::uint8_t slave, std::uint16_t firstRegister, std::uint16_t registers) {
    // For example, slave 1, first register 0x0010 and 2 registers give 01 03 00 10 00 02, then the
    // two CRC bytes: eight bytes in all.
    Bytes frame{slave,
                kModbusReadHolding,
                static_cast<std::uint8_t>(firstRegister >> 8),
                static_cast<std::uint8_t>(firstRegister & 0xFF),
                static_cast<std::uint8_t>(registers >> 8),
                static_cast<std::uint8_t>(registers & 0xFF)};
    return AppendModbusCrc(frame);
}

int FindModbusStart(const Bytes& reply, std::uint8_t slave, std::uint8_t function, int registers) {
    // A read reply carries two bytes per register, so 2 registers expect a byte count of 4. A
    // count outside 0..255 cannot fit in the one count byte, so no start can match.
    const int count = 2 * registers;
    if (count < 0 || count > 0xFF) return -1;
    // The bound i + 3 < size keeps at least one byte after the count byte, so a start within the
    // last three bytes is not reported.
    for (std::size_t i = 0; i + 3 < reply.size(); ++i)
        if (reply[i] == slave && reply[i + 1] == function && reply[i + 2] == count)
            return static_cast<int>(i);
    return -1;
}

bool VerifyModbusCrc(const Bytes& frame) {
    if (frame.size() < 3) return false;
    // The CRC covers slave, function, byte count and data. A byte count of 4 gives body 7, puts
    // the CRC at indices 7 and 8, and needs a frame of at least 9 bytes.
    const std::size_t body = std::size_t{frame[2]} + 3;
    if (frame.size() < body + 2) return false;
    const std::uint16_t crc = ModbusCrc(frame, body);
    return frame[body] == (crc & 0xFF) && frame[body + 1] == (crc >> 8);
}

std::optional<float> DecodeFloat(const Bytes& data, std::size_t offset) {
    // Testing offset > size first keeps size - offset from wrapping around when the offset lies
    // past the end.
    if (offset > data.size() || data.size() - offset < 4) return std::nullopt;
    const std::uint32_t bits = (std::uint32_t{data[offset]} << 24) |
                               (std::uint32_t{data[offset + 1]} << 16) |
                               (std::uint32_t{data[offset + 2]} << 8) | data[offset + 3];
    // The 32 bits are reinterpreted, not converted: bytes 3F 80 00 00 give 1.0f.
    return std::bit_cast<float>(bits);
}

QString FloatText(float value) {
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("Inf") : QStringLiteral("-Inf");
    // The sign is written here: Qt's formatting drops it for -0.0 and for values
    // that round to zero.
    const QString magnitude = QString::asprintf("%f", std::fabs(static_cast<double>(value)));
    return std::signbit(value) ? QLatin1Char('-') + magnitude : magnitude;
}

namespace {

// The exception reply of a slave: slave, function | 0x80, code, CRC; from `at`.
bool IsException(const Bytes& reply, std::size_t at, std::uint8_t slave) {
    // An exception reply is exactly five bytes: slave, function | 0x80, code, CRC low, CRC high.
    // Fewer than five bytes from `at` cannot hold one.
    if (at + 5 > reply.size()) return false;
    if (reply[at] != slave || reply[at + 1] != (kModbusReadHolding | 0x80)) return false;
    // The five bytes are copied so that ModbusCrc can run over the first three of them.
    const Bytes frame(reply.begin() + static_cast<std::ptrdiff_t>(at),
                      reply.begin() + static_cast<std::ptrdiff_t>(at + 5));
    const std::uint16_t crc = ModbusCrc(frame, 3);
    return frame[3] == (crc & 0xFF) && frame[4] == (crc >> 8);
}

}  // namespace

ModbusReply CheckModbusReply(const Bytes& reply, std::uint8_t slave, int registers) {
    ModbusReply out;
    if (reply.empty()) return out;
    // Once anything has arrived, the verdict starts at NoStart. It stays NoStart only when no
    // start turns up anywhere.
    out.verdict = ModbusVerdict::NoStart;
    std::size_t from = 0;
    while (from < reply.size()) {
        // Each round searches only the bytes after the previous failed start. A start at 2 with a
        // bad CRC moves `from` to 3, so noise that looks like a start cannot hide a real frame
        // behind it.
        const Bytes rest(reply.begin() + static_cast<std::ptrdiff_t>(from), reply.end());
        const int start = FindModbusStart(rest, slave, kModbusReadHolding, registers);
        if (start < 0) break;
        const Bytes frame(rest.begin() + start, rest.end());
        if (VerifyModbusCrc(frame)) {
            out.verdict = ModbusVerdict::Accepted;
            // The frame keeps slave through CRC (byte count + 5 bytes) and drops any trailing
            // bytes. VerifyModbusCrc has already ensured that those bytes exist.
            out.frame.assign(frame.begin(), frame.begin() + frame[2] + 5);
            return out;
        }
        // BadCrc survives if no later start verifies; a later good frame replaces it with
        // Accepted.
        out.verdict = ModbusVerdict::BadCrc;
        // `start` is relative to `rest`, so it is added to `from` to step one byte past it within
        // the whole reply.
        from += static_cast<std::size_t>(start) + 1;
    }
    // Reached only without a good frame. An exception reply found anywhere in the reply then
    // replaces NoStart or BadCrc.
    for (std::size_t i = 0; i < reply.size(); ++i)
        if (IsException(reply, i, slave)) {
            out.verdict = ModbusVerdict::Exception;
            // The code is the third byte of the exception reply.
            out.exceptionCode = reply[i + 2];
            return out;
        }
    return out;
}

QString ModbusExceptionText(std::uint8_t code) {
    QString meaning;
    switch (code) {
        case 0x01:
            meaning = QStringLiteral("非法功能");
            break;
        case 0x02:
            meaning = QStringLiteral("非法数据地址");
            break;
        case 0x03:
            meaning = QStringLiteral("非法数据值");
            break;
        case 0x04:
            meaning = QStringLiteral("从站设备故障");
            break;
        case 0x05:
            meaning = QStringLiteral("已确认，正在处理");
            break;
        case 0x06:
            meaning = QStringLiteral("从站设备忙");
            break;
        default:
            meaning = QStringLiteral("未知异常");
            break;
    }
    // Every code, known or not, is shown as two uppercase hexadecimal digits after its meaning.
    return QStringLiteral("Modbus异常应答：%1(%2)")
        .arg(meaning, QString::asprintf("%02X", static_cast<unsigned>(code)));
}

}  // namespace quarvel
