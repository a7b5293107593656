#pragma once

#include <QString>

class QWidget;

namespace screenqt {

// The program's own settings file when it exists but is no settings file: the
// store never writes over it, so the user is told once that changes will not be
// kept. Returns the text shown (empty when the file is fine or missing).
QString warnIfSettingsUnusable(const QString& program, QWidget* parent);

}  // namespace screenqt
