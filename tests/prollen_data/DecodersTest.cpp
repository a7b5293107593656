#include <gtest/gtest.h>

#include "prollen/link/LoadRecord.h"
#include "prollen/link/ProllenDecode.h"
#include "sim/prollen_meter.h"

namespace {

using platform::Bytes;
using prollen::FieldFormat;

// Plain bytes as the line carries them (+0x33 each).
Bytes onLine(Bytes plain) {
    for (auto& b : plain) b = static_cast<std::uint8_t>(b + 0x33);
    return plain;
}

TEST(ProllenDecoders, FieldTextsOfRealLookingReplies) {
    struct Case {
        Bytes plain;
        FieldFormat format;
        QString text;
    };
    const Case cases[] = {
        {{0x34, 0x12, 0x00, 0x00}, prollen::valueFormat(2, 8, 2), QStringLiteral("   12.34")},
        {{0x00, 0x45, 0x00}, prollen::valueFormat(4, 6, 4), QStringLiteral("0.4500")},
        {{0x30, 0x12, 0x18, 0x03}, prollen::numberFormat(8), QStringLiteral("03181230")},
        {{0x05, 0x01}, prollen::valueFormat(2, 4, 2), QStringLiteral("1.05")},
        {{0x00, 0x10}, prollen::valueFormat(3, 4, 3), QStringLiteral("1.000")},
        {{0x12, 0x00}, prollen::numberFormat(0), QStringLiteral("12")},
        {{0x30, 0x12, 0x18, 0x03}, prollen::orderedFormat(), QStringLiteral("30121803")},
        {{0x15, 0x20, 0x02}, prollen::valueFormat(2, 4, 2, 10), QStringLiteral("22.02")},
        {{0x05}, prollen::hexFormat(), QStringLiteral("5")},
        // Not BCD: shown as invalid, never as a number.
        {{0x3A, 0x12, 0x00, 0x00}, prollen::valueFormat(2, 8, 2), QStringLiteral("无效")},
        {{0xF0, 0x12}, prollen::numberFormat(8), QStringLiteral("无效")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(prollen::FormatField(onLine(c.plain), 0, int(c.plain.size()), c.format), c.text)
            << c.text.toStdString();
    // Bytes that are not there are invalid too, whatever the offset asks.
    EXPECT_EQ(prollen::FormatField(onLine({0x12}), 0, 2, prollen::numberFormat(4)),
              QStringLiteral("无效"));
    EXPECT_EQ(prollen::FormatField({}, -3, 2, prollen::numberFormat(4)), QStringLiteral("无效"));
}

TEST(ProllenDecoders, RawSumsAndPaddingNeverOverflow) {
    // The raw decoders still sum nibbles above 9, as the screens' arithmetic did.
    EXPECT_EQ(prollen::BcdToNumber(onLine({0x0A}), 0, 1), 10u);
    EXPECT_DOUBLE_EQ(prollen::BcdToValue(onLine({0x34, 0x12}), 0, 2, 2), 12.34);
    EXPECT_EQ(prollen::PadDigits(7, 4), QStringLiteral("0007"));
    EXPECT_EQ(prollen::PadDigits(123456789, 8), QStringLiteral("23456789"));
    EXPECT_EQ(prollen::PadDigits(0, 0), QStringLiteral("0"));
    // Nine bytes and more: the digits stop at nineteen, no wrap-around.
    EXPECT_EQ(prollen::BcdToNumber(onLine(Bytes(20, 0x99)), 0, 20), 999999999999999999u);
}

// A record as the meter sends it (plain), on the line.
Bytes record(sim::LoadRecordShape shape, int index = 0) {
    return onLine(sim::ProllenLoadRecord(index, shape));
}

TEST(LoadRecordSplitter, WholeAndBrokenRecords) {
    using Shape = sim::LoadRecordShape;
    using prollen::LoadRecord;
    const LoadRecord whole = prollen::SplitLoadRecord(record(Shape::Whole, 2));
    ASSERT_EQ(whole.outcome, LoadRecord::Outcome::Record);
    EXPECT_EQ(whole.time, QStringLiteral("03181230"));
    EXPECT_EQ(whole.separatorCount, 6);
    EXPECT_EQ(whole.fields[prollen::kVoltageA], QStringLiteral("220.17"));
    EXPECT_EQ(whole.fields[prollen::kCurrentB], QStringLiteral("5.22"));
    EXPECT_EQ(whole.fields[prollen::kFrequency], QStringLiteral("49.99"));
    EXPECT_EQ(whole.fields[prollen::kReactiveFlag], QStringLiteral("5"));
    EXPECT_EQ(whole.fields[prollen::kActiveA], QStringLiteral("1.2347"));
    EXPECT_EQ(whole.fields[prollen::kActiveTotal], QStringLiteral("  1.57"));
    EXPECT_EQ(whole.fields[prollen::kReactiveA], QStringLiteral("  4.57"));
    EXPECT_EQ(whole.fields[prollen::kFactorC], QStringLiteral("0.970"));
    EXPECT_EQ(whole.fields[prollen::kForwardActive], QStringLiteral("42345.69"));
    EXPECT_EQ(whole.fields[prollen::kQuadrant4], QStringLiteral("52648.72"));
    EXPECT_EQ(whole.fields[prollen::kReactiveDemand], QStringLiteral("3.2347"));

    // No sixth separator: the demand shows "无", the rest is decoded.
    LoadRecord r = prollen::SplitLoadRecord(record(Shape::MissingSixthSeparator));
    EXPECT_EQ(r.fields[prollen::kActiveDemand], QStringLiteral("无"));
    EXPECT_EQ(r.fields[prollen::kReactiveDemand], QStringLiteral("无"));
    EXPECT_EQ(r.fields[prollen::kQuadrant1], QStringLiteral("52345.67"));

    // More than six: the first six count, the rest are ordinary bytes.
    r = prollen::SplitLoadRecord(record(Shape::ExtraSeparators));
    EXPECT_EQ(r.separatorCount, 6);
    EXPECT_EQ(r.fields, prollen::SplitLoadRecord(record(Shape::Whole)).fields);

    // The first separator right after the time: block 1 is "空", the others decode.
    r = prollen::SplitLoadRecord(record(Shape::EmptyFirstBlock));
    EXPECT_EQ(r.separators[0], 7);
    for (int f = prollen::kVoltageA; f <= prollen::kFrequency; ++f)
        EXPECT_EQ(r.fields[f], QStringLiteral("空")) << f;
    EXPECT_EQ(r.fields[prollen::kFactorTotal], QStringLiteral("0.985"));

    // No separator at all: each counts as position 0, so block 1 is decoded and the
    // others are not, and the status says why.
    r = prollen::SplitLoadRecord(record(Shape::NoSeparator));
    EXPECT_EQ(r.outcome, LoadRecord::Outcome::Record);
    EXPECT_EQ(r.separatorCount, 0);
    EXPECT_EQ(r.fields[prollen::kVoltageA], QStringLiteral("220.15"));
    EXPECT_EQ(r.fields[prollen::kFrequency], QStringLiteral("50.01"));
    for (int f = prollen::kActiveFlag; f < prollen::kActiveDemand; ++f)
        EXPECT_EQ(r.fields[f], QStringLiteral("空")) << f;
    EXPECT_EQ(r.fields[prollen::kActiveDemand], QStringLiteral("无"));
    EXPECT_TRUE(r.reason.contains(QStringLiteral("第2块无结束分隔符"))) << r.reason.toStdString();
    EXPECT_TRUE(prollen::SplitLoadRecord(record(Shape::Whole)).reason.isEmpty());
}

TEST(LoadRecordSplitter, TheRecordsOwnSizeBoundsTheSearchAndBlocksNeedRoom) {
    using prollen::LoadRecord;
    Bytes plain = sim::ProllenLoadRecord(0, sim::LoadRecordShape::Whole);
    // The length byte as received one short of the last separator: the sixth is
    // not searched for. As a plain value the same byte would bound nothing.
    plain[2] = static_cast<std::uint8_t>(plain.size() - 1 - 0x33);
    LoadRecord r = prollen::SplitLoadRecord(onLine(plain));
    EXPECT_EQ(r.separatorCount, 5);
    EXPECT_EQ(r.fields[prollen::kActiveDemand], QStringLiteral("无"));
    EXPECT_EQ(r.reason, QStringLiteral("负荷记录：第6块无结束分隔符"));
    plain[2] = static_cast<std::uint8_t>(plain.size() - 1);
    EXPECT_EQ(prollen::SplitLoadRecord(onLine(plain)).separatorCount, 6);

    // A block shorter than its fields is still shown when its separators lie two
    // bytes apart or more: its bytes as they stand (block 1 here runs into its
    // separator), and "空" for the fields past the end of the record.
    plain = sim::ProllenLoadRecord(0, sim::LoadRecordShape::Whole);
    const int firstSeparator = 7 + prollen::LoadBlockBytes(0);
    ASSERT_EQ(plain[firstSeparator], 0xAA);
    plain.erase(plain.begin() + firstSeparator - 1);  // block 1 one byte short
    r = prollen::SplitLoadRecord(onLine(plain));
    EXPECT_EQ(r.fields[prollen::kVoltageA], QStringLiteral("220.15"));
    EXPECT_EQ(r.fields[prollen::kFrequency], QStringLiteral("无效"));  // 01 AA
    EXPECT_EQ(r.fields[prollen::kActiveFlag], QStringLiteral("0"));

    // Block 2 of two bytes (p1 - p0 = 2) at the very end: its flag, then the
    // separator read as a field, then nothing.
    Bytes cut(plain.begin(), plain.begin() + firstSeparator);  // up to block 1's separator
    cut.insert(cut.end(), {0x01, 0xAA});
    cut[2] = 0x50;
    r = prollen::SplitLoadRecord(onLine(cut));
    EXPECT_EQ(r.separators[0], firstSeparator - 1);
    EXPECT_EQ(r.separators[1], firstSeparator + 1);
    EXPECT_EQ(r.fields[prollen::kActiveFlag], QStringLiteral("1"));
    EXPECT_EQ(r.fields[prollen::kReactiveFlag], QStringLiteral("无效"));
    EXPECT_EQ(r.fields[prollen::kActiveA], QStringLiteral("空"));
    EXPECT_EQ(r.fields[prollen::kReactiveTotal], QStringLiteral("空"));
    EXPECT_EQ(r.fields[prollen::kFactorTotal], QStringLiteral("空"));
    EXPECT_EQ(r.reason,
              QStringLiteral("负荷记录：第2块数据不全，第3块无结束分隔符，第4块无结束分隔符，"
                             "第5块无结束分隔符，第6块无结束分隔符"));

    struct Case {
        const char* name;
        Bytes plain;
        LoadRecord::Outcome outcome;
    };
    const Case cases[] = {
        {"no record", {0xE0, 0x00, 0x00}, LoadRecord::Outcome::NoRecord},
        {"other flag", {0xA1, 0x00, 0x20, 0x03, 0x18, 0x12, 0x30}, LoadRecord::Outcome::Empty},
        // 12 as received (plain D9); a plain 12 arrives as 45 and is long enough.
        {"too short a length",
         {0xA0, 0x00, 0xD9, 0x03, 0x18, 0x12, 0x30},
         LoadRecord::Outcome::Empty},
        {"a plain 12", {0xA0, 0x00, 12, 0x03, 0x18, 0x12, 0x30}, LoadRecord::Outcome::Record},
        {"cut in the time", {0xA0, 0x00, 40, 0x03}, LoadRecord::Outcome::Empty},
        {"nothing", {}, LoadRecord::Outcome::Empty},
    };
    for (const auto& c : cases) {
        r = prollen::SplitLoadRecord(onLine(c.plain));
        EXPECT_EQ(r.outcome, c.outcome) << c.name;
        if (c.outcome != LoadRecord::Outcome::NoRecord) {
            EXPECT_EQ(r.fields[prollen::kQuadrant1], QStringLiteral("空")) << c.name;
            EXPECT_FALSE(r.reason.isEmpty()) << c.name;
        }
    }
}

}  // namespace
