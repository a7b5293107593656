#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "common/screen/Screen.h"

namespace cli {

// Finds the screen a name means: its menu caption with or without the access
// key, or "MENU/CAPTION". -1 with a reason when none or several match.
int findScreen(const std::vector<screen::ScreenEntry>& entries, const QString& name,
               QString& error);

// The name of every shown control as the command line prints and accepts it,
// outermost part first: GROUP/CAPTION, or GROUP/ROW/COLUMN for a grid cell. Where
// two shown controls would share a name: a field beside a tick box of the same
// caption gets "值" after it; otherwise the caption of the tick box or label that
// starts the control's row goes in front of its caption. Hidden controls and
// labels get an empty name.
std::vector<QStringList> controlNames(const std::vector<screen::Control>& controls);

// Finds the shown control a caption means among the controls of the given kinds:
// its name, its caption, or "GROUP/CAPTION" where the caption alone is not unique.
// A read-only control is refused; so is a disabled one when `nowEnabled` (a hook
// may still enable it before the step runs, so checks ahead of the run pass false).
int findControl(const std::vector<screen::Control>& controls, const QString& caption,
                const std::vector<screen::ControlKind>& kinds, QString& error,
                bool nowEnabled = true);

// Finds a radio button or list entry by its text, optionally preceded by the
// group's and the control's captions ("DTR控制/发送时/低").
struct Choice {
    int control = -1;
    int entry = -1;
};
Choice findChoice(const std::vector<screen::Control>& controls, const QString& caption,
                  QString& error, bool nowEnabled = true);

// Finds a button by its current or its original caption.
int findButton(const std::vector<screen::Button>& buttons, const QString& caption, QString& error);

}  // namespace cli
