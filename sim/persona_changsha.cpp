// The Changsha three-phase prepayment meter: its address read (0x0D answered by
// 0x8D, also on the broadcast address), eight-digit passwords, the run-status
// write under 1111, prepayment and credit registers, phase-failure, power-down,
// clock-setting and cover-opening records, the display code table C610-C619,
// energy of this month, last month and twelve past months (E31F-E3CF), the tariff
// schedule (C21A prices, C117 settlement time of three bytes, C115 of one byte),
// reverse-energy events E2A0-E309 with B371-B377 and the per-phase energies E701-E709.
//
// Rate changes (0x0C) carry this family's codes with bit 0 as the permanent flag.
// The meter refuses 300 and 600 bit/s (0x8C with FF on the line). After a change
// it accepted it answers only while the host's line runs at the new rate; before
// any change it answers at whatever rate the host uses.
#include <cassert>
#include <memory>

#include "sim/ItemTable.h"
#include "sim/Persona.h"

namespace sim {

namespace {

const char* const kChangshaItems = R"(
1111  00                    # run status: 0 normal
B210  30 14 28 03 ro        # last programming 03-28 14:30
B212  03 00 ro              # programmed 0003 times
B215  50 34 12 00           # remaining credit 00123450
B216  00 56 34 00 ro        # total charge 00345600
B240  02 00 ro              # cover opened 0002 times
B241  45 09 12 03 ro        # last cover opening 03-12 09:45
B260  07 00 ro              # power down 0007 times
B261  10 22 30 03 ro        # last power down 03-30 22:10
B270  04 00 ro              # clock set 0004 times
B271  00 08 01 03 ro        # last clock setting 03-01 08:00
B311  01 00 ro              # phase failures A, B, C
B312  00 00 ro
B313  02 00 ro
B321  30 00 00 ro           # phase failure time A, B, C
B322  00 00 00 ro
B323  15 01 00 ro
B331  10 08 05 03 ro        # phase failure start A, B, C
B332  00 00 00 00 ro
B333  20 14 18 03 ro
B341  40 08 05 03 ro        # phase failure end A, B, C
B342  00 00 00 00 ro
B343  35 15 18 03 ro
B371  03 00 ro              # reverse energy events A, B, C
B372  00 00 ro
B373  01 00 ro
B375  30 12 00 ro           # reverse energy time A, B, C
B376  00 00 00 ro
B377  45 00 00 ro
B634  00 50                 # power limit 5000
C020  41 ro                 # error word: internal card, credit below zero
C023  13 4A B9 E0 27 5C 00  # metering mode word 1
C030  00 02 00              # pulse constant 000200
C032  34 12 00 00 00 00     # meter number 000000001234
C033  78 56 34 12 00 00     # user number
C034  01 00 73 04 00 00     # area code
C113  05                    # display cycle time
C114  10                    # display items
C115  02                    # energy decimals shown
C117  00 01 00              # settlement time: day 01 00:00
C216  30                    # relay reclosing delay
C219  00 50 00 00           # credit alarm limit 2
C21A  00 60 05 00 00 80 04 00 00 50 03 00 00 20 02 00 00 00 00 00 00 00 00 00  # six prices
C21C  00 12 00 00           # battery time 00001200
C310  04                    # yearly time zones
C311  02                    # day tables
C312  04                    # periods per day
C313  04                    # tariffs
C316  01                    # over-power alarms allowed
C317  00                    # over-power alarms
C318  00 00 01 00           # credit alarm limit 1
E701  00 11 22 00 ro        # forward energy A, B, C
E702  00 33 22 00 ro
E703  00 55 22 00 ro
E707  10 00 00 00 ro        # reverse energy A, B, C
E708  00 00 00 00 ro
E709  20 00 00 00 ro
)";

constexpr std::uint8_t kRead = 0x01;
constexpr std::uint8_t kWrite = 0x04;
constexpr std::uint8_t kBroadcastTime = 0x08;
constexpr std::uint8_t kWriteAddress = 0x0A;
constexpr std::uint8_t kChangeRate = 0x0C;
constexpr std::uint8_t kReadAddress = 0x0D;
constexpr std::uint8_t kChangePassword = 0x0F;
constexpr std::uint8_t kRefused = 0xFF - 0x33;  // FF on the line

// This family's rate codes without the permanent bit; 0 for none.
int RateOfCode(std::uint8_t code) {
    switch (code & 0xFE) {
        case 0x02:
            return 300;
        case 0x04:
            return 600;
        case 0x00:
            return 1200;
        case 0x10:
            return 2400;
        case 0x20:
            return 4800;
        case 0x40:
            return 9600;
        default:
            return 0;
    }
}

// What the meter keeps between requests beyond its items.
struct LineState {
    int rate = 0;  // rate fixed by an accepted change; 0: answers at any rate
};

bool Deaf(const MeterSim& meter, const LineState& state) {
    const int host = meter.hostBaud();
    return state.rate != 0 && host != 0 && host != state.rate;
}

std::optional<Reply> RateChange(MeterSim& meter, LineState& state, const Request& request) {
    if (request.broadcast || request.data.size() != 1) return std::nullopt;
    const std::uint8_t code = request.data[0];
    const int rate = RateOfCode(code);
    if (rate == 0 || rate < 1200) return Reply{0x8C, {kRefused}};
    // The standard handler keeps the meter's rate; it knows the codes without the flag.
    Request plain = request;
    plain.data = {static_cast<std::uint8_t>(code & 0xFE)};
    meter.standardReply(plain);
    state.rate = rate;
    return Reply{0x8C, {code}};
}

std::optional<Reply> ReadAddress(MeterSim& meter, const Request& request) {
    if (!request.data.empty()) return std::nullopt;
    const QString text = meter.address();
    Bytes address;
    for (int i = 5; i >= 0; --i)
        address.push_back(static_cast<std::uint8_t>(text.mid(i * 2, 2).toUInt(nullptr, 16)));
    return Reply{0x8D, address};
}

// A record of the reverse-energy and cover-opening events: month, day, hour and
// minute in that order, then the energy at that moment, lowest byte first.
Bytes EventRecord(int kind, int age) {
    const int month = 12 - age;
    const int day = 1 + kind * 3;
    const int hour = (8 + age) % 24;
    const int minute = (kind * 7 + age * 5) % 60;
    const auto bcd = [](int n) { return static_cast<std::uint8_t>((n / 10) << 4 | (n % 10)); };
    return {bcd(month),    bcd(day),      bcd(hour), bcd(minute),
            bcd(47 - age), bcd(9 + kind), bcd(2),    0x00};
}

void installGenerated(MeterSim& meter) {
    // Display code table: entry k holds the code of the k-th item shown.
    for (int k = 0; k < 10; ++k)
        meter.setItem(static_cast<std::uint16_t>(0xC610 + k),
                      {static_cast<std::uint8_t>(0x10 + k), 0x90, 0x00});
    // Time zones C321-C32C (MMDDNN) and the ten periods of eight day tables (hhmmNN).
    const auto bcd = [](int n) { return static_cast<std::uint8_t>((n / 10) << 4 | (n % 10)); };
    for (int z = 1; z <= 12; ++z)
        meter.setItem(static_cast<std::uint16_t>(0xC320 + z),
                      {static_cast<std::uint8_t>(z % 4 + 1), 0x01, bcd(z)});
    for (int table = 3; table <= 0xA; ++table)
        for (int k = 1; k <= 10; ++k) {
            meter.setItem(static_cast<std::uint16_t>(0xC300 + table * 0x10 + k),
                          {static_cast<std::uint8_t>(k % 4 + 1), 0x00, bcd(k * 2)});
        }
    // Energy: this month 9030-9034 and last month 9410-9414 beside the built-in
    // 9010-9014; twelve past months as blocks E31F-E3CF (total and four tariffs).
    meter.addGeneratedItems(identifierRun(0x9030, 0x9034), {4});
    meter.addGeneratedItems(identifierRun(0x9410, 0x9414), {4});
    for (int month = 1; month <= 12; ++month)
        meter.addGeneratedItems({static_cast<std::uint16_t>(0xE31F + 0x10 * (month - 1))},
                                {4, 4, 4, 4, 4});
    // Events E2A0-E2F9 (six kinds) and E300-E309 (cover openings).
    for (int kind = 0; kind < 7; ++kind)
        for (int age = 0; age < 10; ++age)
            meter.setItem(static_cast<std::uint16_t>(0xE2A0 + 16 * kind + age),
                          EventRecord(kind, age), false);
}

void install(MeterSim& meter) {
    QString error;
    const bool loaded = meter.addItems(QString::fromUtf8(kChangshaItems), &error);
    assert(loaded && "the Changsha item table must parse");
    (void)loaded;
    installGenerated(meter);

    meter.setPasswordScheme(PasswordScheme::EightDigits);
    meter.setPassword(0, QStringLiteral("00000000"));
    meter.setAddress(QStringLiteral("000000001234"));
    meter.setAnswerBroadcastWriteAddress(true);
    meter.setWriteHook(0x1111, [](MeterSim& m, const Bytes& value) -> std::uint8_t {
        if (value.size() != 1 || value[0] > 2) return kStatusIllegalData;
        m.setItem(0x1111, value);
        return 0;
    });

    auto state = std::make_shared<LineState>();
    // Every command goes through the rate check: a meter at another rate hears noise.
    for (const std::uint8_t control :
         {kRead, kWrite, kBroadcastTime, kWriteAddress, kChangeRate, kReadAddress, kChangePassword})
        meter.setCommandHandler(
            control, [state, control](MeterSim& m, const Request& request) -> std::optional<Reply> {
                if (Deaf(m, *state)) return std::nullopt;
                if (control == kChangeRate) return RateChange(m, *state, request);
                if (control == kReadAddress) return ReadAddress(m, request);
                return m.standardReply(request);
            });
}

}  // namespace

Persona persona_changsha() {
    return {QStringLiteral("changsha"),
            QStringLiteral("Changsha three-phase prepayment meter (address read 0x0D, 8-digit "
                           "passwords, rate codes with a permanent bit)"),
            install};
}

}  // namespace sim
