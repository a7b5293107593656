// The meter clock: UTC from the given Clock, plus eight hours, plus an offset
// that clock writes and the broadcast clock command set.
#include "MeterSim.h"
#include "common/platform/Clock.h"

namespace sim {

namespace {

constexpr int kUtcPlus8 = 8 * 3600;
constexpr std::uint16_t kDate = 0xC010;
constexpr std::uint16_t kTime = 0xC011;
constexpr std::uint16_t kDateTime = 0xC01F;

std::uint8_t toBcd(int n) {
    return static_cast<std::uint8_t>((n / 10) * 16 + n % 10);
}

// The value of one BCD byte, or -1 when a nibble is not a decimal digit.
int fromBcd(std::uint8_t b) {
    if ((b >> 4) > 9 || (b & 0x0F) > 9) return -1;
    return (b >> 4) * 10 + (b & 0x0F);
}

// Date from BCD day, month, year (20YY); invalid when a byte is not BCD.
QDate dateOf(std::uint8_t day, std::uint8_t month, std::uint8_t year) {
    const int d = fromBcd(day), m = fromBcd(month), y = fromBcd(year);
    if (d < 0 || m < 0 || y < 0) return {};
    return QDate(2000 + y, m, d);
}

QTime timeOf(std::uint8_t second, std::uint8_t minute, std::uint8_t hour) {
    const int s = fromBcd(second), m = fromBcd(minute), h = fromBcd(hour);
    if (s < 0 || m < 0 || h < 0) return {};
    return QTime(h, m, s);
}

// Week day as the meter counts it: 0 Sunday, 1 Monday ... 6 Saturday.
int weekDay(const QDate& date) {
    return date.dayOfWeek() % 7;
}

}  // namespace

QDateTime MeterSim::meterTime() const {
    std::lock_guard lock(m_mutex);
    return m_clock.nowUtc().addMSecs(m_clockOffsetMs).toOffsetFromUtc(kUtcPlus8);
}

void MeterSim::setMeterTime(const QDate& date, const QTime& time) {
    const QDateTime target(date, time, Qt::OffsetFromUTC, kUtcPlus8);
    if (!target.isValid()) return;
    std::lock_guard lock(m_mutex);
    m_clockOffsetMs = target.toMSecsSinceEpoch() - m_clock.nowUtc().toMSecsSinceEpoch();
}

void MeterSim::setTimeFromBroadcast(const Bytes& data) {
    if (data.size() != 6) return;
    const QTime time = timeOf(data[0], data[1], data[2]);
    const QDate date = dateOf(data[3], data[4], data[5]);
    if (time.isValid() && date.isValid()) setMeterTime(date, time);
}

void MeterSim::installClockItems() {
    // C010: week day, day, month, year; C011: second, minute, hour; C01F is both.
    setReadHook(kDate, [](const MeterSim& meter, const Bytes&) -> std::optional<Bytes> {
        const QDate d = meter.meterTime().date();
        return Bytes{toBcd(weekDay(d)), toBcd(d.day()), toBcd(d.month()), toBcd(d.year() % 100)};
    });
    setReadHook(kTime, [](const MeterSim& meter, const Bytes&) -> std::optional<Bytes> {
        const QTime t = meter.meterTime().time();
        return Bytes{toBcd(t.second()), toBcd(t.minute()), toBcd(t.hour())};
    });
    setWriteHook(kDate, [](MeterSim& meter, const Bytes& v) -> std::uint8_t {
        const QDate date = v.size() == 4 ? dateOf(v[1], v[2], v[3]) : QDate();
        if (!date.isValid()) return kStatusIllegalData;
        meter.setMeterTime(date, meter.meterTime().time());
        return 0;
    });
    setWriteHook(kTime, [](MeterSim& meter, const Bytes& v) -> std::uint8_t {
        const QTime time = v.size() == 3 ? timeOf(v[0], v[1], v[2]) : QTime();
        if (!time.isValid()) return kStatusIllegalData;
        meter.setMeterTime(meter.meterTime().date(), time);
        return 0;
    });
    setWriteHook(kDateTime, [](MeterSim& meter, const Bytes& v) -> std::uint8_t {
        if (v.size() != 7) return kStatusIllegalData;
        const QDate date = dateOf(v[1], v[2], v[3]);
        const QTime time = timeOf(v[4], v[5], v[6]);
        if (!date.isValid() || !time.isValid()) return kStatusIllegalData;
        meter.setMeterTime(date, time);
        return 0;
    });
}

}  // namespace sim
