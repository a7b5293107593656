#pragma once

#include <QDialog>

#include "TrafficHistory.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QLabel;

namespace screenqt {

// "通信记录": every frame of the run with its time to the millisecond, direction,
// bytes and decoding; filter by direction and text, search, copy, save as text or
// CSV, and the limit of lines kept. Not modal: it follows the traffic as it comes.
class TrafficHistoryWindow : public QDialog {
    Q_OBJECT
public:
    explicit TrafficHistoryWindow(TrafficHistory& history, QWidget* parent = nullptr);

    // Shown lines as text (what 复制 puts on the clipboard).
    QString shownText() const;
    // Writes the shown lines to path: CSV when the name ends in .csv, else text.
    bool saveTo(const QString& path, QString* error = nullptr) const;
    // Selects the next shown line containing text after the cursor; false if none.
    bool findNext(const QString& text);

    QComboBox* directionBox() const { return m_direction; }
    QLineEdit* filterField() const { return m_filter; }

private:
    void refill();
    void appendLatest();
    TrafficHistory::Direction direction() const;
    void onSave();

    TrafficHistory& m_history;
    QComboBox* m_direction = nullptr;
    QLineEdit* m_filter = nullptr;
    QLineEdit* m_search = nullptr;
    QSpinBox* m_limit = nullptr;
    QPlainTextEdit* m_lines = nullptr;
    QLabel* m_count = nullptr;
    int m_shownCount = 0;  // lines shown after the filter
};

}  // namespace screenqt
