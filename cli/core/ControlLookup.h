#pragma once

#include <QString>
#include <vector>

#include "common/screen/Screen.h"

namespace cli {

// Finds the screen a name means: its menu caption with or without the access
// key, or "MENU/CAPTION". -1 with a reason when none or several match.
int findScreen(const std::vector<screen::ScreenEntry>& entries, const QString& name,
               QString& error);

// Finds the control a caption means among the controls of the given kinds: its
// caption, or "GROUP/CAPTION" where the caption alone is not unique.
int findControl(const std::vector<screen::Control>& controls, const QString& caption,
                const std::vector<screen::ControlKind>& kinds, QString& error);

// Finds a radio button or list entry by its text, optionally preceded by the
// group's and the control's captions ("DTR控制/发送时/低").
struct Choice {
    int control = -1;
    int entry = -1;
};
Choice findChoice(const std::vector<screen::Control>& controls, const QString& caption,
                  QString& error);

// Finds a button by its current or its original caption.
int findButton(const std::vector<screen::Button>& buttons, const QString& caption, QString& error);

}  // namespace cli
