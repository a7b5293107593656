#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <functional>

#include "common/platform/Bytes.h"

namespace screenqt {

// The name a screen gives a DL/T 645 data identifier ("9010"), or empty.
using ItemNamer = std::function<QString(quint16 identifier)>;
// The name a screen gives a function code (control & 0x1F) it uses in its own way, or empty.
using FunctionNamer = std::function<QString(std::uint8_t function)>;

// One line in words for a DL/T 645 frame: the control code, the meter address, the
// data identifier (with its item's name where known), the data bytes with 0x33
// removed and the checksum verdict. Leading FE bytes are skipped; anything that is
// no complete frame says so. Reads nothing past the end of the bytes.
QString decodeDlt645(const platform::Bytes& frame, const ItemNamer& itemName = {},
                     const FunctionNamer& functionName = {});

// Every frame of a run, oldest first, at most limit() of them: past the limit the
// oldest are dropped, so a day-long run keeps its memory bounded.
class TrafficHistory : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultLimit = 20000;

    struct Entry {
        QDateTime time;
        bool received = false;
        platform::Bytes bytes;
        QString decoded;
        bool note = false;  // a note of the run (the port opened), not a frame
    };
    enum class Direction { Both, Sent, Received };

    explicit TrafficHistory(QObject* parent = nullptr);

    void add(const QDateTime& time, bool received, const platform::Bytes& bytes);
    // A request cut short (Stop): the bytes that went out, with a decoding that
    // says so instead of reading them as a frame.
    void addCut(const QDateTime& time, const platform::Bytes& written, std::size_t frameSize);
    // "已停止，请求未发完（3/16 字节）": the decoding of a request cut short.
    static QString cutText(std::size_t written, std::size_t frameSize);
    // A line that is no frame: "端口  打开 NAME" at each opening of the port. Notes are
    // shown with every direction and never written into a saved file.
    void addNote(const QDateTime& time, const QString& text);
    void clear();
    // At least 1; a lower limit drops the oldest entries at once.
    void setLimit(int limit);
    int limit() const { return m_limit; }
    void setItemNamer(ItemNamer namer) { m_namer = std::move(namer); }
    // The open screens' names for function codes, asked as each frame arrives.
    void setFunctionNamer(FunctionNamer namer) { m_functionNamer = std::move(namer); }

    const std::deque<Entry>& entries() const { return m_entries; }
    // Entries of one direction whose line contains text (any case); empty text: all.
    std::vector<const Entry*> filtered(Direction direction, const QString& text) const;

    // "2026-03-31 17:30:05.123  发送  68 01 ...  读数据 ...": time, direction, bytes, decoding.
    static QString textLine(const Entry& entry);
    // Time, direction, bytes and decoding as one CSV record (quoted where needed).
    static QString csvLine(const Entry& entry);
    static QString csvHeader();

signals:
    void added();
    void trimmed();  // entries were dropped or cleared

private:
    std::deque<Entry> m_entries;
    int m_limit = kDefaultLimit;
    ItemNamer m_namer;
    FunctionNamer m_functionNamer;
};

}  // namespace screenqt
