#pragma once

#include <QIcon>
#include <QSize>
#include <QString>

class QWidget;

namespace platform {
class SettingsStore;
}

namespace screenqt {

// Loads Qt's own Chinese texts (standard buttons, file and print dialogs, the edit
// field's context menu) from the translations Qt was installed with. Once per run;
// false when they are not installed.
bool installQtChinese();

// The programs' own icons, drawn here so they look the same whatever the desktop theme.
enum class AppIcon { New, Open, Save, Cut, Copy, Paste, Print, About, Quarvel, Prollen, History };
QIcon appIcon(AppIcon which);

// Window geometry kept in the program's settings (section "Window", key "Geometry").
// Without a stored geometry the window gets firstSize, centred; a stored one that is
// damaged or lies off every screen counts as none.
void restoreWindowGeometry(QWidget& window, platform::SettingsStore& store, QSize firstSize);
void saveWindowGeometry(const QWidget& window, platform::SettingsStore& store);

}  // namespace screenqt
