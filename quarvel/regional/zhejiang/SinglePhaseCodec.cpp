/*
 * Turns the texts of the single-phase screens into request data and meter replies back into texts;
 * no function keeps state between calls. Outgoing values are padded on the left to a fixed width
 * and sent as digit pairs, lowest pair first. Replies are read byte by byte, either with the 0x33
 * offset removed or as ReplyByteToHex texts taken in reverse order. The block energy total is
 * summed from LeadingNumber values, so text that is not digits counts as its leading digits, or as
 * 0 when it has none.
 */
#include "SinglePhaseCodec.h"

#include "quarvel/link/CommandCycle.h"
#include "quarvel/link/Communication.h"
#include "quarvel/link/MeterCodec.h"

namespace quarvel::singlephase {

namespace {

constexpr int kEnergyDigits = 8;
constexpr int kSegmentDigits = 6;
// 18 digits give at most 999,999,999,999,999,999, below the uint64 limit of about 1.8e19, so value
// * 10 + digit never wraps.
constexpr int kMaxLeadingDigits = 18;
constexpr std::uint64_t kEnergyModulus = 100000000;  // the total keeps its last 8 digits

// The width is a minimum: 7 gives "07", but a value above 99 keeps all of its digits.
QString TwoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

}  // namespace

Bytes FillAddressHeader(const QString& number, const QString& fill, QChar emptyFill) {
    const QString trimmed = fill.trimmed();
    // Only the first character of the trimmed fill is used: " A " pads with 'A', while "" or "  "
    // pads with emptyFill.
    const QChar pad = trimmed.isEmpty() ? emptyFill : trimmed.at(0);
    return BuildAddressHeader(PadAddressLeft(number, pad));
}

Bytes BroadcastHeader() {
    return BuildAddressHeader(QStringLiteral("999999999999"));
}

std::uint64_t LeadingNumber(const QString& text) {
    std::uint64_t value = 0;
    int digits = 0;
    for (const QChar c : text) {
        // The scan stops at the first non-digit or at the digit cap: "12a3" gives 12, and "-5" or
        // "" gives 0.
        if (c < QLatin1Char('0') || c > QLatin1Char('9') || digits == kMaxLeadingDigits) break;
        value = value * 10 + static_cast<std::uint64_t>(c.unicode() - '0');
        ++digits;
    }
    return value;
}

Bytes EnergyBytes(const QString& text) {
    return PairsLowFirst(PadLeft(text, kEnergyDigits), kEnergyDigits / 2);
}

Bytes BlockEnergyBytes(std::span<const QString> rates, int zeroRates) {
    std::uint64_t total = 0;
    // Each rate is reduced modulo 1e8 before it is added, so the sum stays small; "99999999" plus
    // "2" gives 100000001, which the second modulus turns into 1 and writes as "00000001". The
    // rate bytes that follow are built from the rate texts themselves, not from these numbers.
    for (const QString& rate : rates) total += LeadingNumber(rate) % kEnergyModulus;
    Bytes data = EnergyBytes(QString::number(total % kEnergyModulus));
    for (const QString& rate : rates) {
        const Bytes bytes = EnergyBytes(rate);
        data.insert(data.end(), bytes.begin(), bytes.end());
    }
    // The zero rates are four raw 0x00 bytes each and do not pass through EnergyBytes.
    for (int i = 0; i < zeroRates; ++i) data.insert(data.end(), 4, 0x00);
    return data;
}

Bytes DaySegmentBytes(std::span<const QString> fields, int& segments) {
    Bytes data;
    segments = 0;
    for (const QString& field : fields) {
        // Fields after the first empty or "000000" field are dropped even when they hold values:
        // {"063000", "", "120000"} gives one segment.
        if (field.isEmpty() || field == QStringLiteral("000000")) break;
        const Bytes bytes = PairsLowFirst(PadLeft(field, kSegmentDigits), kSegmentDigits / 2);
        data.insert(data.end(), bytes.begin(), bytes.end());
        ++segments;
    }
    return data;
}

bool DecodeDaySegments(const Bytes& data, std::span<QString> fields) {
    // Bytes left over past the last whole segment are ignored, so 7 bytes give 2 segments. When
    // the reply holds more segments than there are fields, the extra segments are ignored.
    const std::size_t whole = data.size() / 3;
    if (whole == 0) return false;
    for (std::size_t k = 0; k < fields.size(); ++k) {
        // The three bytes go out lowest first, so reading them back from last to first rebuilds
        // the hhmmNN text.
        if (k < whole)
            fields[k] = ReplyByteToHex(data[3 * k + 2]) + ReplyByteToHex(data[3 * k + 1]) +
                        ReplyByteToHex(data[3 * k]);
        else
            fields[k] = QStringLiteral("000000");
    }
    return true;
}

int DisplayTimeValue(std::uint8_t replyByte) {
    // The uint8 subtraction removes the 0x33 offset with wraparound: the byte 0x48 becomes 0x15
    // and gives 15.
    const std::uint8_t value = static_cast<std::uint8_t>(replyByte - 0x33);
    if (!IsBcdByte(value)) return -1;
    return (value >> 4) * 10 + (value & 0x0F);
}

QString DateComparison(const QString& meterDate, const QDateTime& utc) {
    const BeijingTime now = ToBeijingTime(utc);
    return QStringLiteral(" 电表日期为：") + meterDate + QStringLiteral(" 计算机日期为：") +
           TwoDigits(now.year) + TwoDigits(now.month) + TwoDigits(now.day) + TwoDigits(now.weekday);
}

QString TimeComparison(const QString& meterTime, const QDateTime& utc) {
    const BeijingTime now = ToBeijingTime(utc);
    return QStringLiteral(" 电表时钟为：") + meterTime + QStringLiteral(" 计算机时钟为：") +
           TwoDigits(now.hour) + TwoDigits(now.minute) + TwoDigits(now.second);
}

}  // namespace quarvel::singlephase
