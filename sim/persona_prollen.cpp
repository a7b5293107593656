// The meter as Prollen finds it with its default settings: it answers at twelve
// digits 9 (Prollen's default DEVICE, whose requests it answers like its own),
// replies to the broadcast address write, and checks passwords "507319" of
// classes 0, 1 and 2 sent highest digit pair first. It holds every item of
// Prollen's data screens: energy, demand and demand-time registers, the variable
// table, the event records, the Xining load items and load-record blocks.
#include "sim/ItemTable.h"
#include "sim/Persona.h"
#include "sim/prollen_meter.h"

namespace sim {

namespace {

// A time MMDDhhmm that differs per identifier, always before October so its
// month has a leading zero; on the wire minute first (mm hh DD MM).
Bytes TimeOf(std::uint16_t di) {
    const std::uint64_t month = di % 9 + 1, day = di % 28 + 1, hour = di % 24, minute = di * 7 % 60;
    return BcdBytes(((month * 100 + day) * 100 + hour) * 100 + minute, 4);
}

void Append(Bytes& to, const Bytes& bytes) {
    for (const std::uint8_t b : bytes) to.push_back(b);
}

void AddTimes(MeterSim& meter, const std::vector<std::uint16_t>& identifiers) {
    for (const std::uint16_t di : identifiers)
        if (!meter.item(di)) meter.setItem(di, TimeOf(di), false);
}

// Energy (90..), demand (A0..) and demand-time (B0..) registers of this month and
// the two before, active forward and reverse, reactive forward, reverse and the
// four quadrants; the total and tariffs 1 to 14 each.
void InstallRegisters(MeterSim& meter) {
    for (const int base : {0x90, 0xA0, 0xB0}) {
        for (int month = 0; month < 3; ++month) {
            for (int type = 0; type < 2; ++type) {
                const int di1 = base + month * 4 + type;
                const int directions = type == 0 ? 2 : 6;
                for (int d = 1; d <= directions; ++d) {
                    const auto first = static_cast<std::uint16_t>(di1 << 8 | d << 4);
                    const auto ids = identifierRun(first, static_cast<std::uint16_t>(first + 14));
                    if (base == 0xB0)
                        AddTimes(meter, ids);
                    else
                        meter.addGeneratedItems(ids, {base == 0x90 ? 4 : 3});
                }
            }
        }
    }
}

// The variable table: instantaneous values that look like a running meter, the
// counters and times by rule.
const char* const kVariableItems = R"(
B611  20 02 ro  # voltages 220, 221, 219 V
B612  21 02 ro
B613  19 02 ro
B621  05 01 ro  # currents 1.05, 2.10, 0.98 A
B622  10 02 ro
B623  98 00 ro
B631  50 12 00 ro  # active power 0.1250 ... kW
B632  00 25 00 ro
B633  75 08 00 ro
B630  25 46 00 ro
B641  12 00 ro  # reactive power 0.12 ...
B642  23 00 ro
B643  05 00 ro
B640  40 00 ro
B650  85 09 ro  # power factors 0.985 ...
B651  90 09 ro
B652  80 09 ro
B653  00 10 ro
B661  00 50 ro  # frequency 50.00 Hz
B662  01 50 ro
B663  99 49 ro
B634  00 04 ro  # power limits 4.00, 3.50
B635  50 03 ro
)";

void InstallVariableTable(MeterSim& meter) {
    QString error;
    meter.addItems(QString::fromLatin1(kVariableItems), &error);
    meter.addGeneratedItems(identifierRun(0xB310, 0xB313), {2});
    meter.addGeneratedItems(identifierRun(0xB320, 0xB32B), {3});
    AddTimes(meter, identifierRun(0xB330, 0xB333));
    AddTimes(meter, identifierRun(0xB340, 0xB343));
    AddTimes(meter, {0xB210, 0xB211});
    meter.addGeneratedItems({0xB212, 0xB213}, {2});
    meter.addGeneratedItems({0xB214}, {3});
}

// Event records E000-E269: 39 kinds, ten occurrences each; the time of the
// occurrence, then a value that names kind and occurrence.
void InstallEvents(MeterSim& meter) {
    for (int kind = 0; kind < 39; ++kind) {
        for (int n = 1; n <= 10; ++n) {
            const auto di = static_cast<std::uint16_t>((0xE0 + kind / 16) << 8 |
                                                       ((kind % 16) << 4 | (n - 1)));
            Bytes data = TimeOf(di);
            const Bytes value = BcdBytes(static_cast<std::uint64_t>(kind) * 1000 + n * 10 + 1, 4);
            Append(data, value);
            meter.setItem(di, data, false);
        }
    }
}

// The Xining meter's statistics and hourly values.
void InstallXining(MeterSim& meter) {
    meter.addGeneratedItems({0xD910}, {2});
    meter.addGeneratedItems(identifierRun(0xD911, 0xD918), {3});
    meter.removeItem(0xD913);
    meter.addGeneratedItems({0xD913}, {2, 2, 2});
    meter.addGeneratedItems({0xD920, 0xD921}, std::vector<int>(9, 3));
    // Extremes: values of 2 bytes, times of 4; the neutral current has two of each.
    meter.addGeneratedItems({0xD930, 0xD934, 0xD938, 0xD93A}, std::vector<int>(6, 2));
    meter.addGeneratedItems({0xD931, 0xD935, 0xD939, 0xD93B}, std::vector<int>(6, 4));
    meter.addGeneratedItems({0xD936, 0xD93C}, {2, 2});
    meter.addGeneratedItems({0xD937, 0xD93D}, {4, 4});
    meter.addGeneratedItems({0xD932, 0xD933}, {3, 4, 3, 4});
    meter.addGeneratedItems(identifierRun(0xD922, 0xD927), std::vector<int>(72, 2));
    std::vector<int> neutral(24, 2);
    neutral.insert(neutral.end(), 24, 3);
    neutral.insert(neutral.end(), 24, 2);
    meter.addGeneratedItems(identifierRun(0xD928, 0xD92A), neutral);
}

}  // namespace

Bytes BcdBytes(std::uint64_t n, int bytes) {
    Bytes out;
    for (int i = 0; i < bytes; ++i) {
        const auto pair = static_cast<std::uint8_t>(n % 100);
        out.push_back(static_cast<std::uint8_t>((pair / 10) << 4 | pair % 10));
        n /= 100;
    }
    return out;
}

Bytes ProllenLoadRecord(int index, LoadRecordShape shape) {
    const std::uint64_t s = static_cast<std::uint64_t>(index);
    const std::uint64_t minutes = 12 * 60 + s * 15;
    const Bytes time{0x03, 0x18, BcdBytes(minutes / 60, 1)[0], BcdBytes(minutes % 60, 1)[0]};
    std::vector<Bytes> blocks(6);
    for (int p = 0; p < 3; ++p) {
        const Bytes v = BcdBytes(22015 + p * 10 + s, 3);
        Append(blocks[0], v);
    }
    for (int p = 0; p < 3; ++p) {
        const Bytes v = BcdBytes(5123 + p * 100 + s, 3);
        Append(blocks[0], v);
    }
    const Bytes frequency = BcdBytes(5001 - s, 2);
    Append(blocks[0], frequency);
    blocks[1] = {0x00, 0x05};
    for (int p = 0; p < 4; ++p) {
        const Bytes v = BcdBytes(12345 + p * 1111 + s, 3);
        Append(blocks[1], v);
    }
    for (int p = 0; p < 4; ++p) {
        const Bytes v = BcdBytes(45678 + p * 111 + s, 3);
        Append(blocks[1], v);
    }
    for (int p = 0; p < 4; ++p) {
        const Bytes v = BcdBytes(985 - p * 5, 2);
        Append(blocks[2], v);
    }
    for (int b = 3; b <= 4; ++b)
        for (int p = 0; p < 4; ++p) {
            const Bytes v = BcdBytes(1234567 + b * 1000000 + p * 10101 + s, 4);
            Append(blocks[b], v);
        }
    for (int p = 0; p < 2; ++p) {
        const Bytes v = BcdBytes(12345 + p * 20000 + s, 3);
        Append(blocks[5], v);
    }
    if (shape == LoadRecordShape::EmptyFirstBlock) blocks[0].clear();

    constexpr std::uint8_t kSeparator = 0xAA;
    Bytes record{0xA0, 0x00, 0x00};
    Append(record, time);
    for (int b = 0; b < 6; ++b) {
        Append(record, blocks[b]);
        const bool last = b == 5;
        if (shape == LoadRecordShape::NoSeparator) continue;
        if (last && shape == LoadRecordShape::MissingSixthSeparator) continue;
        record.push_back(kSeparator);
    }
    if (shape == LoadRecordShape::ExtraSeparators)
        record.insert(record.end(), {0x11, kSeparator, 0x22, kSeparator});
    record[2] = static_cast<std::uint8_t>(record.size());
    return record;
}

namespace {

// The records the meter keeps, 15 minutes apart from 03-18 12:00: five good
// ones, then one of each broken shape.
const LoadRecordShape kShapes[] = {
    LoadRecordShape::Whole,           LoadRecordShape::Whole,
    LoadRecordShape::Whole,           LoadRecordShape::Whole,
    LoadRecordShape::Whole,           LoadRecordShape::MissingSixthSeparator,
    LoadRecordShape::ExtraSeparators, LoadRecordShape::EmptyFirstBlock,
    LoadRecordShape::NoSeparator,
};
constexpr int kNewestWhole = 4;

void InstallLoadRecords(MeterSim& meter) {
    const auto block = [](int index) {
        return [index](const MeterSim&, const Bytes& args) -> std::optional<Bytes> {
            Bytes out{args.empty() ? std::uint8_t{0x01} : args[0]};
            const Bytes record = ProllenLoadRecord(index, kShapes[index]);
            Append(out, record);
            return out;
        };
    };
    meter.setReadHook(0xD111, block(kNewestWhole));
    meter.setReadHook(0xD113, block(kNewestWhole - 1));
    meter.setReadHook(0xD112, block(0));
    // A given time (mm hh DD MM after the class byte) finds the record stamped with it.
    meter.setReadHook(0xD110, [](const MeterSim&, const Bytes& args) -> std::optional<Bytes> {
        Bytes out{args.empty() ? std::uint8_t{0x01} : args[0]};
        for (int i = 0; i < static_cast<int>(std::size(kShapes)); ++i) {
            const Bytes record = ProllenLoadRecord(i, kShapes[i]);
            if (args.size() >= 5 && args[1] == record[6] && args[2] == record[5] &&
                args[3] == record[4] && args[4] == record[3]) {
                Append(out, record);
                return out;
            }
        }
        out.insert(out.end(), {0xE0, 0x00, 0x00});
        return out;
    });
}

void install(MeterSim& meter) {
    meter.setAddress(QStringLiteral("999999999999"));
    meter.setPasswordHighPairFirst(true);
    for (int level = 0; level < 3; ++level) meter.setPassword(level, QStringLiteral("507319"));
    meter.setAnswerBroadcastAddress(true);
    meter.setAnswerBroadcastWriteAddress(true);
    InstallRegisters(meter);
    InstallVariableTable(meter);
    InstallEvents(meter);
    InstallXining(meter);
    InstallLoadRecords(meter);
    InstallProllenTransformerItems(meter);
    InstallProllenParameterItems(meter);
}

}  // namespace

Persona persona_prollen() {
    return {QStringLiteral("prollen"),
            QStringLiteral("the multi-function meter of Prollen (passwords highest pair first)"),
            install};
}

}  // namespace sim
