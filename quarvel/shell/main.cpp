// quarvel: the DL/T 645 communication test bench.
#include <QApplication>
#include <QCommandLineParser>
#include <QTextStream>

#include "Quarvel.h"
#include "common/platform/SettingsStore.h"
#include "common/screen_qt/SettingsWarning.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Quarvel通信测试软件"));
    parser.addHelpOption();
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
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("A saved traffic file to show."),
                                 QStringLiteral("[file]"));
    parser.process(app);

    quarvel::AppOptions options;
    options.demo = parser.isSet(demo) || parser.isSet(screenshots);
    options.settingsFile = parser.value(settings);
    if (!options.settingsFile.isEmpty()) {
        // A path that is no settings file is refused before anything reads or writes it.
        QString error, warning;
        if (!platform::QtSettingsStore::checkFile(options.settingsFile, error, &warning)) {
            QTextStream(stderr) << "quarvel: " << error << '\n';
            return 2;
        }
        if (!warning.isEmpty()) QTextStream(stderr) << "quarvel: warning: " << warning << '\n';
    }
    if (!parser.positionalArguments().isEmpty())
        options.documentPath = parser.positionalArguments().constFirst();

    quarvel::CQuarvelApp quarvelApp(options);
    if (parser.isSet(screenshots)) {
        quarvelApp.InitInstance(false);
        QString error;
        if (!quarvelApp.saveScreenshots(parser.value(screenshots), &error)) {
            QTextStream(stderr) << "quarvel: " << error << '\n';
            return 1;
        }
        return 0;
    }
    quarvelApp.InitInstance();
    if (options.settingsFile.isEmpty())
        screenqt::warnIfSettingsUnusable(QStringLiteral("Quarvel"), QApplication::activeWindow());
    return app.exec();
}
