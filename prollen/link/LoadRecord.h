#pragma once

#include <QString>
#include <array>

#include "ProllenDecode.h"

// Splitting one load-record block (the bytes ReadBlock returns, still +0x33)
// into the texts of its fields. Pure; reads only within the bytes given.
namespace prollen {

// The fields of a record, in the order of its six blocks.
enum LoadField {
    // Block 1: voltages, currents, frequency.
    kVoltageA, kVoltageB, kVoltageC, kCurrentA, kCurrentB, kCurrentC, kFrequency,
    // Block 2: direction flags, active and reactive powers.
    kActiveFlag, kReactiveFlag,
    kActiveA, kActiveB, kActiveC, kActiveTotal,
    kReactiveA, kReactiveB, kReactiveC, kReactiveTotal,
    // Block 3: power factors.
    kFactorTotal, kFactorA, kFactorB, kFactorC,
    // Block 4: energy totals.
    kForwardActive, kInductive, kReverseActive, kCapacitive,
    // Block 5: quadrant reactive totals.
    kQuadrant1, kQuadrant2, kQuadrant3, kQuadrant4,
    // Block 6: demand.
    kActiveDemand, kReactiveDemand,
    kLoadFieldCount
};

inline const QString kEmptyText = QStringLiteral("空");
inline const QString kNoneText = QStringLiteral("无");

struct LoadRecord {
    enum class Outcome {
        Empty,     // no usable record: every field and the time show "空"
        NoRecord,  // the meter has no record there: the screen stays as it is
        Record,    // time and fields below
    };
    Outcome outcome = Outcome::Empty;
    QString time;  // MMDDhhmm, the bytes in the order the record carries them
    std::array<QString, kLoadFieldCount> fields;
    // Positions of the separators found (at most six); one not found counts as 0.
    std::array<int, 6> separators{};
    int separatorCount = 0;
    // Why fields show "空" (or the demand "无"); empty when every field was decoded.
    QString reason;
};

// The record's first byte when a record follows, and when none does (plain values).
inline constexpr std::uint8_t kRecordFollows = 0xA0;
inline constexpr std::uint8_t kNoRecord = 0xE0;
// The separator after each block (plain value).
inline constexpr std::uint8_t kRecordSeparator = 0xAA;
// Flag, spare byte, length and four time bytes come before the first block.
inline constexpr int kRecordHeader = 7;
// The shortest record: the header and six separators.
inline constexpr int kShortestRecord = kRecordHeader + 6;

// Splits a record. Its length byte R[2], taken as received (plain + 0x33), bounds
// the separator search, which starts after the time; a separator not found counts
// as position 0. Block 1 is decoded unless the first separator directly follows
// the time; block k + 1 (k = 1 to 5) when p(k) - p(k-1) >= 2, even when shorter
// than its fields. A field with no bytes in the record shows "空"; a block not
// decoded shows "空" (block 6: "无").
LoadRecord SplitLoadRecord(const Bytes& record);

// The data bytes of each block, in block order.
int LoadBlockBytes(int block);

}  // namespace prollen
