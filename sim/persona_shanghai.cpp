// The Shanghai single-phase meter: its own framing (a reply's control code is the
// request's with bit 7 cleared), six 0xFF as the broadcast address, a three-byte
// password without level in every write, and one control code per item. The
// values each read returns are kept as items under 0xF000 + the read code, so
// tests and the GUI's meter view can look at them; writes change them.
#include <QDate>
#include <QTime>
#include <cassert>

#include "sim/Persona.h"

namespace sim {

namespace {

constexpr std::uint16_t kStore = 0xF000;

// Read code and the number of data bytes its reply carries.
struct Stored {
    std::uint8_t read;
    int bytes;
};
constexpr Stored kStored[] = {
    {0x99, 8},   // flat and valley energy, four BCD bytes each
    {0x98, 12},  // peak, flat and valley energy
    {0xA4, 4},   // meter constant, motor constant
    {0x9B, 16},  // eight day periods
    {0xA5, 2},   // automatic storage day
    {0xA6, 22},  // last month: peak, flat, valley, demand, its time, clearing time
    {0xA9, 8},   // last month: flat and valley
    {0xA7, 6},   // current maximum demand and its time
    {0xAA, 10},  // demand of the last manual clear, its time, the clearing time
    {0xAB, 5},   // last programming time
    {0xAC, 1},   // demand period
    {0xAD, 1},   // display mode
    {0xA8, 1},   // demand freeze mode
};

// The meter's values at the start (reply data without the 0x33 offset).
const std::pair<std::uint8_t, Bytes> kInitial[] = {
    {0x99, {0x56, 0x34, 0x12, 0x00, 0x89, 0x67, 0x00, 0x00}},  // 123456, 6789 (0.01 kWh)
    {0x98, {0x00, 0x50, 0x02, 0x00, 0x56, 0x34, 0x12, 0x00, 0x89, 0x67, 0x00, 0x00}},
    {0xA4, {0x80, 0x0C, 0x64, 0x00}},  // 0C80 (3200), 0064 (100)
    // 00:00 tariff 03, 08:00 tariff 01, 11:00 02, 22:00 04, then 22:00 repeated.
    {0x9B,
     {0x00, 0x00, 0x00, 0x88, 0x00, 0xD1, 0x00, 0x62, 0x00, 0x62, 0x00, 0x62, 0x00, 0x62, 0x00,
      0x62}},
    {0xA5, {0x00, 0x01}},  // day 01, 00 h
    {0xA6, {0x00, 0x40, 0x01, 0x00, 0x00, 0x90, 0x09, 0x00, 0x00, 0x70, 0x04,
            0x00, 0x25, 0x04, 0x30, 0x14, 0x15, 0x03, 0x00, 0x09, 0x01, 0x03}},
    {0xA9, {0x00, 0x90, 0x09, 0x00, 0x00, 0x70, 0x04, 0x00}},
    {0xA7, {0x34, 0x12, 0x30, 0x14, 0x15, 0x06}},  // 1234--06151430
    {0xAA, {0x50, 0x02, 0x00, 0x10, 0x02, 0x03, 0x00, 0x09, 0x01, 0x03}},
    {0xAB, {0x30, 0x16, 0x12, 0x03, 0x26}},
    {0xAC, {0x15}},
    {0xAD, {0x07}},
    {0xA8, {0x01}},
};

// Write code, data bytes after the password, the read code whose value it sets
// (0: none), and whether it clears that value rather than writing it.
struct Write {
    std::uint8_t code;
    int bytes;
    std::uint8_t sets;
    bool clears;
};
constexpr Write kWrites[] = {
    {0xE4, 4, 0xA4, false}, {0xDB, 16, 0x9B, false}, {0xED, 1, 0xAD, false}, {0xE8, 1, 0xA8, false},
    {0xD8, 0, 0x98, true},  {0xE7, 0, 0xA7, true},   {0xD6, 0, 0, false},    {0xDE, 0, 0, false},
};

std::uint8_t Bcd(int n) {
    return static_cast<std::uint8_t>((n / 10) * 16 + n % 10);
}
int FromBcd(std::uint8_t b) {
    return (b >> 4) * 10 + (b & 0x0F);
}

QString HexText(const Bytes& lowFirst) {
    QString text;
    for (auto it = lowFirst.rbegin(); it != lowFirst.rend(); ++it)
        text += QStringLiteral("%1").arg(*it, 2, 16, QLatin1Char('0'));
    return text.toUpper();
}

std::uint8_t ReplyCode(std::uint8_t request) {
    return static_cast<std::uint8_t>(request & 0x7F);
}

Reply Answer(const Request& request, Bytes data = {}) {
    return Reply{ReplyCode(request.control), std::move(data)};
}

// A write carries the three password bytes first; a wrong password or length
// leaves the meter silent.
bool Opens(const MeterSim& meter, const Request& request, int dataBytes) {
    if (static_cast<int>(request.data.size()) != 3 + dataBytes) return false;
    return meter.acceptsPassword(Bytes(request.data.begin(), request.data.begin() + 3));
}

Bytes Tail(const Request& request) {
    return Bytes(request.data.begin() + 3, request.data.end());
}

std::optional<Reply> Read(MeterSim& meter, const Request& request) {
    if (!request.data.empty()) return std::nullopt;
    switch (request.control) {
        case 0x94:
            return Answer(request);  // the address travels in the frame
        case 0x93: {
            const QTime t = meter.meterTime().time();
            return Answer(request, {Bcd(t.second()), Bcd(t.minute()), Bcd(t.hour())});
        }
        case 0x97: {
            const QDateTime now = meter.meterTime();
            const QTime t = now.time();
            const QDate d = now.date();
            return Answer(request, {Bcd(t.second()), Bcd(t.minute()), Bcd(t.hour()), Bcd(d.day()),
                                    Bcd(d.month()), Bcd(d.year() % 100)});
        }
        default:
            break;
    }
    const std::optional<Bytes> value =
        meter.item(static_cast<std::uint16_t>(kStore | request.control));
    if (!value) return std::nullopt;
    return Answer(request, *value);
}

std::optional<Reply> WriteAddress(MeterSim& meter, const Request& request) {
    if (!Opens(meter, request, 6)) return std::nullopt;
    if (!meter.setAddress(HexText(Tail(request)))) return std::nullopt;
    return Answer(request);
}

std::optional<Reply> ChangePassword(MeterSim& meter, const Request& request) {
    if (!Opens(meter, request, 3)) return std::nullopt;
    if (!meter.setPassword(0, HexText(Tail(request)))) return std::nullopt;
    return Answer(request);
}

// D9 writes the flat and valley energy (eight bytes) or clears them (none).
std::optional<Reply> Energy(MeterSim& meter, const Request& request) {
    constexpr auto kEnergy = static_cast<std::uint16_t>(kStore | 0x99);
    if (Opens(meter, request, 8)) {
        meter.setItem(kEnergy, Tail(request));
        return Answer(request);
    }
    if (Opens(meter, request, 0)) {
        meter.setItem(kEnergy, Bytes(8, 0x00));
        return Answer(request);
    }
    return std::nullopt;
}

std::optional<Reply> SetTime(MeterSim& meter, const Request& request) {
    if (!Opens(meter, request, 3)) return std::nullopt;
    const Bytes t = Tail(request);
    const QTime time(FromBcd(t[2]), FromBcd(t[1]), FromBcd(t[0]));
    if (!time.isValid()) return std::nullopt;
    meter.setMeterTime(meter.meterTime().date(), time);
    return Answer(request);
}

std::optional<Reply> SetDateTime(MeterSim& meter, const Request& request) {
    if (!Opens(meter, request, 6)) return std::nullopt;
    const Bytes t = Tail(request);
    const QTime time(FromBcd(t[2]), FromBcd(t[1]), FromBcd(t[0]));
    const QDate date(2000 + FromBcd(t[5]), FromBcd(t[4]), FromBcd(t[3]));
    if (!time.isValid() || !date.isValid()) return std::nullopt;
    meter.setMeterTime(date, time);
    return Answer(request);
}

void install(MeterSim& meter) {
    meter.setAddressRule(AddressRule::Shanghai);
    meter.setPasswordScheme(PasswordScheme::ThreeBytes);
    meter.setPassword(0, QStringLiteral("507319"));
    // 12A345678: A3 carries the letter A as its character code.
    meter.setAddress(QStringLiteral("FF1241345678"));
    for (const auto& [code, value] : kInitial)
        meter.setItem(static_cast<std::uint16_t>(kStore | code), value);
    for (const Stored& s : kStored) {
        assert(meter.item(static_cast<std::uint16_t>(kStore | s.read))->size() ==
               static_cast<std::size_t>(s.bytes));
        (void)s;
        meter.setCommandHandler(s.read, Read);
    }
    for (const std::uint8_t code : {0x94, 0x93, 0x97}) meter.setCommandHandler(code, Read);
    meter.setCommandHandler(0xD4, WriteAddress);
    meter.setCommandHandler(0xD5, ChangePassword);
    meter.setCommandHandler(0xD9, Energy);
    meter.setCommandHandler(0xD3, SetTime);
    meter.setCommandHandler(0xD7, SetDateTime);
    for (const Write& w : kWrites) {
        meter.setCommandHandler(
            w.code, [w](MeterSim& m, const Request& request) -> std::optional<Reply> {
                if (!Opens(m, request, w.bytes)) return std::nullopt;
                if (w.sets != 0) {
                    const auto di = static_cast<std::uint16_t>(kStore | w.sets);
                    const std::size_t size = m.item(di).value_or(Bytes{}).size();
                    m.setItem(di, w.clears ? Bytes(size, 0x00) : Tail(request));
                }
                // Running backwards and the second pulse leave a mark the tests can see.
                if (w.sets == 0) m.setItem(static_cast<std::uint16_t>(kStore | w.code), {0x01});
                return Answer(request);
            });
    }
}

}  // namespace

Persona persona_shanghai() {
    return {QStringLiteral("shanghai"),
            QStringLiteral("Shanghai single-phase meter (own framing, 0xFF broadcast, "
                           "three-byte password)"),
            install};
}

}  // namespace sim
