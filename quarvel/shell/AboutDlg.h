#pragma once

#include <QDialog>

namespace quarvel {

// "关于 Quarvel": the program icon, the version text and one OK button.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

}  // namespace quarvel
