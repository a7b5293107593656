#pragma once

#include <QDialog>

namespace prollen {

// "关于 prollen": the program icon, its one line and 确定.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

}  // namespace prollen
