// prollen: the multi-function meter protocol test program.
#include <QApplication>
#include <QCommandLineParser>
#include <QTextStream>

#include "Prollen.h"
#include "common/platform/SettingsStore.h"
#include "common/screen_qt/SettingsWarning.h"
#include "common/screen_qt/HelpOrVersion.h"
#include "common/screen_qt/StartTrace.h"

// Exit codes: 2 for a settings file refused by the check, 1 when screenshots cannot be written, 0
// after screenshots, else the event loop's result.
int main(int argc, char** argv) {
    screenqt::startMark("main");
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "岚溪多功能电表通讯规约测试软件: the multi-function meter protocol test program.\n"
        "Talks to a DL/T 645 meter on an RS-485 bus through a serial port: basic commands\n"
        "(broadcast clock, device address, rate, passwords, demand reset, meter clear),\n"
        "energy and demand reads, the variable table, parameter tables, load records, a\n"
        "single-phase meter screen and free commands typed as hexadecimal text. The main\n"
        "window shows the raw traffic."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption demo(QStringLiteral("demo"),
                                  QStringLiteral("Attach the simulated meter instead of a port."));
    const QCommandLineOption settings(QStringLiteral("settings"),
                                      QStringLiteral("Use this settings file."),
                                      QStringLiteral("FILE"));
    const QCommandLineOption screenshots(
        QStringLiteral("screenshots"),
        QStringLiteral("Write PNG pictures of the main window and every screen, then exit."),
        QStringLiteral("DIR"));
    parser.addOptions({demo, settings, screenshots});
    QCoreApplication::setApplicationVersion(QStringLiteral(QP_VERSION));
    // Help and version are handled with only a QCoreApplication, so they print without starting
    // the GUI; process exits there.
    if (screenqt::asksHelpOrVersion(argc, argv)) {
        QCoreApplication core(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("prollen"));
        parser.process(core);  // prints the help or the version and exits
    }
    QApplication app(argc, argv);
    screenqt::startMark("application");
    parser.process(app);

    prollen::AppOptions options;
    // Screenshot mode always uses the simulated meter, so no real port is needed.
    options.demo = parser.isSet(demo) || parser.isSet(screenshots);
    options.settingsFile = parser.value(settings);
    if (!options.settingsFile.isEmpty()) {
        // A path that is no settings file is refused before anything reads or writes it.
        QString error, warning;
        // A warning still lets the program run; only a failed check stops it.
        if (!platform::QtSettingsStore::checkFile(options.settingsFile, error, &warning)) {
            QTextStream(stderr) << "prollen: " << error << '\n';
            return 2;
        }
        if (!warning.isEmpty()) QTextStream(stderr) << "prollen: warning: " << warning << '\n';
    }
    prollen::CProllenApp prollenApp(options);
    if (parser.isSet(screenshots)) {
        // Not shown and without start-up, so no message box blocks the pictures.
        prollenApp.InitInstance(false, false);
        QString error;
        if (!prollenApp.saveScreenshots(parser.value(screenshots), &error)) {
            QTextStream(stderr) << "prollen: " << error << '\n';
            return 1;
        }
        return 0;
    }
    prollenApp.InitInstance();
    // Only the user's own store is tested here; a named file has already been checked above.
    if (options.settingsFile.isEmpty())
        screenqt::warnIfSettingsUnusable(QStringLiteral("Prollen"), QApplication::activeWindow());
    return app.exec();
}
