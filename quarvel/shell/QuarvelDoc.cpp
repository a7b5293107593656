#include "QuarvelDoc.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace quarvel {

namespace {
// A traffic file is small; anything larger is not one of ours.
constexpr qint64 kLargestFile = 4 * 1024 * 1024;
}  // namespace

CQuarvelDoc::CQuarvelDoc(QObject* parent) : QObject(parent) {}

void CQuarvelDoc::setLines(const QStringList& lines) {
    m_lines = lines;
    emit changed();
}

void CQuarvelDoc::clear() {
    m_path.clear();
    setLines({});
}

bool CQuarvelDoc::save(const QString& path, QString* error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        if (error) *error = file.errorString();
        return false;
    }
    for (const QString& line : m_lines) {
        file.write(line.toUtf8());
        file.write("\n");
    }
    if (!file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    m_path = path;
    return true;
}

bool CQuarvelDoc::open(const QString& path, QString* error) {
    // Only a regular file is opened: opening a FIFO would wait for a writer and a
    // device may never end.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        if (error) *error = QStringLiteral("不是普通文件");
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = file.errorString();
        return false;
    }
    if (file.size() > kLargestFile) {
        if (error) *error = QStringLiteral("文件太大");
        return false;
    }
    // One read of at most the size limit, whatever the file grows to meanwhile.
    const QByteArray content = file.read(kLargestFile + 1);
    if (content.size() > kLargestFile) {
        if (error) *error = QStringLiteral("文件太大");
        return false;
    }
    // A file with text but no traffic line is some other file: the view keeps what it shows.
    const QStringList lines = parseTraffic(content);
    if (lines.isEmpty() && !content.trimmed().isEmpty()) {
        if (error) *error = QStringLiteral("不是通信记录文件");
        return false;
    }
    m_path = path;
    setLines(lines);
    return true;
}

namespace {

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// "0" followed by " XX" groups (sent) or "1 " followed by "XX " groups (received).
bool isTrafficLine(QByteArrayView line) {
    const qsizetype n = line.size();
    if (n >= 1 && line[0] == '0') {
        if ((n - 1) % 3 != 0) return false;
        for (qsizetype i = 1; i < n; i += 3)
            if (line[i] != ' ' || !isHexDigit(line[i + 1]) || !isHexDigit(line[i + 2]))
                return false;
        return true;
    }
    if (n >= 2 && line[0] == '1' && line[1] == ' ') {
        if ((n - 2) % 3 != 0) return false;
        for (qsizetype i = 2; i < n; i += 3)
            if (!isHexDigit(line[i]) || !isHexDigit(line[i + 1]) || line[i + 2] != ' ')
                return false;
        return true;
    }
    return false;
}

}  // namespace

QStringList CQuarvelDoc::parseTraffic(QByteArrayView content) {
    QStringList lines;
    lines.reserve(content.count('\n') + 1);
    qsizetype start = 0;
    while (start < content.size()) {
        qsizetype end = content.indexOf('\n', start);
        if (end < 0) end = content.size();
        QByteArrayView line = content.sliced(start, end - start);
        while (line.endsWith('\r')) line.chop(1);
        if (isTrafficLine(line)) lines.append(QString::fromLatin1(line));
        start = end + 1;
    }
    return lines;
}

}  // namespace quarvel
