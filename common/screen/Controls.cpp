/*
 * Builders that each return a Control or Button filled for one kind of control or role, so a
 * screen's controls() and buttons() can declare their tables with one call per entry. Every
 * control builder starts from base(), which sets the fields all kinds share, and then binds the
 * pointer for its kind: text, number or checked. The button builders stack on one another:
 * valueButton is a meterButton with talksToMeter cleared, and saveButton is a valueButton whose
 * handler closes the screen through its context. tableText keeps one shared QString per literal
 * address in a static map guarded by a mutex.
 */
#include "Controls.h"

#include <mutex>
#include <unordered_map>

namespace screen {

// Null or empty input returns an empty QString at once and adds nothing to the cache. Otherwise
// try_emplace inserts an empty entry only on a first lookup, and the conversion fills it just
// then. So a table rebuilt at every opening from the same literal converts once and later gets the
// stored copy. Two literals with equal text but different addresses get separate entries.
QString tableText(const char* literal) {
    if (!literal || !*literal) return {};
    // The map is static and shared by every caller, so the mutex covers the lookup and the first
    // fill together.
    static std::mutex mutex;
    static std::unordered_map<const char*, QString> texts;
    std::lock_guard lock(mutex);
    auto [it, added] = texts.try_emplace(literal);
    if (added) it->second = QString::fromUtf8(literal);
    return it->second;
}

namespace {

// Fields this sets are the ones every control builder shares; the kind-specific pointers stay null
// until the caller binds them.
Control base(const QString& caption, ControlKind kind, const QString& group, int row, int column) {
    Control c;
    c.caption = caption;
    c.kind = kind;
    c.group = group;
    c.row = row;
    c.column = column;
    return c;
}

}  // namespace

// Radio binds the same int member as Integer and List: the index of the chosen entry, with -1 for
// none.
Control radio(const QString& caption, const QStringList& choices, int* value, const QString& group,
              int row, int column) {
    Control c = base(caption, ControlKind::Radio, group, row, column);
    c.choices = choices;
    c.number = value;
    return c;
}

Control check(const QString& caption, bool* value, const QString& group, int row, int column) {
    Control c = base(caption, ControlKind::Check, group, row, column);
    c.checked = value;
    return c;
}

Control text(const QString& caption, QString* value, int maxLength, const QString& group, int row,
             int column) {
    Control c = base(caption, ControlKind::Text, group, row, column);
    c.text = value;
    c.maxLength = maxLength;
    return c;
}

// Built on text(), so its kind stays Text with the same length limit; only the secret flag is
// added.
Control secret(const QString& caption, QString* value, int maxLength, const QString& group, int row,
               int column) {
    Control c = text(caption, value, maxLength, group, row, column);
    c.secret = true;
    return c;
}

Control integer(const QString& caption, int* value, int minimum, int maximum, const QString& group,
                int row, int column) {
    Control c = base(caption, ControlKind::Integer, group, row, column);
    c.number = value;
    c.minimum = minimum;
    c.maximum = maximum;
    return c;
}

// Both pointers may be null: an unbound lit counts as lit, and an unbound text falls back to the
// caption.
Control indicator(const QString& caption, const bool* lit, const QString* text,
                  const QString& group, int row, int column) {
    Control c = base(caption, ControlKind::Indicator, group, row, column);
    // The front ends only read an indicator's members.
    c.checked = const_cast<bool*>(lit);
    c.text = const_cast<QString*>(text);
    c.readOnly = true;
    return c;
}

Control multiLine(const QString& caption, QString* value, int lines, bool readOnly,
                  const QString& group, int row, int column) {
    Control c = base(caption, ControlKind::MultiLine, group, row, column);
    c.text = value;
    c.lines = lines;
    c.readOnly = readOnly;
    return c;
}

// No handler is set: the front end calls open to get the child, and closed, if given, after the
// child closes.
Button childButton(const QString& caption, std::function<Screen*()> open,
                   std::function<void(Screen*)> closed) {
    Button b;
    b.caption = caption;
    b.role = ButtonRole::OpenChild;
    b.talksToMeter = false;
    b.openChild = std::move(open);
    b.childClosed = std::move(closed);
    return b;
}

Button closeButton(const QString& caption, std::function<void()> handler, bool isDefault) {
    Button b;
    b.caption = caption;
    b.role = ButtonRole::Close;
    b.talksToMeter = false;
    b.isDefault = isDefault;
    // An empty handler is swapped for a no-op, so the front end can always call it before closing.
    b.handler = handler ? std::move(handler) : [] {};
    return b;
}

Button saveButton(Screen& screen, const QString& caption, std::function<bool()> save,
                  bool isDefault) {
    // The lambda holds screen by reference, so the screen must outlive the button. When save
    // returns true and the screen has a context, the screen closes. When save returns false, or
    // there is no context, the screen stays open.
    Button b = valueButton(caption, [&screen, save = std::move(save)] {
        if (save() && screen.context()) screen.context()->close();
    });
    b.isDefault = isDefault;
    return b;
}

Button valueButton(const QString& caption, std::function<void()> handler) {
    Button b = meterButton(caption, std::move(handler));
    b.talksToMeter = false;
    return b;
}

// Action is the base role; the other action builders change talksToMeter or wrap the handler.
Button meterButton(const QString& caption, std::function<void()> handler, bool isDefault) {
    Button b;
    b.caption = caption;
    b.role = ButtonRole::Action;
    b.talksToMeter = true;
    b.isDefault = isDefault;
    b.handler = std::move(handler);
    return b;
}

}  // namespace screen
