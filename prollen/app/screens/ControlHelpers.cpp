/*
 * Builds the screen Control and Button values the screens use. Each control factory starts from
 * base(), which sets the caption, kind, group and grid position, and then stores a pointer to the
 * caller's variable. The control therefore reads and writes that variable directly, and the
 * variable must outlive the control. The button factories set the role and whether the button
 * talks to the meter; closeButton always ends up with a callable handler.
 */
#include "ControlHelpers.h"

namespace prollen::ui {

using screen::Control;
using screen::ControlKind;

namespace {

// Holds the fields that every control kind shares, so each factory sets only what is specific to
// its kind.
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

Control radio(const QString& caption, const QStringList& choices, int* value, const QString& group,
              int row, int column) {
    Control c = base(caption, ControlKind::Radio, group, row, column);
    c.choices = choices;
    // Radio choices are bound to an int, which holds the index of the chosen entry in `choices`.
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

Control secret(const QString& caption, QString* value, int maxLength) {
    // A secret field is a text field built with text's remaining defaults for group and position,
    // with only `secret` set on top.
    Control c = text(caption, value, maxLength);
    c.secret = true;
    return c;
}

screen::Button closeButton(const QString& caption, std::function<void()> handler, bool isDefault) {
    screen::Button b;
    b.caption = caption;
    b.role = screen::ButtonRole::Close;
    b.talksToMeter = false;
    b.isDefault = isDefault;
    // An empty handler becomes a no-op, so pressing a close button never calls an empty
    // std::function.
    b.handler = handler ? std::move(handler) : [] {};
    return b;
}

screen::Button meterButton(const QString& caption, std::function<void()> handler, bool isDefault) {
    screen::Button b;
    b.caption = caption;
    b.role = screen::ButtonRole::Action;
    b.talksToMeter = true;
    b.isDefault = isDefault;
    // Unlike closeButton, the handler is stored as given and may be empty.
    b.handler = std::move(handler);
    return b;
}

}  // namespace prollen::ui
