#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "common/screen/Screen.h"

class QTextStream;

namespace platform {
class Clock;
class OverlaySettingsStore;
class UserHost;
}  // namespace platform

namespace cli {

// What a program's link is built from for one run.
struct LinkSetup {
    platform::OverlaySettingsStore& settings;  // the store with the --setting overrides
    platform::UserHost& host;                  // records everything for the JSON document
    platform::Clock& clock;
    bool demo = false;  // --demo: attach the simulated meter
    QString port;       // --port: "COMn" or a device path; empty: the settings' port
};

// Whatever keeps a program's link alive for the run (port, simulated meter, link
// object and its binding as the process-wide link). Destroyed after the run.
class Attachment {
public:
    virtual ~Attachment() = default;
};

// The program-specific parts of a command-line front end.
struct Program {
    QString name;          // "quarvel-cli"
    QString settingsName;  // settings store of the program: "Quarvel"
    QString section;       // section --setting overrides: "kvl485"
    // Builds the link on the chosen line; null with a reason when it cannot.
    std::function<std::unique_ptr<Attachment>(LinkSetup& setup, QString& error)> attach;
    // The program's screens, made once the link is attached.
    std::function<std::unique_ptr<screen::ScreenCatalog>()> catalog;
};

// Runs one command line (arguments after the program name). Prints the JSON
// document to `out`, errors and usage to `err`. Returns the exit code: 0 done
// (also when a pass failed on the line), 2 bad option or caption, 1 the run
// could not start.
int runCli(const Program& program, const QStringList& args, QTextStream& out, QTextStream& err);

// For --port: overrides the program's port key so the link opens the named port.
// "COMn" sets portKey to n; a device path maps COM1 to it and sets portKey to 1.
bool overridePort(platform::OverlaySettingsStore& settings, const QString& section,
                  const QString& portKey, const QString& port, QString& error);

}  // namespace cli
