#pragma once

#include <QDateTime>
#include <QString>

#include "common/platform/Bytes.h"

// The GPS receiver's 18-byte time record: "B", hour, minute, second, century,
// year, month, day (BCD, Beijing time), eight unused bytes, "$" when locked on the
// satellites, carriage return. Pure: finds and checks a record in received bytes.
namespace quarvel {

using platform::Bytes;

inline constexpr int kGpsRecordLength = 18;

struct GpsRecordCheck {
    bool found = false;   // a framed record ("B" ... CR) was in the bytes
    bool valid = false;   // its fields passed: BCD, ranges, a real date, locked
    bool locked = false;  // byte 16 is "$"
    QDateTime utc;        // valid: the record's time in universal time, ms 500
    QString reason;       // not valid: why, as the user is told
};

// Finds the newest framed record: resynchronises on every "B" whose byte 17
// places a carriage return, so bytes of a record cut off in front are skipped.
GpsRecordCheck CheckGpsRecord(const Bytes& bytes);

}  // namespace quarvel
