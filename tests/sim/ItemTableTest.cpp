// The item table text format.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <random>

#include "common/platform/Clock.h"
#include "sim/ItemTable.h"
#include "sim/MeterSim.h"

namespace sim_test {
namespace {

using platform::Bytes;

TEST(ItemTableTest, ParsesItemsFlagsAndComments) {
    // Hex is read in either case, pairs may run together or be split by spaces, and the ro flag is
    // matched in either case. A trailing # comment, CR before LF and leading blanks are ignored.
    const QString text = QStringLiteral(
        "# a comment line\n"
        "\n"
        "9010  00 12 34 00   # total active energy 3412.00 kWh\n"
        "  c020 5A ro\r\n"
        "C032 010000 0000 00 RO\n"
        "D410\n");
    std::vector<sim::TableEntry> entries;
    QString error;
    ASSERT_TRUE(sim::parseItemTable(text, &entries, &error)) << error.toStdString();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].di, 0x9010);
    EXPECT_EQ(entries[0].data, (Bytes{0x00, 0x12, 0x34, 0x00}));
    EXPECT_TRUE(entries[0].writable);
    EXPECT_EQ(entries[1].di, 0xC020);
    EXPECT_EQ(entries[1].data, (Bytes{0x5A}));
    EXPECT_FALSE(entries[1].writable);
    // "010000 0000 00" joins into six bytes.
    EXPECT_EQ(entries[2].data, (Bytes{0x01, 0x00, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_FALSE(entries[2].writable);
    EXPECT_EQ(entries[3].di, 0xD410);
    // An identifier alone gives an entry with no data that is still writable by default.
    EXPECT_TRUE(entries[3].data.empty());
}

TEST(ItemTableTest, RefusesBadLinesWithTheLineAndReason) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"9010 00\n901 00\n", "line 2: \"901\" is not a four-digit data identifier"},
        {"90G0 00\n", "line 1: \"90G0\" is not a four-digit data identifier"},
        {"9010 0\n", "line 1: \"0\" is not a run of hexadecimal byte pairs"},
        {"9010 00 zz\n", "line 1: \"zz\" is not a run of hexadecimal byte pairs"},
        {"9010 0x12\n", "line 1: \"0x12\" is not a run of hexadecimal byte pairs"},
    };
    for (const auto& c : cases) {
        // Pre-filled with one entry so the size check can prove a refused parse leaves the output
        // as it was.
        std::vector<sim::TableEntry> entries{sim::TableEntry{}};
        QString error;
        EXPECT_FALSE(sim::parseItemTable(QString::fromUtf8(c.text), &entries, &error)) << c.text;
        EXPECT_EQ(error, QString::fromUtf8(c.error));
        EXPECT_EQ(entries.size(), 1u) << "output untouched on error";
    }
    QString error;
    // 201 byte pairs, one over the 200-byte limit. The output pointer is null because only the
    // error is checked.
    const QString tooLong = QStringLiteral("9010 ") + QString(2 * 201, QLatin1Char('1'));
    EXPECT_FALSE(sim::parseItemTable(tooLong, nullptr, &error));
    EXPECT_EQ(error, QStringLiteral("line 1: more than 200 data bytes"));
}

TEST(ItemTableTest, SurvivesGarbage) {
    // A fixed seed makes the 200 rounds of up to 399 random Latin-1 characters the same on every
    // run. The test only needs the parser to return without crashing, with null output and error.
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        QByteArray junk(random() % 400, '\0');
        for (char& c : junk) c = static_cast<char>(random());
        sim::parseItemTable(QString::fromLatin1(junk), nullptr, nullptr);
    }
}

TEST(ItemTableTest, BuiltInTableParsesAndFileLoadingIsAllOrNothing) {
    ASSERT_TRUE(sim::parseItemTable(QString::fromUtf8(sim::defaultItemTable()), nullptr, nullptr));

    platform::VirtualClock clock;
    sim::MeterSim meter(clock);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("items.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("9010 11 22 33 44\n1234 01 02 ro\nC030 xx\n");
    file.close();
    QString error;
    // The third line is bad, so nothing from the file is applied and the error is prefixed with
    // the file path.
    EXPECT_FALSE(meter.loadTable(path, &error));
    EXPECT_EQ(error,
              path + QStringLiteral(": line 3: \"xx\" is not a run of hexadecimal byte pairs"));
    // 9010 keeps its built-in value and 1234 is not added, showing the load is all or nothing.
    EXPECT_EQ(meter.item(0x9010), (Bytes{0x00, 0x12, 0x34, 0x00}));
    EXPECT_FALSE(meter.item(0x1234));

    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("9010 11 22 33 44\n1234 01 02 ro\n");
    file.close();
    ASSERT_TRUE(meter.loadTable(path, &error));
    EXPECT_EQ(meter.item(0x9010), (Bytes{0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(meter.item(0x1234), (Bytes{0x01, 0x02}));
    // 9011 is not in the file but keeps its built-in value, so a successful load merges over the
    // built-in items rather than replacing them all.
    EXPECT_EQ(meter.item(0x9011), (Bytes{0x50, 0x45, 0x01, 0x00}));

    EXPECT_FALSE(meter.loadTable(dir.filePath(QStringLiteral("missing.txt")), &error));
    // A missing file also fails, with the path and ": " in front of the reason.
    EXPECT_TRUE(
        error.startsWith(dir.filePath(QStringLiteral("missing.txt")) + QStringLiteral(": ")));
}

}  // namespace
}  // namespace sim_test
