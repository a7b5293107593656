// The Jiangsu single-phase three-tariff meter: peak, flat and valley (901F blocks
// of 16 bytes), clear password at level 0 and programming password at level 1,
// the factory number C032 and the address number C033 (writing it moves the
// meter), run status C020, display selection C115 (first group, second group,
// duration), monthly history D120-D12B, reverse energy records, the starting
// readings written through C119 under the clear password, a day table of up to
// twelve segments, and the broadcast display command 0x0F that no meter answers.
#include <cassert>

#include "sim/ItemTable.h"
#include "sim/Persona.h"

namespace sim {

namespace {

const char* const kJiangsuItems = R"(
C020  60 ro         # run status: clock setting allowed, peak period
C032  56 34 12 00 01 32     # factory number 320100123456
C115  07 0F 05      # display: date, time, total; last month's four; 05 s
B020  30 14 20 03 ro        # last reverse start 03-20 14:30
B021  12 00 00 ro   # reverse for 000012 min
B21A  00 09 15 02 ro        # last clearing: 02-15 09:00
B21B  01 00 ro      # cleared once
B250  01 ro         # factory state
C1EE  00 25 00 00 ro        # temperature compensation 00002500
C33F  01 00 00 02 00 08 03 00 11 01 00 17 02 00 19 03 00 22
)";

constexpr std::uint8_t kWrite = 0x04;
constexpr std::uint8_t kPassword = 0x0F;
constexpr std::uint16_t kBlock = 0x901F;
constexpr std::uint16_t kStartReadings = 0xC119;
constexpr std::uint16_t kAddressNumber = 0xC033;
constexpr std::uint16_t kDayTable = 0xC33F;
constexpr std::size_t kMaxSegments = 12;

QString AddressText(const Bytes& wire) {
    QString text;
    for (auto it = wire.rbegin(); it != wire.rend(); ++it)
        text += QStringLiteral("%1").arg(*it, 2, 16, QLatin1Char('0'));
    return text;
}

void SetRegisters(MeterSim& meter, const Bytes& value, std::initializer_list<std::uint16_t> items) {
    std::size_t at = 0;
    for (const std::uint16_t di : items) {
        meter.setItem(di, Bytes(value.begin() + static_cast<long>(at),
                                value.begin() + static_cast<long>(at) + 4));
        at += 4;
    }
}

// The starting readings take the clear password (level 0) only.
std::optional<Reply> Write(MeterSim& meter, const Request& request) {
    const Bytes& data = request.data;
    if (data.size() >= 6 && (data[0] | data[1] << 8) == kStartReadings && data[2] != 0x00 &&
        !(request.broadcast && !meter.answerBroadcastAddress()))
        return Reply{0xC4, {kStatusBadPassword}};
    return meter.standardReply(request);
}

// A one-byte 0x0F to the broadcast address is the display command: shown, never answered.
std::optional<Reply> PasswordOrDisplay(MeterSim& meter, const Request& request) {
    if (request.broadcast && request.data.size() == 1) return std::nullopt;
    return meter.standardReply(request);
}

void install(MeterSim& meter) {
    QString error;
    const bool loaded = meter.addItems(QString::fromUtf8(kJiangsuItems), &error);
    assert(loaded && "the Jiangsu item table must parse");
    (void)loaded;
    meter.removeItem(0x9014);  // three tariffs: the block is total, peak, flat, valley
    meter.setItem(kAddressNumber, {0x01, 0x00, 0x00, 0x00, 0x00, 0x00});
    meter.addGeneratedItems(identifierRun(0xD120, 0xD12B), {4, 4, 4, 4});
    meter.setCommandHandler(kWrite, Write);
    meter.setCommandHandler(kPassword, PasswordOrDisplay);

    // The block write carries a fourth tariff that this meter does not keep.
    meter.setWriteHook(kBlock, [](MeterSim& m, const Bytes& value) -> std::uint8_t {
        if (value.size() != 20) return kStatusIllegalData;
        SetRegisters(m, value, {0x9010, 0x9011, 0x9012, 0x9013});
        return 0;
    });
    meter.setWriteHook(kStartReadings, [](MeterSim& m, const Bytes& value) -> std::uint8_t {
        if (value.size() != 20) return kStatusIllegalData;
        SetRegisters(m, value, {0x9010, 0x9011, 0x9012, 0x9013, 0x9020});
        return 0;
    });
    meter.setWriteHook(kAddressNumber, [](MeterSim& m, const Bytes& value) -> std::uint8_t {
        if (value.size() != 6 || !m.setAddress(AddressText(value))) return kStatusIllegalData;
        m.setItem(kAddressNumber, value);
        return 0;
    });
    meter.setWriteHook(kDayTable, [](MeterSim& m, const Bytes& value) -> std::uint8_t {
        if (value.empty() || value.size() % 3 != 0) return kStatusIllegalData;
        if (value.size() / 3 > kMaxSegments) return 0x20;  // too many day periods
        m.setItem(kDayTable, value);
        return 0;
    });
}

}  // namespace

Persona persona_jiangsu() {
    return {QStringLiteral("jiangsu"),
            QStringLiteral(
                "Jiangsu single-phase three-tariff meter (two password levels, display command)"),
            install};
}

}  // namespace sim
