/*
 * Finds an 18-byte GPS time record in received bytes and turns it into UTC. The scan keeps the
 * last offset where "B" and a carriage return 17 bytes later frame a record. Each field in kFields
 * is then checked for BCD and range, the assembled date for existence, and byte 16 for the lock
 * mark, before the Beijing time is shifted to UTC. The first failure sets reason and returns, with
 * found already true.
 */
#include "GpsRecord.h"

#include "quarvel/link/Communication.h"
#include "quarvel/link/MeterCodec.h"

namespace quarvel {

namespace {

constexpr std::uint8_t kStart = 0x42;   // B
constexpr std::uint8_t kLocked = 0x24;  // $
constexpr std::uint8_t kEnd = 0x0D;

struct Field {
    int offset;
    const char* name;
    int minimum;
    int maximum;
};
constexpr Field kFields[] = {
    {1, "小时", 0, 23}, {2, "分钟", 0, 59}, {3, "秒", 0, 59}, {4, "世纪", 19, 20},
    {5, "年", 0, 99},   {6, "月", 1, 12},   {7, "日", 1, 31},
};

// Only called after IsBcdByte has passed, so both nibbles are digits: 0x59 gives 59.
int BcdValue(std::uint8_t byte) {
    return (byte >> 4) * 10 + (byte & 0x0F);
}

}  // namespace

GpsRecordCheck CheckGpsRecord(const Bytes& bytes) {
    GpsRecordCheck out;
    int start = -1;
    // The loop never stops at a match, so the newest framed record wins: with frames at offsets 2
    // and 20 of 40 bytes, 20 is used.
    for (std::size_t i = 0; i + kGpsRecordLength <= bytes.size(); ++i)
        if (bytes[i] == kStart && bytes[i + kGpsRecordLength - 1] == kEnd)
            start = static_cast<int>(i);
    if (start < 0) {
        out.reason = bytes.size() < kGpsRecordLength
                         ? QStringLiteral("GPS数据不完整：收到%1个字节，一条记录需18个字节")
                               .arg(bytes.size())
                         : QStringLiteral("GPS数据中没有完整的记录（以“B”开头、第18字节为回车）");
        return out;
    }
    out.found = true;
    const Bytes record(bytes.begin() + start, bytes.begin() + start + kGpsRecordLength);
    // Indexed by field offset 1 to 7; index 0 stays unused.
    int values[8] = {};
    for (const Field& f : kFields) {
        const std::uint8_t byte = record[static_cast<std::size_t>(f.offset)];
        if (!IsBcdByte(byte)) {
            out.reason = QStringLiteral("GPS记录的%1不是BCD码：%2")
                             .arg(QString::fromUtf8(f.name), ByteToHexText(byte));
            return out;
        }
        const int value = BcdValue(byte);
        if (value < f.minimum || value > f.maximum) {
            out.reason = QStringLiteral("GPS记录的%1超出范围：%2")
                             .arg(QString::fromUtf8(f.name), ByteToHexText(byte));
            return out;
        }
        values[f.offset] = value;
    }
    // Century and year combine, 20 and 24 giving 2024; QDate rejects a day the month lacks, such
    // as 2023-02-29.
    const QDate date(values[4] * 100 + values[5], values[6], values[7]);
    if (!date.isValid()) {
        out.reason = QStringLiteral("GPS记录的日期不存在：%1年%2月%3日")
                         .arg(values[4] * 100 + values[5])
                         .arg(values[6])
                         .arg(values[7]);
        return out;
    }
    out.locked = record[16] == kLocked;
    if (!out.locked) {
        out.reason =
            QStringLiteral("GPS接收机没有与卫星对准（第17字节不是“$”），时间不可靠，未对时");
        return out;
    }
    // The record carries Beijing time (UTC+8).
    const QDateTime beijing(date, QTime(values[1], values[2], values[3], 500), Qt::UTC);
    // The time is built as UTC, so subtracting eight hours carries the date back: 03:00 Beijing
    // becomes 19:00 of the previous day.
    out.utc = beijing.addSecs(-8 * 3600);
    out.valid = true;
    return out;
}

}  // namespace quarvel
