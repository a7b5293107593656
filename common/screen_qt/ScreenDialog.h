#pragma once

#include <QDialog>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "common/screen/Screen.h"

class QButtonGroup;
class QVBoxLayout;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QToolButton;

namespace screenqt {

class PassRunner;
class StoppableHost;

// The modal dialog of a screen, built from its declaration: group boxes with
// grids, tick boxes, radio groups, lists, text fields with length limits, classes
// and a show/hide toggle for secrets, integer fields with range checks, indicators
// and multi-line texts. Change hooks run as the user changes a control. Groups go
// side by side in as many columns as fit 1024x768, with a scroll area beyond.
// An Action button that talks to the meter runs on a worker thread; meanwhile the
// controls are disabled and 停止 (or Esc) ends the pass after its current request;
// 停止 stands in its own place, greyed while idle.
// An OpenChild button shows the child screen as a modal dialog over this one.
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
    // The widget that edits or shows control `index` of the declaration (null for labels).
    QWidget* editor(int index) const;
    int controlCount() const { return static_cast<int>(m_fields.size()); }
    // The item name the open screens give an identifier, the topmost screen first;
    // empty when none names it. For the traffic history.
    static QString shownItemName(quint16 identifier);
    // The screen of the topmost dialog shown, or null.
    static const screen::Screen* topmostShownScreen();
    // The show/hide toggle beside a secret field (null for other controls).
    QToolButton* secretToggle(int index) const;
    // The scroll area around the groups; null when the screen fits without one.
    QScrollArea* scrollArea() const { return m_scroll; }

    // Captions of the buttons that open a child window.
    QStringList childButtons() const;
    // Opens the child window of an OpenChild button as its click does (modal).
    // With `whileShown` the child is shown without a modal loop, handed to it and
    // then closed (screenshots). False when no such button or nothing opened.
    bool openChild(const QString& caption,
                   const std::function<void(ScreenDialog&)>& whileShown = {});

signals:
    void passStarted();
    void passFinished();

public slots:
    // Escape: stop a running pass, else press the escape button (as the close box does).
    void reject() override;

protected:
    // The close box during a pass stops it and closes the window once it has ended.
    void closeEvent(QCloseEvent* event) override;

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
        QLabel* indicator = nullptr;
        QPlainTextEdit* plain = nullptr;
        QToolButton* reveal = nullptr;
        // A field row's caption and what follows its editor (pick, reveal, unit), so
        // the fields of one column can be lined up.
        QLabel* label = nullptr;
        QWidget* tail = nullptr;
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
    QWidget* makeCell(Field& field, QWidget* parent);
    void connectChanges(int index);
    // Lines up the field rows sharing a column of a group: captions one width, editors
    // starting and ending at the same place.
    void lineUpFields(const std::vector<std::vector<int>>& columns);
    // Places the group boxes in columns that fit the screen, in a scroll area if need be.
    void arrangeSections(const std::vector<QWidget*>& sections, QVBoxLayout* outer,
                         int defaultColumns);
    void pressIndex(int index);
    bool openChildIndex(int index, const std::function<void(ScreenDialog&)>& whileShown);
    void runHandler(int index);
    void afterHandler(int index);
    void onPassFinished();
    void setEditable(bool editable);
    // Shows every control enabled or not as its bound state says (and the pass allows).
    void applyEnabled();
    bool fieldEnabled(const Field& field) const;
    void refreshButtonCaptions();
    void showFieldsNow();
    void showField(Field& field);
    // The user changed control `index`: its value, its hook, what the hook changed.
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
    QScrollArea* m_scroll = nullptr;
    bool m_editable = true;
    bool m_showing = false;  // moving values into the controls: not the user's change
    QString m_closedBy;
    int m_runningButton = -1;
    std::atomic<bool> m_closeRequested{false};
    bool m_closeAfterPass = false;
};

}  // namespace screenqt
