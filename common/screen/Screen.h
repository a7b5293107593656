#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace screen {

enum class ControlKind {
    Text,     // edit field bound to a QString, with a length limit
    Integer,  // edit field bound to an int, with a range
    Check,    // tick box bound to a bool
    Radio,    // radio group bound to an int: index of the chosen entry, -1 none
    List,     // list/combo box bound to an int: index of the chosen entry, -1 none
    Label,    // static text; caption only
};

// One control of a screen, bound to a member of the screen object. The Qt
// dialog, the command line and the tests are all built from these.
struct Control {
    QString caption;  // caption as the screen shows it (for fields: the label beside it)
    QString group;    // caption of the group box it sits in; empty for none
    ControlKind kind = ControlKind::Text;
    QString* text = nullptr;  // Text
    int* number = nullptr;    // Integer, Radio, List
    bool* checked = nullptr;  // Check
    int maxLength = 0;        // Text: at most this many characters; 0 no limit
    int minimum = 0;          // Integer range (inclusive)
    int maximum = 0;
    QStringList choices;    // Radio, List: entry texts in order
    bool readOnly = false;  // shown, not edited by the user
    bool visible = true;    // hidden controls still hold their values
    int row = -1;           // place in its group's grid; -1 = next row
    int column = -1;        // -1 = first column
    QString unit;           // Text, Integer: text shown after the field ("ms", "次后结束")
    int perRow = 0;         // Radio: entries per row of the group; 0 = all in one row
    bool secret = false;    // Text: typed and shown masked; never printed in clear
    // false: the caption names the control (command line, tests) but is not shown.
    bool captionShown = true;
    // Text, Integer: called after the user changed the control's text, once the
    // new value is in the bound member. Values it changes are shown at once.
    std::function<void()> edited;
};

enum class ButtonRole {
    Action,  // runs a pass (may talk to the meter); the dialog stays open
    Close,   // runs its handler, then closes the screen
};

struct Button {
    QString caption;                       // caption when the screen is built
    const QString* liveCaption = nullptr;  // set when the handler changes the caption (全选/全清)
    ButtonRole role = ButtonRole::Action;
    bool isDefault = false;    // pressed by Enter
    bool talksToMeter = true;  // Action passes that only move values set this false
    bool takesValues = true;   // false: pressed without taking (and checking) the fields
    std::function<void()> handler;

    QString currentCaption() const { return liveCaption ? *liveCaption : caption; }
};

// What the front end offers a screen while it is shown.
class ScreenContext {
public:
    virtual ~ScreenContext() = default;
    // Moves the values into the controls ("show the fields").
    virtual void showFields() = 0;
    // Moves the controls into the values ("take the values in"); false when a
    // field was refused (the front end has told the user which).
    virtual bool takeValues() = 0;
    // Closes the screen (a handler that ends the dialog itself).
    virtual void close() = 0;
};

// A test screen: its values, its item table, its handlers and the declaration
// of its controls. No widgets: the front ends build their own from controls().
class Screen {
public:
    virtual ~Screen() = default;

    virtual QString title() const = 0;
    // The controls, bound to this object's members; stable for the object's life.
    virtual std::vector<Control> controls() = 0;
    virtual std::vector<Button> buttons() = 0;

    // Called each time the screen is about to be shown.
    virtual void opening() {}
    // Caption of the button that Escape and the window's close box press; empty: just close.
    virtual QString escapeButton() const { return {}; }

    // Front ends take the values before each button's handler and show them
    // afterwards; handlers call these for the refreshes in between.
    void setContext(ScreenContext* context) { m_context = context; }
    ScreenContext* context() const { return m_context; }

protected:
    void showFields() {
        if (m_context) m_context->showFields();
    }
    bool takeValues() { return m_context ? m_context->takeValues() : true; }
    void closeScreen() {
        if (m_context) m_context->close();
    }

private:
    ScreenContext* m_context = nullptr;
};

// One menu command that opens a screen.
struct ScreenEntry {
    QString menu;     // "安徽三相表(&A)"
    QString caption;  // "综合信息(&Z)"
    QString prompt;   // status-bar prompt while highlighted; may be empty
    // The screen to show: a persistent instance, or one made afresh for this opening.
    // Empty while the screen is not available: the front ends show the command disabled.
    std::function<Screen*()> open;
    // Called after the screen closed, whichever way (hand-overs, follow-up actions).
    std::function<void(Screen*)> closed;

    bool available() const { return static_cast<bool>(open); }
};

// The screens of one program, in menu order. Owns the persistent screens.
class ScreenCatalog {
public:
    virtual ~ScreenCatalog() = default;
    virtual std::vector<ScreenEntry> entries() = 0;
};

// "综合信息(&Z)" -> "综合信息"; "接收()" stays as it is apart from an access key.
QString stripAccessKey(const QString& caption);

}  // namespace screen
