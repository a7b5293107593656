#pragma once

#include <QString>

#include "Screen.h"

namespace screen {

// Reads an integer field's text as the dialogs do: decimal, optional sign and
// blanks around it; false when it is not a number or lies outside [minimum, maximum].
bool parseIntegerField(const QString& text, int minimum, int maximum, int& out);

// The message shown when an integer field is refused.
QString rangeMessage(int minimum, int maximum);

// The message shown when a text is longer than its field takes.
QString lengthMessage(int maxLength);

// The text a field of the given class holds after typing: HexDigits and Upper turn
// lower-case letters into upper case; other classes keep the text as it is.
QString normalizeFieldText(const Control& control, const QString& text);

// Checks a text field's text against its class, length limit and exact length.
// Empty text passes unless `required`. False with a message naming the field.
bool checkFieldText(const Control& control, const QString& text, bool required,
                    QString& message);

// "GROUP/CAPTION" as the front ends name a control (access keys removed; no group:
// caption); a grid cell with headers is "GROUP/ROW/COLUMN".
QString controlPath(const Control& control);

// The text of a control's value: the field text, the chosen entry ("" for none),
// "true"/"false" for a tick box.
QString controlValueText(const Control& control);

// Captions compare equal with or without access keys, and ignoring blanks
// (full-width ones included) when the exact form does not match.
bool captionMatches(const QString& candidate, const QString& wanted);

}  // namespace screen
