// The parameter tables of the "prollen" persona: the tariff calendar, the status
// words, constants, numbers, display settings, limits, prices and load-curve
// settings, each writable where Prollen's parameter screens write it.
#include "sim/ItemTable.h"
#include "sim/MeterSim.h"
#include "sim/prollen_meter.h"

namespace sim {

namespace {

// Plausible settings; everything else of the tables holds generated values.
const char* const kParameterItems = R"(
C310  04            # four year time zones
C311  02            # two daily tables
C312  08            # eight daily periods
C313  04            # four tariffs
C314  10            # ten public holidays
C41E  01            # rest days use daily table 1
C026  00
C027  00
C028  00
C023  01 00 00 00 00 00 00  # metering modes
C024  02 00 00 00 00 00 00
C713  03 00 00 00 00 00 00
C712  00 00 45 06 ro        # protocol version 06450000
C21C  00 12 00 00   # battery run time
C114  20            # twenty display items
C115  02            # energy shown with two decimals
C116  04            # power shown with four decimals
C118  01
C211  80 00         # pulse width 80 ms
C212  00 00 00 00   # password class and password
C213  00 35 02 00 98 01 00 64 02 00 76 01  # 235.00 198.00 264.00 176.00 V
C214  01
C215  05
C216  05
C217  00
C218  00 50 00 50 00 50 00 50 00 50 00 50  # 50.00 kW each
C219  00 00 00 01   # 100.0000
C21A  00 50 00 00 00 80 00 00 00 60 00 00 00 40 00 00 00 30 00 00 00 20 00 00
C21B  00 30 00
C025  0F            # load curve record mode
C510  00 00 01 01   # load records from 01-01 00:00
C511  15 00         # intervals of 15 minutes
C512  15 00
C513  15 00
C514  15 00
C515  15 00
C516  15 00
C119  00 00 00 00
C11A  00 00 00 00
C710  00 00 00 00
C711  00 00 00 00
)";

}  // namespace

void InstallProllenParameterItems(MeterSim& meter) {
    QString error;
    meter.addItems(QString::fromLatin1(kParameterItems), &error);
    // Status words, the meter number and the constants are writable here.
    for (const std::uint16_t di : {0xC020, 0xC021, 0xC022, 0xC030, 0xC031, 0xC032, 0xC033, 0xC034,
                                   0xC111, 0xC112, 0xC113, 0xC117})
        if (const auto data = meter.item(di)) meter.setItem(di, *data, true);
    // Year time zones, the eight daily period tables, the public holidays and the
    // ten groups of cyclic display items: three bytes per entry.
    // Entries read as a meter's would: zones MMDDNN (a new zone each quarter), periods
    // hhmmNN (every two hours, tariffs 1-4 in turn, half past in even tables) and
    // holidays MMDDNN.
    const auto entry = [&meter](std::uint16_t di, int a, int b, int c) {
        meter.setItem(di, BcdBytes(static_cast<std::uint64_t>(a * 10000 + b * 100 + c), 3), true);
    };
    for (int n = 1; n <= 10; ++n) {
        entry(static_cast<std::uint16_t>(0xC320 + n), (n - 1) % 4 * 3 + 1, 1, (n - 1) % 4 + 1);
        for (int table = 1; table <= 8; ++table)
            entry(static_cast<std::uint16_t>(0xC320 + 0x10 * table + n), n * 2,
                  table % 2 == 0 ? 30 : 0, (n - 1) % 4 + 1);
        static constexpr int kHolidays[10][2] = {{1, 1},  {5, 1},  {5, 2},  {5, 3},   {10, 1},
                                                 {10, 2}, {10, 3}, {4, 5},  {6, 1},   {9, 10}};
        entry(static_cast<std::uint16_t>(0xC410 + n), kHolidays[n - 1][0], kHolidays[n - 1][1], 1);
    }
    for (int group = 1; group <= 10; ++group) {
        const auto first = static_cast<std::uint16_t>(0xC600 + 0x10 * group);
        meter.addGeneratedItems(identifierRun(first, static_cast<std::uint16_t>(first + 9)), {3},
                                true);
    }
}

}  // namespace sim
