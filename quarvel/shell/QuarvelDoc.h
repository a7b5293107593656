#pragma once

#include <QByteArrayView>
#include <QObject>
#include <QStringList>

namespace quarvel {

// The document: the display copy of the link's traffic log, one line per frame
// in the log's format ("0 68 AA ..." sent, "1 68 AA ... " received).
class CQuarvelDoc : public QObject {
    Q_OBJECT
public:
    explicit CQuarvelDoc(QObject* parent = nullptr);

    const QStringList& lines() const { return m_lines; }
    void setLines(const QStringList& lines);
    // A new, empty document.
    void clear();

    // Writes the lines to a text file, one per row; false with a reason.
    bool save(const QString& path, QString* error);
    // Reads such a file; rows that are not traffic lines are skipped. False with a
    // reason for what is not a regular file (a FIFO or device is never opened, so
    // it cannot block) and for a file over 4 MiB.
    bool open(const QString& path, QString* error);
    // The traffic lines of a file's content, in one pass over the bytes.
    static QStringList parseTraffic(QByteArrayView content);
    QString path() const { return m_path; }

signals:
    void changed();

private:
    QStringList m_lines;
    QString m_path;
};

}  // namespace quarvel
