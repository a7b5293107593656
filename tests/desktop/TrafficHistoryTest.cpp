/*
 * Tests DL/T 645 frame decoding and TrafficHistory together with its window. decodeDlt645 turns
 * one frame into one line, with optional namers for data identifiers and function codes.
 * TrafficHistory keeps timestamped sent, received, note and cut entries up to a limit, and emits
 * trimmed when it drops lines. A TrafficHistoryWindow over a history filters, searches, counts and
 * saves as text or CSV, and updates as entries are added.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "common/screen_qt/TrafficHistory.h"
#include "common/screen_qt/TrafficHistoryWindow.h"

namespace {

using platform::Bytes;
using screenqt::TrafficHistory;

TEST(TrafficDecoding, RealFramesReadAsOneLineEach) {
    // Each case pairs a frame with the exact line expected, and the name is streamed on failure.
    const struct {
        const char* name;
        Bytes frame;
        const char* line;
    } cases[] = {
        {"read request",
         {0x68, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x68, 0x01, 0x02, 0x43, 0xC3, 0xDA, 0x16},
         "读数据(01)  地址 000000000001  标识 9010 正向有功总电能  校验和正确"},
        {"read reply after preamble",
         {0xFE, 0xFE, 0x68, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x68,
          0x81, 0x06, 0x43, 0xC3, 0x9A, 0x78, 0x56, 0x34, 0xFA, 0x16},
         "读数据应答(81)  地址 000000000001  标识 9010 正向有功总电能  数据 67 45 23 01  "
         "校验和正确"},
        {"write",
         {0x68, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x68, 0x04, 0x0A, 0x43,
          0xF3, 0x33, 0x33, 0x33, 0x33, 0x4B, 0x36, 0x59, 0x35, 0xF0, 0x16},
         "写数据(04)  地址 000000000001  标识 C010  数据 00 00 00 00 18 03 26 02  校验和正确"},
        {"error reply",
         {0x68, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x68, 0xC1, 0x01, 0x35, 0xC8, 0x16},
         "读数据异常应答(C1)  地址 000000000001  错误字 02  校验和正确"},
        {"broadcast clock",
         {0x68, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x68, 0x08, 0x06, 0x38, 0x63, 0x4A, 0x64, 0x36,
          0x59, 0x4C, 0x16},
         "广播校时(08)  地址 999999999999  数据 05 30 17 31 03 26  校验和正确"},
        {"bad checksum",
         {0x68, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x68, 0x01, 0x02, 0x43, 0xC3, 0xDB, 0x16},
         "读数据(01)  地址 000000000001  标识 9010 正向有功总电能  校验和错误"},
        {"length past the end",
         {0x68, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x68, 0x81, 0xFF, 0x43, 0xC3},
         "读数据应答(81)  地址 000000000001  帧不完整"},
        {"cut header", {0xFE, 0x68, 0x01, 0x00}, "帧不完整"},
        {"not a frame", {0x01, 0x03, 0x00, 0x00, 0x00, 0x02, 0xC4, 0x0B}, "非DL/T 645帧"},
        {"preamble only", {0xFE, 0xFE}, "无帧"},
    };
    // The item namer returns empty text for unknown identifiers; only 9010 gets a name, which is
    // why the write case's C010 has none.
    const screenqt::ItemNamer names = [](quint16 id) {
        return id == 0x9010 ? QStringLiteral("正向有功总电能") : QString();
    };
    for (const auto& c : cases)
        EXPECT_EQ(screenqt::decodeDlt645(c.frame, names).toStdString(), c.line) << c.name;

    // The Jiangsu display broadcast uses 0F, the password change's code: named as the
    // screen that sent it says, where one does.
    const Bytes display{0x68, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99,
                        0x68, 0x0F, 0x01, 0x38, 0xAE, 0x16};
    // The function namer's text replaces the built-in name only where it is non-empty; without it,
    // 0F gets the default name, as the second check shows.
    const screenqt::FunctionNamer jiangsu = [](std::uint8_t function) {
        return function == 0x0F ? QStringLiteral("广播显示") : QString();
    };
    // Passing {} for the item namer leaves identifiers unnamed.
    EXPECT_EQ(screenqt::decodeDlt645(display, {}, jiangsu),
              QStringLiteral("广播显示(0F)  地址 999999999999  数据 05  校验和正确"));
    EXPECT_EQ(screenqt::decodeDlt645(display),
              QStringLiteral("修改密码(0F)  地址 999999999999  数据 05  校验和正确"));
}

TEST(TrafficHistory, KeepsTheNewestLinesUpToTheLimit) {
    TrafficHistory history;
    history.setLimit(3);
    const QDateTime t0(QDate(2026, 3, 31), QTime(17, 30, 5, 123));
    // Five one-byte entries, i = 0 to 4, alternating sent and received; with limit 3 only bytes 2,
    // 3 and 4 stay.
    for (int i = 0; i < 5; ++i)
        history.add(t0.addMSecs(i), i % 2 == 1, Bytes{static_cast<std::uint8_t>(i)});
    ASSERT_EQ(history.entries().size(), 3u);
    EXPECT_EQ(history.entries().front().bytes, Bytes{2});
    EXPECT_EQ(history.entries().back().bytes, Bytes{4});

    // The spy starts after the first trimming, so it sees only the drop from three entries to one,
    // as one emission.
    QSignalSpy trimmed(&history, &TrafficHistory::trimmed);
    history.setLimit(1);
    EXPECT_EQ(trimmed.count(), 1);
    ASSERT_EQ(history.entries().size(), 1u);
    // A limit below one is raised to one.
    history.setLimit(0);  // at least one line is kept
    EXPECT_EQ(history.limit(), 1);
    EXPECT_EQ(history.entries().size(), 1u);
}

TEST(TrafficHistory, FiltersSearchesAndSavesTextAndCsv) {
    TrafficHistory history;
    const QDateTime t0(QDate(2026, 3, 31), QTime(17, 30, 5, 7));
    history.add(
        t0, false,
        {0x68, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x68, 0x01, 0x02, 0x43, 0xC3, 0xDA, 0x16});
    history.add(t0.addMSecs(250), true,
                {0x68, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x68, 0xC1, 0x01, 0x35, 0xC8, 0x16});
    // One entry each way; a search matches the decoded text ("异常" is only in the error reply's
    // line) or the hex bytes, given in lower case here.
    EXPECT_EQ(history.filtered(TrafficHistory::Direction::Sent, {}).size(), 1u);
    EXPECT_EQ(history.filtered(TrafficHistory::Direction::Received, {}).size(), 1u);
    EXPECT_EQ(history.filtered(TrafficHistory::Direction::Both, QStringLiteral("异常")).size(), 1u);
    EXPECT_EQ(history.filtered(TrafficHistory::Direction::Both, QStringLiteral("c8 16")).size(),
              1u);

    // Timestamp to milliseconds, direction, upper-case hex, then the decoded text; with no item
    // namer, 9010 carries no name.
    EXPECT_EQ(TrafficHistory::textLine(history.entries().front()),
              QStringLiteral("2026-03-31 17:30:05.007  发送  68 01 00 00 00 00 00 68 01 02 43 C3 "
                             "DA 16  读数据(01)  地址 000000000001  标识 9010  校验和正确"));

    screenqt::TrafficHistoryWindow window(history);
    // "共 N 行" counts the lines shown, after the filter.
    const auto count = [&] {
        for (const QLabel* label : window.findChildren<QLabel*>())
            if (label->text().startsWith(QStringLiteral("共 "))) return label->text();
        return QString();
    };
    EXPECT_EQ(count(), QStringLiteral("共 2 行"));
    window.filterField()->setText(QStringLiteral("接收"));
    // With the filter "接收" only the received line is shown, so the text has no newline.
    EXPECT_EQ(window.shownText().count(QLatin1Char('\n')), 0);
    EXPECT_EQ(count(), QStringLiteral("共 1 行"));
    // A sent entry added while the filter is on leaves the count at one; the received one after it
    // raises the count to two.
    history.add(t0.addMSecs(500), false, {0x68});
    EXPECT_EQ(count(), QStringLiteral("共 1 行"));
    history.add(t0.addMSecs(600), true, {0x68});
    EXPECT_EQ(count(), QStringLiteral("共 2 行"));
    window.filterField()->setText(QStringLiteral("错误字"));
    EXPECT_EQ(count(), QStringLiteral("共 1 行"));
    EXPECT_TRUE(window.shownText().contains(QStringLiteral("错误字 02")));
    EXPECT_TRUE(window.findNext(QStringLiteral("错误字")));
    EXPECT_FALSE(window.findNext(QStringLiteral("没有这行")));

    // New frames appear in the open window as they come.
    window.filterField()->clear();
    history.add(t0.addSecs(1), false, {0x68});
    // Filter cleared: five entries, four newlines.
    EXPECT_EQ(window.shownText().count(QLatin1Char('\n')), 4);
    EXPECT_EQ(count(), QStringLiteral("共 5 行"));

    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("log.csv"));
    // The .csv name gives CSV; the .txt name below gives plain text equal to shownText.
    ASSERT_TRUE(window.saveTo(csv));
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    EXPECT_TRUE(content.startsWith("\xEF\xBB\xBF"));  // UTF-8 byte order mark
    // mid(3) skips the three-byte mark before splitting into lines.
    const QStringList lines = QString::fromUtf8(content.mid(3)).split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("时间,方向,字节,解码"));
    // lines[0] is the header, so lines[2] is the second entry; 05.007 plus 250 ms gives 05.257.
    EXPECT_EQ(lines[2], QStringLiteral("2026-03-31 17:30:05.257,接收,68 01 00 00 00 00 00 68 C1 01 "
                                       "35 C8 16,读数据异常应答(C1)  地址 000000000001  错误字 02  "
                                       "校验和正确"));
    const QString text = dir.filePath(QStringLiteral("log.txt"));
    ASSERT_TRUE(window.saveTo(text));
    QFile plain(text);
    ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
    // The text file holds the shown lines and ends with a newline.
    EXPECT_EQ(QString::fromUtf8(plain.readAll()), window.shownText() + QLatin1Char('\n'));
}

// The port's name is noted at each opening in the window, under every direction,
// and never written into a saved file (a network port's name holds the host).
TEST(TrafficHistory, NotesThePortOpeningButSavesOnlyFrames) {
    TrafficHistory history;
    const QDateTime t0(QDate(2026, 3, 31), QTime(17, 30, 5, 7));
    // addNote records a port line that carries no frame bytes.
    history.addNote(t0, QStringLiteral("打开 rfc2217://meters.lab:4001"));
    history.add(t0.addMSecs(5), false, {0x68, 0x16});
    EXPECT_EQ(TrafficHistory::textLine(history.entries().front()).toStdString(),
              "2026-03-31 17:30:05.007  端口  打开 rfc2217://meters.lab:4001");
    // The note passes every direction filter: Received gives only the note, and Sent gives the
    // note and the sent frame.
    EXPECT_EQ(history.filtered(TrafficHistory::Direction::Received, {}).size(), 1u);
    EXPECT_EQ(history.filtered(TrafficHistory::Direction::Sent, {}).size(), 2u);

    screenqt::TrafficHistoryWindow window(history);
    EXPECT_TRUE(window.shownText().contains(QStringLiteral("rfc2217://meters.lab:4001")));
    QTemporaryDir dir;
    for (const char* name : {"log.txt", "log.csv"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(window.saveTo(path));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        // The host name must be in neither saved file, while the frame bytes are in both.
        EXPECT_FALSE(content.contains("meters.lab")) << name;
        EXPECT_TRUE(content.contains("68 16")) << name;
    }
}

TEST(TrafficHistory, ARequestCutShortSaysSoInsteadOfDecodingAFrame) {
    TrafficHistory history;
    const QDateTime t0(QDate(2026, 3, 31), QTime(17, 30, 5, 7));
    // Three of sixteen request bytes went out; the line reports 3/16 instead of decoding a frame.
    history.addCut(t0, {0xFE, 0xFE, 0x68}, 16);
    ASSERT_EQ(history.entries().size(), 1u);
    EXPECT_EQ(TrafficHistory::textLine(history.entries().front()),
              QStringLiteral("2026-03-31 17:30:05.007  发送  FE FE 68  已停止，请求未发完（3/16 字节）"));
}

TEST(TrafficHistory, CsvQuotesFieldsThatNeedIt) {
    TrafficHistory::Entry entry{
        QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)), true, {0x01}, QStringLiteral("a,\"b\"")};
    // The field is wrapped in quotes with each inner quote doubled, and the milliseconds are
    // written as .000 even when zero.
    EXPECT_EQ(TrafficHistory::csvLine(entry),
              QStringLiteral("2026-01-02 03:04:05.000,接收,01,\"a,\"\"b\"\"\""));
}

}  // namespace
