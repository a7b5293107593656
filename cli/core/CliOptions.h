#pragma once

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace cli {

// One step after a screen's name, run in the order given.
struct Action {
    enum class Kind { Set, Tick, Untick, Choose, Press, Open, Close };
    Kind kind = Kind::Press;
    QString caption;  // control, entry or button caption (may be "GROUP/CAPTION"); Close: empty
    QString text;     // Set: the new text
};

// One screen of the run: its name and the steps that act on it (and on the child
// windows opened from it).
struct ScreenRun {
    QString screen;
    std::vector<Action> actions;
};

struct Options {
    bool help = false;
    bool version = false;  // --version: print the program's name and version
    bool list = false;
    QString settingsFile;                               // --settings FILE
    std::vector<std::pair<QString, QString>> settings;  // --setting KEY=VALUE
    QString port;                                       // --port COMn|PATH
    bool yes = false;                                   // --yes / --no (the default)
    bool demo = false;
    // --demo-address ADDR (repeatable, implies --demo): the simulated meters' addresses.
    QStringList demoAddresses;
    bool showSecrets = false;  // --show-secrets: masked fields printed in clear
    // --set-system-clock: a screen that sets the clock sets this machine's clock;
    // without it, the program's own clock.
    bool setSystemClock = false;
    // The screens in the order named; a bare "--" ends one screen's steps.
    std::vector<ScreenRun> screens;
};

// Parses the arguments after the program name. False with a reason on error.
bool parseOptions(const QStringList& args, Options& out, QString& error);

// The usage text, with the program's name in it.
QString usageText(const QString& program);

// What --help prints: the usage text and every option with what it does.
QString helpText(const QString& program);

}  // namespace cli
