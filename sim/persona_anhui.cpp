// The Anhui three-phase meter: the built-in items plus settings and thresholds,
// cover-opening and programming records, mode words, the energy and demand
// registers of the current and eleven past months, event records, voltage
// statistics, and the three clear commands written as data items. Passwords: level byte and three
// bytes, lowest pair first.
#include <QDateTime>
#include <QtGlobal>
#include <cassert>
#include <functional>
#include <iterator>
#include <string_view>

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
C310  12                    # year time zones
C311  08                    # day tables
C312  10                    # periods a day
C313  04                    # tariffs
C314  30                    # public holidays
C41E  01                    # day table of rest days
D415  20 00 00 10 03 04     # day-table switch and flags 040310000020
D416  01 ro                 # day table in use
)";

// Ten periods of a day table, hhmmNN each (start and tariff), lowest byte first.
constexpr std::uint8_t kPeriods[10][3] = {
    {0x03, 0x00, 0x08},
    {0x02, 0x00, 0x09},
    {0x03, 0x00, 0x12},
    {0x02, 0x00, 0x17},
    {0x03, 0x00, 0x22},
    {0x04, 0x00, 0x23},
    {},
    {},
    {},
    {},
};
// The display maps: automatic (12 items) and key-stepped (those plus items 93 to 120).
constexpr std::uint8_t kAutoMap[22] = {0x03, 0, 0, 0, 0x40, 0xEF, 0x01, 0, 0, 0, 0,
                                       0,    0, 0, 0, 0x80, 0,    0,    0, 0, 0, 0};
constexpr std::uint8_t kKeyMap[22] = {0x03, 0,    0,    0,    0x40, 0xEF, 0x01, 0, 0, 0, 0,
                                      0xE0, 0xFF, 0xFF, 0xFF, 0x81, 0,    0,    0, 0, 0, 0};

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
    // consecutive codes from D79F, skipping the xFxF codes. They are listed one by
    // one: D88F (上6月 反向有功) is not the block of the phase-loss items D88A-D88D.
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

// Maximum demand (three bytes) and its times (four bytes), forward and reverse,
// active (A0/B0) and reactive (A1/B1), this month and the two before (+4 a month);
// the blocks A01F ... join the five registers. Months 3 to 11: the four active
// blocks a month (demand, time, reverse demand, reverse time) from D4CF.
void installDemand(MeterSim& meter) {
    const std::vector<int> kDemand = {3};
    const std::vector<int> kTime = {4};
    for (int month = 0; month < 3; ++month)
        for (const int di1 : {0xA0, 0xA1, 0xB0, 0xB1})
            for (const int di0 : {0x10, 0x20}) {
                const auto first = static_cast<std::uint16_t>((di1 + 4 * month) << 8 | di0);
                meter.addGeneratedItems(identifierRun(first, first + 4),
                                        di1 >= 0xB0 ? kTime : kDemand);
            }
    const std::vector<std::uint16_t> past = blockCodes(0xD4CF, 36);
    for (std::size_t i = 0; i < past.size(); ++i)
        meter.addGeneratedItems({past[i]},
                                i % 2 == 0 ? std::vector<int>(5, 3) : std::vector<int>(5, 4));
}

// Event records, voltage statistics and the instantaneous values the built-in table lacks.
void installRecords(MeterSim& meter) {
    const std::vector<int> kDuration = {3};
    const std::vector<int> kCount = {2};
    const std::vector<int> kStamp = {4};
    // Phase loss: counts B310-B313, durations B320-B323, start and end times
    // B330-B333 and B340-B343; loss of all phases D88A-D88D.
    meter.addGeneratedItems(identifierRun(0xB310, 0xB313), kCount);
    meter.addGeneratedItems(identifierRun(0xB320, 0xB323), kDuration);
    meter.addGeneratedItems(identifierRun(0xB330, 0xB333), kStamp);
    meter.addGeneratedItems(identifierRun(0xB340, 0xB343), kStamp);
    meter.addGeneratedItems({0xD88A}, kDuration);
    meter.addGeneratedItems({0xD88B}, kCount);
    meter.addGeneratedItems({0xD88C, 0xD88D}, kStamp);
    // Current loss: durations D417-D41A, counts D41B-D41E, start times D420-D423.
    meter.addGeneratedItems(identifierRun(0xD417, 0xD41A), kDuration);
    meter.addGeneratedItems(identifierRun(0xD41B, 0xD41E), kCount);
    meter.addGeneratedItems(identifierRun(0xD420, 0xD423), kStamp);

    // Records of a time and twenty energy values: the five energy clears
    // D41F-D45F and the tariff-table switch D40F. These codes are records of
    // their own, not the blocks of the singles that share their first digits
    // (D410-D41E, D420-D423, D403-D40E), so they are listed explicitly.
    std::vector<int> record(21, 4);
    record[0] = 6;
    meter.addGeneratedItems(identifierRun(0xD41F, 0xD45F, 0x10), record);
    meter.addGeneratedItems({0xD40F}, record);
    // Demand clears: last time B211, count B213, the last five (time, demand,
    // time of the demand) D46F, and the twenty demands at each of them D47F-D4BF.
    meter.addGeneratedItems({0xB211}, kStamp);
    meter.addGeneratedItems({0xB213}, kCount);
    std::vector<int> five;
    for (int i = 0; i < 5; ++i) five.insert(five.end(), {4, 3, 4});
    meter.addGeneratedItems({0xD46F}, five);
    meter.addGeneratedItems(identifierRun(0xD47F, 0xD4BF, 0x10), std::vector<int>(20, 3));

    // Supply, under- and over-voltage times of this month and the two before; the
    // load-curve read command.
    meter.addGeneratedItems({0xDA3F, 0xDA4F, 0xDA5F}, {3, 3, 3});
    meter.addGeneratedItems({0xDA6F}, kCount);
    // Reactive power and power factors per phase.
    meter.addGeneratedItems(identifierRun(0xB641, 0xB643), kCount);
    meter.addGeneratedItems(identifierRun(0xB651, 0xB653), kCount);
}

// A block written whole is kept in its singles (first single = block code - 0x0E),
// each `cell` bytes long, so reads of the block and of a single agree.
void installBlock(MeterSim& meter, std::uint16_t blockCode, int singles, int cell,
                  const std::function<Bytes(int)>& initial) {
    const auto first = static_cast<std::uint16_t>((blockCode & 0xFFF0) + 1);
    for (int n = 0; n < singles; ++n)
        meter.setItem(static_cast<std::uint16_t>(first + n), initial(n), true);
    meter.setWriteHook(blockCode, [first, singles, cell](MeterSim& m, const Bytes& value) {
        if (value.size() != static_cast<std::size_t>(singles * cell)) return kStatusIllegalData;
        for (int n = 0; n < singles; ++n) {
            const auto at = value.begin() + n * cell;
            m.setItem(static_cast<std::uint16_t>(first + n), Bytes(at, at + cell), true);
        }
        return std::uint8_t{0};
    });
}

// The bytes of a text stored last character first, filled with NUL up to `size`.
void putReversed(Bytes& record, std::size_t at, std::string_view text, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        record[at + i] = i < text.size() ? static_cast<std::uint8_t>(text[text.size() - 1 - i]) : 0;
}

// Time zones, day tables, holidays, display maps and the nameplate record.
void installTariffsAndNameplate(MeterSim& meter) {
    const Bytes none(3, 0x00);
    installBlock(meter, 0xC32F, 12, 3, [&none](int n) {
        return n == 0 ? Bytes{0x00, 0x01, 0x01} : none;
    });
    for (int table = 0; table < 8; ++table)
        installBlock(meter, static_cast<std::uint16_t>(0xC33F + table * 0x10), 10, 3,
                     [](int n) { return Bytes(kPeriods[n], kPeriods[n] + 3); });
    for (int block = 0; block < 3; ++block)
        installBlock(meter, static_cast<std::uint16_t>(0xC42F + block * 0x10), 10, 3,
                     [&none](int) { return none; });

    meter.setItem(0xD400, Bytes(std::begin(kAutoMap), std::end(kAutoMap)), true);
    meter.setItem(0xD401, Bytes(std::begin(kKeyMap), std::end(kKeyMap)), true);

    // Nameplate: maker, date 2004-03-04, model, serial 12345678, 15 A, 60 A, 220 V,
    // classes 1.0 and 2.0, 3P4W, manufacture code A1, type YWGDFL.
    Bytes record(60, 0x00);
    putReversed(record, 0, "KZMORVEL", 16);
    const std::uint8_t digits[] = {0x04, 0x03, 0x04, 0x20};
    std::copy(std::begin(digits), std::end(digits), record.begin() + 16);
    putReversed(record, 20, "000QMX7410", 10);
    const std::uint8_t numbers[] = {0x78, 0x56, 0x34, 0x12, 0x15, 0x00, 0x60, 0x00, 0x20, 0x02};
    std::copy(std::begin(numbers), std::end(numbers), record.begin() + 30);
    putReversed(record, 40, "01.0", 4);
    putReversed(record, 44, "02.0", 4);
    putReversed(record, 48, "3P4W", 4);
    putReversed(record, 52, "A1", 2);
    putReversed(record, 54, "YWGDFL", 6);
    meter.setItem(0xD406, record, false);
    // The screen writes bytes 16 to 51 (date to wiring); a whole record is taken too.
    meter.setWriteHook(0xD406, [](MeterSim& m, const Bytes& value) -> std::uint8_t {
        Bytes stored = m.item(0xD406).value_or(Bytes(60, 0x00));
        if (value.size() == 36)
            std::copy(value.begin(), value.end(), stored.begin() + 16);
        else if (value.size() == 60)
            stored = value;
        else
            return kStatusIllegalData;
        m.setItem(0xD406, stored, false);
        return 0;
    });
}

// The meter clock set off from the PC's by METERSIM_CLOCK_OFFSET seconds (a
// positive number puts it ahead), so a clock comparison has something to find.
void offsetClock(MeterSim& meter) {
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("METERSIM_CLOCK_OFFSET", &ok);
    if (!ok || seconds == 0) return;
    const QDateTime shifted = meter.meterTime().addSecs(seconds);
    meter.setMeterTime(shifted.date(), shifted.time());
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
    installDemand(meter);
    installRecords(meter);
    installTariffsAndNameplate(meter);
    offsetClock(meter);
}

}  // namespace

Persona persona_anhui() {
    return {QStringLiteral("anhui"),
            QStringLiteral("Anhui three-phase meter (the Quarvel screens' default)"), install};
}

}  // namespace sim
