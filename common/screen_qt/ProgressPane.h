#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

namespace screenqt {

// A status-bar pane beside the message pane: "第 n / N 项" and a progress bar
// while a pass of several items runs, hidden otherwise.
class ProgressPane : public QWidget {
    Q_OBJECT
public:
    explicit ProgressPane(QWidget* parent = nullptr);

    // Item `done` of `total` is under way; total 0 hides the pane.
    void showProgress(int done, int total);
    QString text() const;
    QProgressBar* bar() const { return m_bar; }

    static QString progressText(int done, int total);

private:
    QLabel* m_label;
    QProgressBar* m_bar;
};

}  // namespace screenqt
