// A GPS time receiver: every second it sends its 18-byte time record on its own
// ("B", hour, minute, second, century, year, month, day in BCD Beijing time, eight
// unused bytes, "$" when locked, CR), whatever the host does. A letter from the
// host chooses how it behaves from the next record on: G good (the start), U not
// locked on the satellites, M each record preceded by the tail of the one before
// (a listen that starts mid-record), N fields that are not BCD, S silence.
#include <QDateTime>
#include <atomic>
#include <iterator>

#include "common/platform/Clock.h"
#include "sim/PeriodicDevice.h"
#include "sim/Persona.h"

namespace sim {

namespace {

enum class GpsMode : char {
    Good = 'G',
    Unlocked = 'U',
    MidRecord = 'M',
    NotBcd = 'N',
    Silent = 'S'
};

std::uint8_t Bcd(int value) {
    return static_cast<std::uint8_t>((value / 10) << 4 | (value % 10));
}

Bytes TimeRecord(const QDateTime& utc, bool locked) {
    const QDateTime beijing = utc.toUTC().addSecs(8 * 3600);
    const QDate d = beijing.date();
    const QTime t = beijing.time();
    const std::uint8_t record[18] = {0x42,
                                     Bcd(t.hour()),
                                     Bcd(t.minute()),
                                     Bcd(t.second()),
                                     Bcd(d.year() / 100),
                                     Bcd(d.year() % 100),
                                     Bcd(d.month()),
                                     Bcd(d.day()),
                                     0x30,
                                     0x30,
                                     0x30,
                                     0x30,
                                     0x30,
                                     0x30,
                                     0x30,
                                     0x30,
                                     static_cast<std::uint8_t>(locked ? 0x24 : 0x56),
                                     0x0D};
    return Bytes(std::begin(record), std::end(record));
}

class GpsReceiver final : public PeriodicDevice {
public:
    explicit GpsReceiver(platform::Clock& clock)
        : PeriodicDevice(
              clock, 1000, [this, &clock](std::int64_t tick) { return next(clock, tick); }, 2) {}

    void onHostByte(std::uint8_t byte, std::int64_t, platform::MemoryLine&) override {
        switch (byte) {
            case 'G':
            case 'U':
            case 'M':
            case 'N':
            case 'S':
                m_mode = static_cast<GpsMode>(byte);
                break;
            default:
                break;
        }
    }

private:
    Bytes next(platform::Clock& clock, std::int64_t tick) {
        // The time at the record's own tick (records are scheduled ahead).
        const QDateTime utc = clock.nowUtc().addMSecs(tick - clock.tickMs());
        switch (m_mode.load()) {
            case GpsMode::Good:
                return TimeRecord(utc, true);
            case GpsMode::Unlocked:
                return TimeRecord(utc, false);
            case GpsMode::MidRecord: {
                const Bytes before = TimeRecord(utc.addSecs(-1), true);
                Bytes bytes(before.begin() + 9, before.end());
                const Bytes now = TimeRecord(utc, true);
                bytes.insert(bytes.end(), now.begin(), now.end());
                return bytes;
            }
            case GpsMode::NotBcd: {
                Bytes record = TimeRecord(utc, true);
                record[2] = 0x5A;
                return record;
            }
            case GpsMode::Silent:
                return {};
        }
        return {};
    }

    std::atomic<GpsMode> m_mode{GpsMode::Good};
};

}  // namespace

DeviceKind device_gps() {
    return {
        QStringLiteral("gps"),
        QStringLiteral("GPS receiver: its 18-byte time record every second, unprompted; a "
                       "letter chooses G good, U not locked, M mid-record, N not BCD, S silent"),
        [](platform::Clock& clock) -> std::unique_ptr<platform::LineDevice> {
            return std::make_unique<GpsReceiver>(clock);
        }};
}

}  // namespace sim
