#pragma once

#include <QDialog>
#include <QString>
#include <atomic>
#include <memory>
#include <vector>

#include "common/screen/Screen.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace screenqt {

class PassRunner;
class StoppableHost;

// The modal dialog of a screen, built from its declaration: group boxes with
// grids, tick boxes, radio groups, lists, text fields with length limits and
// integer fields with range checks. An Action button that talks to the meter
// runs on a worker thread; meanwhile the controls are disabled and 停止 (or Esc)
// ends the pass after its current request.
class ScreenDialog : public QDialog {
    Q_OBJECT
public:
    ScreenDialog(screen::Screen& screen, StoppableHost& host, QWidget* parent = nullptr);
    ~ScreenDialog() override;

    // Calls the screen's opening() and shows the fields.
    void prepare();
    // prepare(), then runs the dialog modally.
    int run();

    // The screen's context: "show the fields", "take the values in" (also from
    // the pass thread) and a close request that takes effect after the handler.
    void showFields();
    bool takeValues();
    void requestClose() { m_closeRequested = true; }

    // Caption of the button that closed the dialog; empty when closed otherwise.
    QString closedBy() const { return m_closedBy; }
    bool passRunning() const;

    // Presses a button as a click would (tests, scripted use). False when no
    // enabled button has that caption.
    bool press(const QString& caption);
    QPushButton* button(const QString& caption) const;
    QPushButton* stopButton() const { return m_stopButton; }
    // The widget that edits control `index` of the declaration (null for labels).
    QWidget* editor(int index) const;
    int controlCount() const { return static_cast<int>(m_fields.size()); }

signals:
    void passStarted();
    void passFinished();

public slots:
    // Escape and the close box: stop a running pass, else press the escape button.
    void reject() override;

private:
    class Context;
    struct Field {
        screen::Control control;
        QWidget* cell = nullptr;
        QLineEdit* edit = nullptr;
        QCheckBox* box = nullptr;
        QButtonGroup* group = nullptr;
        std::vector<QRadioButton*> radios;
        QComboBox* combo = nullptr;
    };
    // What a control's bound member holds, to see what an edit hook changed.
    struct BoundValue {
        QString text;
        int number = 0;
        bool checked = false;
        bool operator==(const BoundValue&) const = default;
    };
    struct ButtonSlot {
        screen::Button button;
        QPushButton* widget = nullptr;
    };

    void build();
    QWidget* makeCell(Field& field);
    void pressIndex(int index);
    void runHandler(int index);
    void afterHandler(int index);
    void onPassFinished();
    void setEditable(bool editable);
    void refreshButtonCaptions();
    void showFieldsNow();
    void showField(Field& field);
    // The user changed the text of field `index`: its value, its hook, what the hook changed.
    void onEdited(int index);
    static BoundValue boundValue(const screen::Control& control);
    bool takeValuesNow();
    void finishClose();
    bool onUiThread() const;

    screen::Screen& m_screen;
    StoppableHost& m_host;
    std::unique_ptr<Context> m_context;
    PassRunner* m_runner = nullptr;
    std::vector<Field> m_fields;
    std::vector<ButtonSlot> m_buttons;
    QPushButton* m_stopButton = nullptr;
    QString m_closedBy;
    int m_runningButton = -1;
    std::atomic<bool> m_closeRequested{false};
};

}  // namespace screenqt
