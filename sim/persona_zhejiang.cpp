// The Zhejiang single-phase multi-rate meter: four tariffs and three months of
// energy (901F blocks of 20 bytes), eight-digit write passwords (four bytes, no
// level) with level + three bytes for the energy clear, the meter number C032
// answered at the broadcast address and writable, C119 starting reading, the
// clearing time and count B21A/B21B, a day table C33F of up to eight segments and
// the E0xx/E1xx event records.
#include <cassert>

#include "sim/ItemTable.h"
#include "sim/Persona.h"

namespace sim {

namespace {

const char* const kZhejiangItems = R"(
9410  00 25 10 00   # last month total 1025.00
9411  00 10 00 00
9412  00 40 04 00
9413  00 15 00 00
9414  00 60 05 00
9810  00 90 09 00   # the month before: total 990.00
9811  00 05 00 00
9812  00 80 03 00
9813  00 20 00 00
9814  00 85 05 00
C114  02            # hold display time, s
C119  00 00 00 00   # starting active-energy reading
B21A  00 09 15 02 ro  # last clearing: 02-15 09:00
B21B  01 00 ro      # cleared once
C33F  01 00 00 02 00 08 03 00 11 04 00 22  # 00:00 tariff 1, 08:00 2, 11:00 3, 22:00 4
# Programming records: time, two bytes, flag bytes A and B, the value before.
E000  30 14 28 03 00 00 04 00 01 00 00 00 00 00  # meter number set; it was 000000000001
E001  00 10 20 03 00 00 00 01 13 29 48 00 00 00  # password set; it was 482913
E002  15 09 12 03 00 00 00 02 02 00 08 04 00 22  # day table set; two segments before
E003  45 16 02 03 00 00 10 00 05 00 00 00 00 00  # display cycle set; it was 05
)";

constexpr std::uint8_t kRead = 0x01;
constexpr std::uint8_t kClear = 0x09;
constexpr std::uint16_t kNumber = 0xC032;
constexpr std::uint16_t kBlock = 0x901F;
constexpr std::uint16_t kDayTable = 0xC33F;
constexpr std::uint16_t kClearTime = 0xB21A;
constexpr std::uint16_t kClearCount = 0xB21B;
constexpr std::size_t kMaxSegments = 8;

// The meter's address as six bytes in wire order (A0 first).
Bytes AddressBytes(const MeterSim& meter) {
    const QString text = meter.address();
    Bytes bytes;
    for (int pos = 10; pos >= 0; pos -= 2)
        bytes.push_back(static_cast<std::uint8_t>(text.mid(pos, 2).toUInt(nullptr, 16)));
    return bytes;
}

QString AddressText(const Bytes& wire) {
    QString text;
    for (auto it = wire.rbegin(); it != wire.rend(); ++it)
        text += QStringLiteral("%1").arg(*it, 2, 16, QLatin1Char('0'));
    return text;
}

std::uint8_t Bcd(int n) {
    return static_cast<std::uint8_t>((n / 10) * 16 + n % 10);
}

// The meter number is read at the broadcast address: every meter on the line answers.
std::optional<Reply> Read(MeterSim& meter, const Request& request) {
    if (request.broadcast && request.data.size() == 2 &&
        (request.data[0] | request.data[1] << 8) == kNumber) {
        Reply reply{0x81, {request.data[0], request.data[1]}};
        const Bytes address = AddressBytes(meter);
        reply.data.insert(reply.data.end(), address.begin(), address.end());
        return reply;
    }
    return meter.standardReply(request);
}

// A clear also records its time (mm hh DD MM) and counts itself.
std::optional<Reply> Clear(MeterSim& meter, const Request& request) {
    const std::optional<Reply> reply = meter.standardReply(request);
    if (!reply || reply->control != 0x89) return reply;
    const QDateTime now = meter.meterTime();
    meter.setItem(kClearTime,
                  {Bcd(now.time().minute()), Bcd(now.time().hour()), Bcd(now.date().day()),
                   Bcd(now.date().month())},
                  false);
    const Bytes count = meter.item(kClearCount).value_or(Bytes{0, 0});
    const int n =
        (count[0] >> 4) * 10 + (count[0] & 0x0F) + 100 * ((count[1] >> 4) * 10 + (count[1] & 0x0F));
    meter.setItem(kClearCount, {Bcd((n + 1) % 100), Bcd((n + 1) / 100 % 100)}, false);
    return reply;
}

void install(MeterSim& meter) {
    QString error;
    const bool loaded = meter.addItems(QString::fromUtf8(kZhejiangItems), &error);
    assert(loaded && "the Zhejiang item table must parse");
    (void)loaded;
    meter.setPasswordScheme(PasswordScheme::EightDigits);
    meter.setCommandHandler(kRead, Read);
    meter.setCommandHandler(kClear, Clear);

    // Event records: power-down and power-up times, clearing, initial energy and
    // clock setting records (time and the value before), as generated numbers.
    meter.addGeneratedItems(identifierRun(0xE0B0, 0xE0B9), {4});
    meter.addGeneratedItems(identifierRun(0xE170, 0xE179), {4});
    meter.addGeneratedItems(identifierRun(0xE0E0, 0xE0E3), {4, 4});
    meter.addGeneratedItems(identifierRun(0xE0F0, 0xE0F3), {4, 4});
    meter.addGeneratedItems(identifierRun(0xE100, 0xE103), {4, 4});

    // The meter number follows the address, and writing it changes the address.
    meter.removeItem(kNumber);
    meter.setReadHook(kNumber, [](const MeterSim& m, const Bytes&) -> std::optional<Bytes> {
        return AddressBytes(m);
    });
    meter.setWriteHook(kNumber, [](MeterSim& m, const Bytes& value) -> std::uint8_t {
        if (value.size() != 6 || !m.setAddress(AddressText(value))) return kStatusIllegalData;
        return 0;
    });
    // The block write sets the total and the four tariffs of this month.
    meter.setWriteHook(kBlock, [](MeterSim& m, const Bytes& value) -> std::uint8_t {
        if (value.size() != 20) return kStatusIllegalData;
        for (int k = 0; k < 5; ++k)
            m.setItem(static_cast<std::uint16_t>(0x9010 + k),
                      Bytes(value.begin() + 4 * k, value.begin() + 4 * k + 4));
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

Persona persona_zhejiang() {
    return {QStringLiteral("zhejiang"),
            QStringLiteral(
                "Zhejiang single-phase multi-rate meter (eight-digit passwords, event records)"),
            install};
}

}  // namespace sim
