#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "Screen.h"

// Small builders for the control and button declarations of screens.
namespace screen {

// A caption from a screen's table of string literals (null: none), converted from
// UTF-8 once and shared from then on: a control table is built again at every
// opening, from the same literals. Only for literals, whose address is the key.
QString tableText(const char* literal);

Control radio(const QString& caption, const QStringList& choices, int* value,
              const QString& group = {}, int row = -1, int column = -1);
Control check(const QString& caption, bool* value, const QString& group = {}, int row = -1,
              int column = -1);
Control text(const QString& caption, QString* value, int maxLength, const QString& group = {},
             int row = -1, int column = -1);
// A password field: typed and shown masked, never printed in clear.
Control secret(const QString& caption, QString* value, int maxLength, const QString& group = {},
               int row = -1, int column = -1);
Control integer(const QString& caption, int* value, int minimum, int maximum,
                const QString& group = {}, int row = -1, int column = -1);

// A state shown as a greyed or lit label: lit while *lit; its text is *text when given.
Control indicator(const QString& caption, const bool* lit, const QString* text = nullptr,
                  const QString& group = {}, int row = -1, int column = -1);
// Several lines of text; readOnly for a display.
Control multiLine(const QString& caption, QString* value, int lines, bool readOnly,
                  const QString& group = {}, int row = -1, int column = -1);

// A button that opens a child screen: `open` hands the values over and returns the
// child (null: nothing opens); `closed` takes values back after it closed.
Button childButton(const QString& caption, std::function<Screen*()> open,
                   std::function<void(Screen*)> closed = {});

// A button that closes the screen after its handler (no handler: just closes).
Button closeButton(const QString& caption, std::function<void()> handler = {},
                   bool isDefault = false);
// A button that saves and then closes the screen (确定, 保存退出): when `save`
// returns false (it told the user why) the screen stays open with the values typed.
Button saveButton(Screen& screen, const QString& caption, std::function<bool()> save,
                  bool isDefault = false);
// A button whose handler only moves values (全选, 帮助); it never opens the port.
Button valueButton(const QString& caption, std::function<void()> handler);
// A button whose handler talks to the meter; it closes the screen itself when done.
Button meterButton(const QString& caption, std::function<void()> handler, bool isDefault = false);

}  // namespace screen
