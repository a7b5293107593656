// quarvel: the DL/T 645 communication test bench.
#include <QApplication>
#include <QCommandLineParser>
#include <QRegularExpression>
#include <QTextStream>

#include "Quarvel.h"
#include "common/platform/SettingsStore.h"
#include "common/screen_qt/SettingsWarning.h"
#include "common/screen_qt/HelpOrVersion.h"
#include "common/screen_qt/StartTrace.h"

int main(int argc, char** argv) {
    screenqt::startMark("main");
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Quarvel通信测试软件: the multi-protocol DL/T 645 test bench.\n"
        "Talks to electricity meters on an RS-485 bus through a serial port: the Anhui\n"
        "three-phase suite, the Zhejiang, Jiangsu, Changsha and Shanghai protocol screens,\n"
        "a Modbus RTU meter reader, GPS time synchronisation and a clock comparison. The\n"
        "main window shows every frame sent (red) and received (blue)."));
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
    const QCommandLineOption demoAddress(
        QStringLiteral("demo-address"),
        QStringLiteral("The simulated meter's address, 12 hexadecimal digits (implies --demo)."),
        QStringLiteral("ADDRESS"));
    parser.addOptions({demo, settings, screenshots, demoAddress});
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("A saved traffic file to show."),
                                 QStringLiteral("[file]"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QP_VERSION));
    // Help and version are handled by a core application before any QApplication exists; process()
    // prints and exits there, so control never reaches the lines below for them.
    if (screenqt::asksHelpOrVersion(argc, argv)) {
        QCoreApplication core(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("quarvel"));
        parser.process(core);  // prints the help or the version and exits
    }
    QApplication app(argc, argv);
    screenqt::startMark("application");
    // The full parse happens only now that the application exists; an unknown option makes
    // process() report it and exit.
    parser.process(app);

    quarvel::AppOptions options;
    // Screenshots are always taken against the simulated meter, so --screenshots turns demo mode
    // on as well.
    options.demo = parser.isSet(demo) || parser.isSet(screenshots);
    options.settingsFile = parser.value(settings);
    if (parser.isSet(demoAddress)) {
        // The anchored pattern wants exactly 12 hex digits after trimming and upper-casing: "
        // 0123456789ab " becomes "0123456789AB" and passes, while "12345" fails and the program
        // ends with code 2.
        static const QRegularExpression kAddress(QStringLiteral("^[0-9A-Fa-f]{12}$"));
        options.demoAddress = parser.value(demoAddress).trimmed().toUpper();
        if (!kAddress.match(options.demoAddress).hasMatch()) {
            QTextStream(stderr) << "quarvel: --demo-address needs 12 hexadecimal digits\n";
            // Exit code 2 marks bad command-line input (here and for a refused settings file); 1
            // marks a failed screenshot run.
            return 2;
        }
        options.demo = true;
    }
    if (!options.settingsFile.isEmpty()) {
        // A path that is no settings file is refused before anything reads or writes it.
        QString error, warning;
        if (!platform::QtSettingsStore::checkFile(options.settingsFile, error, &warning)) {
            QTextStream(stderr) << "quarvel: " << error << '\n';
            return 2;
        }
        // A warning is only printed: start-up goes on with the given file.
        if (!warning.isEmpty()) QTextStream(stderr) << "quarvel: warning: " << warning << '\n';
    }
    // Only the first positional argument is used; any further ones are ignored.
    if (!parser.positionalArguments().isEmpty())
        options.documentPath = parser.positionalArguments().constFirst();

    quarvel::CQuarvelApp quarvelApp(options);
    if (parser.isSet(screenshots)) {
        // The screenshot run returns before app.exec(), so no event loop runs and the program ends
        // once the pictures are written or have failed.
        quarvelApp.InitInstance(false);
        QString error;
        if (!quarvelApp.saveScreenshots(parser.value(screenshots), &error)) {
            QTextStream(stderr) << "quarvel: " << error << '\n';
            return 1;
        }
        return 0;
    }
    quarvelApp.InitInstance();
    // The unusable-settings warning is shown only without --settings, since a given file was
    // already checked above.
    if (options.settingsFile.isEmpty())
        screenqt::warnIfSettingsUnusable(QStringLiteral("Quarvel"), QApplication::activeWindow());
    return app.exec();
}
