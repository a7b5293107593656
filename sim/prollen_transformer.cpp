// The distribution-transformer items of the "prollen" persona: the daily extremes
// records of the last forty days, monthly load rates, voltage qualification and
// phase energies, and the instantaneous deviation, overvoltage, temperature and
// unbalance values. Plain values, least significant byte first.
#include "sim/MeterSim.h"
#include "sim/prollen_meter.h"

namespace sim {

namespace {

// The fourteen quantities of one extreme: voltage A, B, C (V), current A, B, C,
// total current (A, hundredths), active power A, B, C, reactive power A, B, C
// (hundredths) and temperature (degrees).
constexpr int kQuantities = 14;
constexpr int kMaxima[kQuantities] = {236, 238, 235, 1520, 1480, 1610, 4610,
                                      320, 310, 335, 120,  115,  128,  48};
constexpr int kMinima[kQuantities] = {212, 214, 211, 210, 195, 230, 635,
                                      42,  38,  47,  15,  12,  18,  21};

bool IsWhole(int quantity) {
    return quantity < 3 || quantity == kQuantities - 1;
}

// Day d's record (0 today, 1 yesterday, ...): the maxima, their times, the
// minima, their times, two bytes each. Values move with the day; a time hhmm
// carries the day in its minutes, so each day's record is its own.
Bytes DayRecord(int day) {
    Bytes record;
    for (int i = 0; i < 4 * kQuantities; ++i) {
        const int q = i % kQuantities;
        const bool maximum = i < 2 * kQuantities;
        const bool time = (i / kQuantities) % 2 == 1;
        int value = 0;
        if (time) {
            const int hour = maximum ? 10 + q % 12 : 1 + q % 8;
            value = hour * 100 + (day + 3 * q) % 60;
        } else {
            value = (maximum ? kMaxima[q] : kMinima[q]) + (IsWhole(q) ? day % 5 : day);
        }
        const Bytes bytes = BcdBytes(static_cast<std::uint64_t>(value), 2);
        record.insert(record.end(), bytes.begin(), bytes.end());
    }
    return record;
}

void Set(MeterSim& meter, int di, std::uint64_t value, int bytes) {
    meter.setItem(static_cast<std::uint16_t>(di), BcdBytes(value, bytes), false);
}

}  // namespace

void InstallProllenTransformerItems(MeterSim& meter) {
    for (int day = 0; day < 40; ++day)
        meter.setItem(static_cast<std::uint16_t>(0xE600 + day), DayRecord(day), false);
    for (int month = 0; month < 4; ++month) {
        const int m = month * 0x10;
        // Current load rates (%) of phases A, B, C, then the supply reliability (%).
        Set(meter, 0xE400 + m, 9998 - month, 3);
        for (int p = 0; p < 3; ++p) Set(meter, 0xE401 + m + p, 6543 + month * 111 + p * 100, 3);
        // Voltage qualification (%) of phases A, B, C.
        for (int p = 0; p < 3; ++p) Set(meter, 0xE501 + m + p, 9876 - month * 37 - p * 12, 3);
        // Phase energies (kWh, kvarh): active, reactive, reverse active, reverse reactive.
        const int bases[4] = {123456, 45678, 321, 89};
        for (int kind = 0; kind < 4; ++kind)
            for (int p = 0; p < 3; ++p)
                Set(meter, 0xE701 + m + kind * 3 + p,
                    bases[kind] - month * (bases[kind] / 12) + p * 7, 4);
    }
    // Overvoltage time (h) total, A, B, C.
    Set(meter, 0xB350, 3675, 3);
    Set(meter, 0xB351, 1250, 3);
    Set(meter, 0xB352, 1100, 3);
    Set(meter, 0xB353, 1325, 3);
    // Temperature 36.50 and current unbalance 8.25 %; B661 (frequency) is in the variable table.
    Set(meter, 0xB664, 3650, 3);
    Set(meter, 0xB665, 825, 3);
    // Voltage deviation (%): +1.23, -2.05 (bit 7 of the highest byte), +0.87.
    meter.setItem(0xB666, {0x23, 0x01, 0x00}, false);
    meter.setItem(0xB667, {0x05, 0x02, 0x80}, false);
    meter.setItem(0xB668, {0x87, 0x00, 0x00}, false);
}

}  // namespace sim
