// Times opening a traffic file in Quarvel's document: a 4 MiB file of
// 2,097,151 short lines (the most the size limit lets through) and one of
// full-length frames. Prints one line per file: NAME lines=N ms=T.
//
// Usage: bench_traffic_file
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "quarvel/shell/QuarvelDoc.h"

namespace {

bool timeOpen(const char* name, const QByteArray& content, const QTemporaryDir& dir) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) return false;
    file.close();
    quarvel::CQuarvelDoc doc;
    QString error;
    QElapsedTimer timer;
    timer.start();
    const bool opened = doc.open(path, &error);
    const qint64 ms = timer.elapsed();
    std::printf("%s lines=%lld ms=%lld%s\n", name, static_cast<long long>(doc.lines().size()),
                static_cast<long long>(ms), opened ? "" : " (refused)");
    return opened;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QByteArray frame = "1 " + QByteArray("68 AA AA AA AA AA AA 68 81 04 52 07 45 67 56 16 ");
    bool ok = timeOpen("short_lines", QByteArray("0\n").repeated(2 * 1024 * 1024 - 1), dir);
    ok = timeOpen("frames", (frame + '\n').repeated(4 * 1024 * 1024 / (frame.size() + 1)), dir) &&
         ok;
    return ok ? 0 : 1;
}
