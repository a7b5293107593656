// prollen: the multi-function meter protocol test program.
#include <QApplication>
#include <QCommandLineParser>
#include <QTextStream>

#include "Prollen.h"
#include "common/platform/SettingsStore.h"
#include "common/screen_qt/SettingsWarning.h"
#include "common/screen_qt/StartTrace.h"

int main(int argc, char** argv) {
    screenqt::startMark("main");
    QApplication app(argc, argv);
    screenqt::startMark("application");
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("岚溪多功能电表通讯规约测试软件"));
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
    parser.process(app);

    prollen::AppOptions options;
    options.demo = parser.isSet(demo) || parser.isSet(screenshots);
    options.settingsFile = parser.value(settings);
    if (!options.settingsFile.isEmpty()) {
        // A path that is no settings file is refused before anything reads or writes it.
        QString error, warning;
        if (!platform::QtSettingsStore::checkFile(options.settingsFile, error, &warning)) {
            QTextStream(stderr) << "prollen: " << error << '\n';
            return 2;
        }
        if (!warning.isEmpty()) QTextStream(stderr) << "prollen: warning: " << warning << '\n';
    }
    prollen::CProllenApp prollenApp(options);
    if (parser.isSet(screenshots)) {
        prollenApp.InitInstance(false, false);
        QString error;
        if (!prollenApp.saveScreenshots(parser.value(screenshots), &error)) {
            QTextStream(stderr) << "prollen: " << error << '\n';
            return 1;
        }
        return 0;
    }
    prollenApp.InitInstance();
    if (options.settingsFile.isEmpty())
        screenqt::warnIfSettingsUnusable(QStringLiteral("Prollen"), QApplication::activeWindow());
    return app.exec();
}
