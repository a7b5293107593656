// A single-phase meter as Prollen's 单相表 finds it: its address goes on the
// wire in text order (the first digit pair first), it answers at 9999AAAAAAAA,
// holds the current reading 9010 and the status word C020, and takes writes
// without a password, by control 0x1A (fewer than four value bytes) or 0x04,
// answering each with the echoed identifier (a reply of 14 bytes). E111 and E112
// are its relay control flags (close, open); it takes the address write sent to
// the broadcast address with the new address in frame order (the last digit pair
// first) and confirms it with that address as the write carried it.
#include "sim/Persona.h"

namespace sim {

namespace {

constexpr std::uint8_t kShortWrite = 0x1A;
constexpr std::uint8_t kWrite = 0x04;
constexpr std::uint8_t kErrorBits = 0xC0;
constexpr std::uint8_t kReplyBit = 0x80;

const char* const kItems = R"(
9010  56 34 12 00      # 1234.56 kWh
C020  05               # status word
E111  00               # relay close flag
E112  00               # relay open flag
)";

// A write without a password: DI0 DI1, then the value, which must fit the item.
std::optional<Reply> WriteWithoutPassword(MeterSim& meter, const Request& request) {
    const auto refuse = [&](std::uint8_t status) {
        return Reply{static_cast<std::uint8_t>(request.control | kErrorBits), {status}};
    };
    if (request.broadcast) return std::nullopt;
    const Bytes& data = request.data;
    if (data.size() < 3) return refuse(kStatusIllegalData);
    const auto di = static_cast<std::uint16_t>(data[0] | data[1] << 8);
    const Bytes value(data.begin() + 2, data.end());
    const auto held = meter.item(di);
    if (!held) return refuse(kStatusUnknownItem);
    if (held->size() != value.size()) return refuse(kStatusIllegalData);
    meter.setItem(di, value);
    return Reply{static_cast<std::uint8_t>(request.control | kReplyBit), {data[0], data[1]}};
}

void install(MeterSim& meter) {
    meter.setAddressTextOrder(true);
    meter.setAddress(QStringLiteral("9999AAAAAAAA"));
    meter.setAnswerBroadcastWriteAddress(true);
    QString error;
    meter.addItems(QString::fromLatin1(kItems), &error);
    meter.setCommandHandler(kShortWrite, WriteWithoutPassword);
    meter.setCommandHandler(kWrite, WriteWithoutPassword);
}

}  // namespace

Persona persona_singlephase() {
    return {QStringLiteral("single-phase"),
            QStringLiteral("the single-phase meter of Prollen's 单相表 (address in text order)"),
            install};
}

}  // namespace sim
