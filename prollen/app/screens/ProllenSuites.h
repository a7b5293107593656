#pragma once

#include <QString>
#include <functional>
#include <map>
#include <memory>

#include "common/screen/Screen.h"

namespace prollen {

class CProllenComm;

// The simulated-meter persona of Prollen's screens in demo mode.
inline const QString kProllenPersona = QStringLiteral("prollen");

// What Prollen's suites register, by menu caption: screens made afresh at each
// opening and menu commands that have no screen.
class ProllenRegistry {
public:
    using Factory = std::function<std::unique_ptr<screen::Screen>()>;
    struct Registered {
        Factory make;               // a screen, or
        std::function<void()> run;  // a command
        QString persona = kProllenPersona;
    };

    explicit ProllenRegistry(CProllenComm& comm) : m_comm(comm) {}

    CProllenComm& comm() const { return m_comm; }
    // `persona`: the simulated meter the screen talks to in demo mode.
    void screen(const QString& caption, Factory make, const QString& persona = kProllenPersona) {
        m_items[caption].make = std::move(make);
        m_items[caption].persona = persona;
    }
    void command(const QString& caption, std::function<void()> run) {
        m_items[caption].run = std::move(run);
    }
    const Registered* find(const QString& caption) const {
        const auto it = m_items.find(caption);
        return it == m_items.end() ? nullptr : &it->second;
    }

private:
    CProllenComm& m_comm;
    std::map<QString, Registered> m_items;
};

// Every file prollen/app/screens/suite_<name>.cpp defines
//     void prollen::registerSuite_<name>(ProllenRegistry& registry);
// the build generates this function to call them all, so a new suite adds its
// files and edits no list.
void installProllenSuites(ProllenRegistry& registry);

}  // namespace prollen
