#pragma once

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "ProllenSuites.h"
#include "common/screen/Screen.h"

namespace prollen {

class CProllenComm;

// One entry of Prollen's menu bar, in menu order.
struct MenuItem {
    enum class Kind {
        Screen,      // opens a modal screen
        Command,     // runs a command without a screen
        Disabled,    // shown, never enabled
        Exit,        // ends the program
        HelpTopics,  // the platform's help command (no help content ships)
        About,       // the About box
    };
    QString menu;
    QString caption;
    QString prompt;  // status-bar text while highlighted
    Kind kind = Kind::Screen;
};

// The whole menu bar with captions and prompts.
const std::vector<MenuItem>& ProllenMenu();

// Prollen's screens and commands for the front ends, in the menu's order. The
// suites register them from their own files (ProllenSuites.h). Each opening makes
// the screen afresh; a command appears as a screen with one button of its caption.
// Menu screens that no suite registered appear without an opener (disabled).
class ProllenCatalog : public screen::ScreenCatalog {
public:
    explicit ProllenCatalog(CProllenComm& comm);

    std::vector<screen::ScreenEntry> entries() override;

    // The command of a menu caption (empty function when it has none).
    std::function<void()> command(const QString& caption) const;
    // Makes the screen of a menu caption afresh; null when it has none.
    std::unique_ptr<screen::Screen> makeScreen(const QString& caption) const;

private:
    ProllenRegistry m_registry;
    std::map<QString, std::unique_ptr<screen::Screen>> m_open;
};

}  // namespace prollen
