#include "QuarvelDoc.h"

#include <QFile>
#include <QRegularExpression>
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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (error) *error = file.errorString();
        return false;
    }
    if (file.size() > kLargestFile) {
        if (error) *error = QStringLiteral("文件太大");
        return false;
    }
    static const QRegularExpression kTrafficLine(
        QStringLiteral("^(0( [0-9A-F]{2})*|1 ([0-9A-F]{2} )*)$"));
    QStringList lines;
    while (!file.atEnd()) {
        QString line = QString::fromUtf8(file.readLine(kLargestFile));
        while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r'))) line.chop(1);
        if (kTrafficLine.match(line).hasMatch()) lines << line;
    }
    m_path = path;
    setLines(lines);
    return true;
}

}  // namespace quarvel
