// The GPS receiver's time record: found by resynchronising on "B", checked field by field.
#include <gtest/gtest.h>

#include "quarvel/tools/gps/GpsRecord.h"

namespace {

using platform::Bytes;
using quarvel::CheckGpsRecord;

// Builds an 18-byte record: 0x42 ("B"), the fields, zero padding up to 16 bytes, the lock byte as
// byte 17 and 0x0D as byte 18. For example, seven fields give 1+7 bytes, padded to 16, then 2
// more.
Bytes Record(std::initializer_list<std::uint8_t> fields, std::uint8_t lock = 0x24) {
    Bytes record{0x42};
    for (const std::uint8_t field : fields) record.push_back(field);
    record.resize(16, 0x00);
    record.push_back(lock);
    record.push_back(0x0D);
    return record;
}

QDateTime Utc(int y, int mo, int d, int h, int mi, int s, int ms) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

TEST(GpsRecord, BeijingTimeBecomesUniversalTimeWithHalfASecond) {
    struct Case {
        Bytes bytes;
        QDateTime utc;
    };
    // The fields are BCD hour, minute, second, century, year, month and day. 09:30:00 on
    // 2026-03-15 minus eight hours is 01:30:00 UTC, and 500 ms is added.
    const Bytes march = Record({0x09, 0x30, 0x00, 0x20, 0x26, 0x03, 0x15});
    // Five stray bytes come before a full record, so the check has to resynchronise on "B".
    Bytes late{0x20, 0x26, 0x03, 0x15, 0x00};  // the tail of a record cut off in front
    late.insert(late.end(), march.begin(), march.end());
    Bytes twoRecords = Record({0x09, 0x29, 0x59, 0x20, 0x26, 0x03, 0x15});
    twoRecords.insert(twoRecords.end(), march.begin(), march.end());
    // 05:30 falls back to the previous day, 2026-01-01 07:59:59 falls back into 2025, and
    // 2024-03-01 00:00 falls back to the leap day.
    const Case cases[] = {
        {march, Utc(2026, 3, 15, 1, 30, 0, 500)},
        {Record({0x05, 0x30, 0x00, 0x20, 0x26, 0x03, 0x15}), Utc(2026, 3, 14, 21, 30, 0, 500)},
        {Record({0x07, 0x59, 0x59, 0x20, 0x26, 0x01, 0x01}), Utc(2025, 12, 31, 23, 59, 59, 500)},
        {Record({0x00, 0x00, 0x00, 0x20, 0x24, 0x03, 0x01}), Utc(2024, 2, 29, 16, 0, 0, 500)},
        {late, Utc(2026, 3, 15, 1, 30, 0, 500)},
        {twoRecords, Utc(2026, 3, 15, 1, 30, 0, 500)},  // the newest record counts
    };
    for (const Case& c : cases) {
        const quarvel::GpsRecordCheck check = CheckGpsRecord(c.bytes);
        EXPECT_TRUE(check.valid) << check.reason.toStdString();
        EXPECT_TRUE(check.locked);
        EXPECT_EQ(check.utc, c.utc) << check.utc.toString(Qt::ISODateWithMs).toStdString();
    }
}

TEST(GpsRecord, ARecordThatDoesNotPassSaysWhy) {
    struct Case {
        Bytes bytes;
        bool found;
        const char* reason;
    };
    const Bytes march = Record({0x09, 0x30, 0x00, 0x20, 0x26, 0x03, 0x15});
    // found is false when no whole record is located, and true when one is located but a field
    // fails.
    const Case cases[] = {
        {{}, false, "GPS数据不完整：收到0个字节，一条记录需18个字节"},
        {{0x42, 0x09, 0x30}, false, "GPS数据不完整：收到3个字节，一条记录需18个字节"},
        // Begins one byte late: no "B" with a carriage return 17 bytes on.
        {Bytes(march.begin() + 1, march.end()), false,
         "GPS数据不完整：收到17个字节，一条记录需18个字节"},
        {Bytes(20, 0x41), false, "GPS数据中没有完整的记录（以“B”开头、第18字节为回车）"},
        {Record({0x09, 0x5A, 0x00, 0x20, 0x26, 0x03, 0x15}), true, "GPS记录的分钟不是BCD码：5A"},
        {Record({0x24, 0x30, 0x00, 0x20, 0x26, 0x03, 0x15}), true, "GPS记录的小时超出范围：24"},
        {Record({0x09, 0x30, 0x00, 0x20, 0x26, 0x13, 0x15}), true, "GPS记录的月超出范围：13"},
        {Record({0x09, 0x30, 0x00, 0x21, 0x26, 0x03, 0x15}), true, "GPS记录的世纪超出范围：21"},
        {Record({0x09, 0x30, 0x00, 0x20, 0x26, 0x02, 0x30}), true,
         "GPS记录的日期不存在：2026年2月30日"},
        {Record({0x09, 0x30, 0x00, 0x20, 0x26, 0x03, 0x15}, 0x56), true,
         "GPS接收机没有与卫星对准（第17字节不是“$”），时间不可靠，未对时"},
    };
    for (const Case& c : cases) {
        const quarvel::GpsRecordCheck check = CheckGpsRecord(c.bytes);
        EXPECT_FALSE(check.valid);
        EXPECT_EQ(check.found, c.found) << c.reason;
        EXPECT_EQ(check.reason, QString::fromUtf8(c.reason));
        EXPECT_FALSE(check.utc.isValid());
    }
}

}  // namespace
