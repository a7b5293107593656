#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "Screen.h"

// Small builders for the control and button declarations of screens.
namespace screen {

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

// A button that closes the screen after its handler (no handler: just closes).
Button closeButton(const QString& caption, std::function<void()> handler = {},
                   bool isDefault = false);
// A button whose handler talks to the meter; it closes the screen itself when done.
Button meterButton(const QString& caption, std::function<void()> handler, bool isDefault = false);

}  // namespace screen
