#pragma once

#include <QString>
#include <cstdint>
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
    // A state shown, never edited: a greyed or lit label (or button face). Its text
    // is *text when bound, else the caption; it is lit while *checked (unbound: lit).
    Indicator,
    MultiLine,  // several lines of text bound to a QString; readOnly for a display
};

// What a text field accepts, checked when the values are taken (empty text passes
// unless the screen asks for filled fields before a pass).
enum class FieldClass {
    Any,
    Digits,     // 0-9 only
    HexDigits,  // 0-9, A-F (typed a-f is converted to upper case)
    Upper,      // any text; typed lower case letters become upper case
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
    QStringList choices;    // Radio, List: entry texts in order; Text: suggestions offered
    bool readOnly = false;  // shown, not edited by the user
    bool visible = true;    // hidden controls still hold their values
    int row = -1;           // place in its group's grid; -1 = next row
    int column = -1;        // -1 = first column
    QString unit;           // Text, Integer: text shown after the field ("ms", "次后结束")
    int perRow = 0;         // Radio: entries per row of the group; 0 = all in one row
    bool secret = false;    // Text: typed and shown masked; never printed in clear
    // false: the caption names the control (command line, tests) but is not shown.
    bool captionShown = true;
    // Called after the user changed the control (typed text, ticked or unticked,
    // chose an entry), once the new value is in the bound member. Values it changes,
    // and the enabled state of every control, are shown at once.
    std::function<void()> edited;
    // Text: the class of characters accepted; exactLength > 0: a filled field must
    // have exactly this many characters.
    FieldClass fieldClass = FieldClass::Any;
    int exactLength = 0;
    // Text: only printable ASCII (the field goes on the line one byte a character).
    bool asciiOnly = false;
    // MultiLine: lines shown without scrolling.
    int lines = 4;
    // Bound enabled state: the control can be changed only while *enabled is true
    // (a hook may switch it). Null: enabled unless readOnly.
    const bool* enabled = nullptr;
    // Tick-box grids: the row and column headers the cell sits under. When set, the
    // dialog shows them once at the grid's edges and the command line names the cell
    // GROUP/ROW/COLUMN; the caption then need not be shown beside the box.
    QString rowHeader;
    QString columnHeader;

    bool isEnabled() const { return enabled ? *enabled : !readOnly; }
};

enum class ButtonRole {
    Action,     // runs a pass (may talk to the meter); the dialog stays open
    Close,      // runs its handler, then closes the screen
    OpenChild,  // opens another screen as a child window over this one
};

class Screen;

struct Button {
    QString caption;                       // caption when the screen is built
    const QString* liveCaption = nullptr;  // set when the handler changes the caption (全选/全清)
    ButtonRole role = ButtonRole::Action;
    bool isDefault = false;    // pressed by Enter
    bool talksToMeter = true;  // Action passes that only move values set this false
    bool takesValues = true;   // false: pressed without taking (and checking) the fields
    std::function<void()> handler;
    // OpenChild: hands the values over (address header, password block) and returns
    // the child screen, which the parent owns; null: nothing opens (the parent told
    // the user why). childClosed is called after the child closed, whichever way.
    std::function<Screen*()> openChild;
    std::function<void(Screen*)> childClosed;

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
    // The name of this screen's item read or written with a DL/T 645 data identifier
    // (0x9010), so a traffic history can name it; empty when the screen has none.
    virtual QString itemName(std::uint16_t /*identifier*/) const { return {}; }

    // Front ends take the values before each button's handler and show them
    // afterwards; handlers call these for the refreshes in between.
    void setContext(ScreenContext* context) { m_context = context; }
    ScreenContext* context() const { return m_context; }

    // Before a pass that writes several items: every given field must be filled and
    // valid for its class and length. False with a message naming the first field
    // that is not (nothing has been sent yet). Fields are found by their bound member.
    bool checkFilled(const std::vector<const QString*>& fields, QString& message);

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
    // The simulated-meter persona the screen talks to in demo mode; empty: the
    // program's default persona.
    QString persona;

    bool available() const { return static_cast<bool>(open); }
};

// The screens of one program, in menu order. Owns the persistent screens.
class ScreenCatalog {
public:
    virtual ~ScreenCatalog() = default;
    virtual std::vector<ScreenEntry> entries() = 0;

    // Set by whoever owns the line (demo mode: switch the simulated meter's
    // persona); the front ends call entryOpening() before each entry's open().
    std::function<void(const ScreenEntry&)> beforeOpen;
    void entryOpening(const ScreenEntry& entry) {
        if (beforeOpen) beforeOpen(entry);
    }
};

// "综合信息(&Z)" -> "综合信息"; "接收()" stays as it is apart from an access key.
QString stripAccessKey(const QString& caption);

}  // namespace screen
