/*
 * Checks CQuarvelDoc three ways: parseTraffic keeps only well-formed traffic rows, open takes a
 * file just under its size limit and refuses one just over it, and open turns away what is not a
 * regular file without waiting on it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <future>

#include "quarvel/shell/QuarvelDoc.h"

namespace {

TEST(QuarvelDoc, TrafficLinesAreTakenInOnePassAndForeignRowsSkipped) {
    // From these cases, a kept row is 0 or 1 followed by single-space-separated pairs of uppercase
    // hex digits, a 1 row ending in a space and a 0 row not; CR before LF is dropped and the last
    // row needs no newline. Each row of the fourth case breaks one of these rules.
    const struct {
        const char* content;
        QStringList lines;
    } cases[] = {
        {"0 68 01\n1 68 81 \n", {"0 68 01", "1 68 81 "}},
        {"0\n1 \n", {"0", "1 "}},
        {"0 68 01\r\n1 68 \r\n0 16", {"0 68 01", "1 68 ", "0 16"}},
        {"hello\n2 68\n1 zz \n0 6\n0 68 \n1 68\n0 68  01\n1 6a \n\n", {}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quarvel::CQuarvelDoc::parseTraffic(QByteArrayView(c.content)), c.lines)
            << c.content;
}

TEST(QuarvelDoc, AFullSizeFileOfShortLinesOpensWhole) {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("many.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 2,097,151 lines of two bytes come to 4,194,302 bytes.
    const int count = 2 * 1024 * 1024 - 1;  // 4 MiB less two bytes
    ASSERT_EQ(file.write(QByteArray("0\n").repeated(count)), 2 * count);
    file.close();
    quarvel::CQuarvelDoc doc;
    QString error;
    ASSERT_TRUE(doc.open(file.fileName(), &error)) << error.toStdString();
    EXPECT_EQ(doc.lines().size(), count);

    // Four more bytes make 4,194,306, two past 4 MiB, and open must now fail.
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("0\n0\n");
    file.close();
    EXPECT_FALSE(doc.open(file.fileName(), &error));
    EXPECT_EQ(error, QStringLiteral("文件太大"));
}

// A FIFO (or a device, or a folder) named as the traffic file is refused without
// being opened, so the start never waits for a writer.
TEST(QuarvelDoc, WhatIsNotARegularFileIsRefusedWithoutBlocking) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& path : {fifo, dir.path(), QStringLiteral("/dev/zero")}) {
        SCOPED_TRACE(path.toStdString());
        quarvel::CQuarvelDoc doc;
        QString error;
        // open runs on another thread so a blocking open fails after five seconds instead of
        // hanging the run.
        auto opened = std::async(std::launch::async, [&] { return doc.open(path, &error); });
        if (opened.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            // Let the blocked open go so the test ends.
            QFile writer(fifo);
            // Opening the FIFO's write end releases a reader blocked opening it.
            writer.open(QIODevice::WriteOnly);
            // The lambda holds doc and error by reference, so the open must finish before they
            // leave scope.
            opened.wait();
            FAIL() << "opening blocked";
        }
        EXPECT_FALSE(opened.get());
        EXPECT_EQ(error, QStringLiteral("不是普通文件"));
    }
}

}  // namespace
