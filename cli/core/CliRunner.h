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
    QStringList demoAddresses;  // --demo-address: the simulated meters' addresses
};

// Whatever keeps a program's link alive for the run (port, simulated meter, link
// object and its binding as the process-wide link). Destroyed after the run.
class Attachment {
public:
    virtual ~Attachment() = default;
    // Opens the line before the first pass that talks to the meter (never for
    // --list or a run that only moves values). False with a reason when the port
    // cannot be opened; the link's own traces go to the host.
    virtual bool openLine(QString& error) {
        (void)error;
        return true;
    }
};

// The program-specific parts of a command-line front end.
struct Program {
    QString name;          // "quarvel-cli"
    QString settingsName;  // settings store of the program: "Quarvel"
    QString section;       // section --setting overrides: "kvl485"
    int ports = 0;         // the link's port numbers: COM1..COMn (0: no limit)
    // Builds the link on the chosen line; null with a reason when it cannot.
    std::function<std::unique_ptr<Attachment>(LinkSetup& setup, QString& error)> attach;
    // The program's screens, made once the link is attached.
    std::function<std::unique_ptr<screen::ScreenCatalog>()> catalog;
    // A screen named without --press or --open presses this button when it returns
    // a caption (a menu command that runs when named alone); may be empty.
    std::function<QString(const QString& screenName)> soleCommand;
    // FE bytes before each request of --scan (the program's framing).
    int scanPreamble = 4;
};

// Runs one command line (arguments after the program name). Prints the JSON
// document to `out`, errors, warnings and usage to `err`. Returns the exit code:
// 0 done (also when a pass failed on the line); 2 a bad option, settings file,
// port, caption or value, or a step the screen refused; 1 the run could not
// start; 73 a setting could not be saved (the JSON says which file);
// 74 the JSON document could not be written to `out`; 130 stopped by SIGINT or
// SIGTERM (the JSON gathered so far is printed).
int runCli(const Program& program, const QStringList& args, QTextStream& out, QTextStream& err);

struct Options;
class CliHost;

// Checks the screens, captions and values of a run's steps as a run does before it
// sends anything (the plan runner checks every meter's steps this way).
bool checkSteps(screen::ScreenCatalog& catalog, std::vector<screen::ScreenEntry>& entries,
                Attachment& attachment, CliHost& host, const Options& options, QString& error);
// The names of the controls a screen shows when it opens (as its JSON names them).
bool controlNamesOf(screen::ScreenCatalog& catalog, std::vector<screen::ScreenEntry>& entries,
                    const QString& screenName, QStringList& names, QString& error);

// True when a --port value has one of the accepted forms (COMn or a device path);
// with ports > 0, n must be one of the program's port numbers 1..ports.
bool portNameValid(const QString& port, QString& error, int ports = 0);

// Exit codes beyond the usual ones.
constexpr int kExitSettingsNotSaved = 73;
constexpr int kExitOutputLost = 74;

// Called first in main(): a standard stream (0, 1, 2) that was closed is opened
// on /dev/null, so no file or port the run opens takes its number (and gets the
// JSON document or the messages). Remembers whether standard output was closed.
void reserveStandardStreams();
bool standardOutputWasClosed();

// For --port: overrides the program's port key so the link opens the named port.
// "COMn" sets portKey to n; a device path maps COM1 to it and sets portKey to 1.
bool overridePort(platform::OverlaySettingsStore& settings, const QString& section,
                  const QString& portKey, const QString& port, QString& error);

}  // namespace cli
