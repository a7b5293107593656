// The Anhui three-phase meter: the built-in items plus settings and thresholds,
// cover-opening and programming records, mode words, the energy registers of the
// current and eleven past months, and the three clear commands written as data
// items. Passwords: level byte and three bytes, lowest pair first.
#include <cassert>

#include "sim/ItemTable.h"
#include "sim/Persona.h"

namespace sim {

namespace {

// Items the built-in table lacks, in the built-in table's format.
const char* const kAnhuiItems = R"(
B210  30 14 28 03 ro        # last programming time: 03-28 14:30
B634  00 04                 # forward active power limit 0400
B635  00 04                 # reverse active power limit 0400
C023  13 4A B9 E0 27 5C 00  # mode word 1
C024  01 00 00 00 00 00 00  # mode word 2
C114  12                    # low-power display items
C211  80 00 ro              # output pulse width 0080 ms
C511  15 00                 # load record interval 0015 min
C517  00 01                 # CT 0100
C518  01 00                 # PT 0001
D403  04                    # meter management state
D404  45 23 01 15 01 26     # checker 012345, checked 26-01-15
D407  00 00 00 00 00 ro     # battery alarm time: none
D408  05 00 50 01           # current-failure ratio and threshold: 05 015000
D409  00 24                 # voltage upper limit 2400
D40A  00 20                 # voltage lower limit 2000
D40B  30 14 12 03 05 09 02 03 ro  # last cover 03-12 14:30, last terminal cover 03-02 09:05
D40C  10 08 20 01 45 16 11 01 ro  # the openings before: 01-20 08:10, 01-11 16:45
D40D  03 00 01 00 ro        # cover opened 0003 times, terminal cover 0001
D40E  20 01 00 45 00 00 ro  # cover open 000120 min, terminal cover 000045 min
D413  30 14 28 03 00 10 15 03 20 09 02 03 45 16 20 02 00 08 05 01 ro  # five programming dates
D414  12 00 00 ro           # reverse active running time 000012 h
)";

constexpr std::uint8_t kWrite = 0x04;
constexpr std::uint16_t kEnergyClear = 0xD410;
constexpr std::uint16_t kDemandClear = 0xD411;
constexpr std::uint16_t kOtherClear = 0xD412;

// Records that 其它清零 clears: cover openings and their times, battery alarm.
constexpr std::uint16_t kOtherRecords[] = {0xD407, 0xD40B, 0xD40C, 0xD40D, 0xD40E};

// A clear written as a data item: the level and password go through the meter's
// own clear command (energy 0x09, demand 0x10), and its answer becomes a write answer.
std::optional<Reply> ClearByCommand(MeterSim& meter, const Request& request, std::uint8_t command) {
    Request clear = request;
    clear.control = command;
    clear.data.assign(request.data.begin() + 2, request.data.begin() + 6);
    const std::optional<Reply> reply = meter.standardReply(clear);
    if (!reply) return std::nullopt;
    if (reply->control == 0xC4) return reply;
    return Reply{0x84, {}};
}

std::optional<Reply> AnhuiWrite(MeterSim& meter, const Request& request) {
    if (request.data.size() >= 6 && !(request.broadcast && !meter.answerBroadcastAddress())) {
        const auto di = static_cast<std::uint16_t>(request.data[0] | request.data[1] << 8);
        if (di == kEnergyClear || di == kDemandClear) {
            if (request.data.size() != 6) return Reply{0xC4, {kStatusIllegalData}};
            return ClearByCommand(meter, request, di == kEnergyClear ? 0x09 : 0x10);
        }
    }
    return meter.standardReply(request);
}

// Energy registers, one number per cell (generatedValue); the built-in items keep their values.
void installEnergyRegisters(MeterSim& meter) {
    const std::vector<int> kRegister = {4};
    const std::vector<int> kRegisterBlock = {4, 4, 4, 4, 4};  // total and four tariffs
    const std::vector<int> kReverseData = {3, 4, 4};          // reverse time, start, end
    // Active energy, total / forward / reverse, this month and the two before:
    // D730-D734, 9010-9014, 9020-9024, then D75x, 941x, 942x and D77x, 981x, 982x.
    // Their blocks (D73F, 901F ...) join the five registers.
    for (int month = 0; month < 3; ++month) {
        const auto total = static_cast<std::uint16_t>(0xD730 + month * 0x20);
        meter.addGeneratedItems(identifierRun(total, total + 4), kRegister);
        for (const int first : {0x9010, 0x9020}) {
            const auto di = static_cast<std::uint16_t>(first + month * 0x400);
            meter.addGeneratedItems(identifierRun(di, di + 4), kRegister);
        }
    }
    // Reverse data blocks of this month and the two before: no single items behind them.
    meter.addGeneratedItems({0xD74F, 0xD76F, 0xD78F}, kReverseData);
    // Months 3 to 11: four blocks each (total, forward, reverse, reverse data) on
    // consecutive codes from D79F, skipping the xFxF codes.
    const std::vector<std::uint16_t> past = blockCodes(0xD79F, 36);
    for (std::size_t i = 0; i < past.size(); ++i)
        meter.addGeneratedItems({past[i]}, i % 4 == 3 ? kReverseData : kRegisterBlock);
    // Reactive energy, this month and the two before: total DAm0-DAm4, and the
    // forward, reverse and four quadrant registers 9(1+4m)G0-9(1+4m)G4, G = 1..6.
    for (int month = 0; month < 3; ++month) {
        const auto total = static_cast<std::uint16_t>(0xDA00 + month * 0x10);
        meter.addGeneratedItems(identifierRun(total, total + 4), kRegister);
        for (int group = 1; group <= 6; ++group) {
            const auto di = static_cast<std::uint16_t>(0x9100 + month * 0x400 + group * 0x10);
            meter.addGeneratedItems(identifierRun(di, di + 4), kRegister);
        }
    }
}

void install(MeterSim& meter) {
    QString error;
    const bool loaded = meter.addItems(QString::fromUtf8(kAnhuiItems), &error);
    assert(loaded && "the Anhui item table must parse");
    (void)loaded;

    meter.setCommandHandler(kWrite, AnhuiWrite);
    meter.setWriteHook(kOtherClear, [](MeterSim& m, const Bytes& value) -> std::uint8_t {
        if (!value.empty()) return kStatusIllegalData;
        for (const std::uint16_t di : kOtherRecords) {
            const std::optional<Bytes> record = m.item(di);
            if (record) m.setItem(di, Bytes(record->size(), 0x00), false);
        }
        return 0;
    });
    installEnergyRegisters(meter);
}

}  // namespace

Persona persona_anhui() {
    return {QStringLiteral("anhui"),
            QStringLiteral("Anhui three-phase meter (the Quarvel screens' default)"), install};
}

}  // namespace sim
