// The command line's --scan: options, the port, the JSON and the plan template.
#include <QJsonDocument>
#include <QSaveFile>
#include <QTextStream>
#include <memory>

#include "CliRunner.h"
#include "Interrupt.h"
#include "PlanRun.h"
#include "Scan.h"
#include "common/platform/Clock.h"
#include "common/platform/PortNames.h"
#include "common/platform/SettingsStore.h"

namespace cli {

// Parses the --scan arguments, opens the port, scans, optionally writes a plan template and prints
// the scan JSON. Each refusal writes one line to err and returns 2.
int runScan(const Program& program, const QStringList& args, QTextStream& out, QTextStream& err) {
    const auto refuse = [&](const QString& reason) {
        err << program.name << ": " << reason << '\n';
        err.flush();
        return 2;
    };
    ScanOptions options;
    // The program's preamble replaces the ScanOptions default of 4 before any option is read.
    options.preamble = program.scanPreamble;
    QString port, templateFile, settingsFile;
    std::vector<std::pair<QString, QString>> overrides;
    for (int i = 0; i < args.size(); ++i) {
        QString name = args.at(i), value;
        const int eq = name.indexOf(QLatin1Char('='));
        // A value is taken inline only from a --name=value argument; otherwise the next argument
        // is the value and is skipped, and a final argument without one is refused.
        const bool inlined = name.startsWith(QLatin1String("--")) && eq > 0;
        if (inlined) {
            value = name.mid(eq + 1);
            name = name.left(eq);
        } else if (i + 1 < args.size()) {
            value = args.at(i + 1);
        } else {
            return refuse(QStringLiteral("%1 needs a value").arg(name));
        }
        if (!inlined) ++i;
        // A repeated option replaces the earlier value; only --setting accumulates.
        if (name == QLatin1String("--scan")) {
            port = value;
        } else if (name == QLatin1String("--rates")) {
            // The defaults are cleared first, so --rates replaces them rather than adding to them;
            // empty pieces such as the gap in "1200,,2400" are dropped.
            options.rates.clear();
            for (const QString& r : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                bool ok = false;
                const int rate = r.trimmed().toInt(&ok);
                if (!ok || rate < 50 || rate > 4000000)
                    return refuse(QStringLiteral("--rates wants rates such as 1200,2400, not \"%1\"").arg(r));
                options.rates << rate;
            }
            if (options.rates.isEmpty()) return refuse(QStringLiteral("--rates names no rate"));
        } else if (name == QLatin1String("--formats")) {
            options.formats.clear();
            for (const QString& f : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                ScanFormat format;
                if (!parseScanFormat(f, format))
                    return refuse(QStringLiteral("--formats wants formats such as 8E1,8N1,7E1, not \"%1\"").arg(f));
                // The normalised name is stored, so "8e1" is kept as "8E1".
                options.formats << format.name;
            }
            if (options.formats.isEmpty()) return refuse(QStringLiteral("--formats names no format"));
        } else if (name == QLatin1String("--budget")) {
            bool ok = false;
            const double s = value.toDouble(&ok);
            if (!ok || s <= 0 || s > 86400) return refuse(QStringLiteral("--budget wants seconds, more than 0"));
            // Seconds become milliseconds: 1.5 gives 1500.
            options.budgetMs = static_cast<qint64>(s * 1000);
        } else if (name == QLatin1String("--reply-timeout")) {
            bool ok = false;
            options.replyTimeoutMs = value.toInt(&ok);
            if (!ok || options.replyTimeoutMs < 10 || options.replyTimeoutMs > 60000)
                return refuse(QStringLiteral("--reply-timeout wants milliseconds from 10 to 60000"));
        } else if (name == QLatin1String("--plan-template")) {
            templateFile = value;
        } else if (name == QLatin1String("--settings")) {
            settingsFile = value;
        } else if (name == QLatin1String("--setting")) {
            const int at = value.indexOf(QLatin1Char('='));
            // at <= 0 refuses an empty name as well as a missing '='; the value may be empty.
            if (at <= 0) return refuse(QStringLiteral("--setting needs the form NAME=VALUE, got \"%1\"").arg(value));
            overrides.emplace_back(value.left(at), value.mid(at + 1));
        } else {
            return refuse(QStringLiteral("%1 does not go with --scan").arg(name));
        }
    }
    QString error;
    if (port.isEmpty()) return refuse(QStringLiteral("--scan needs a port"));
    if (!portNameValid(port, error)) return refuse(error);

    std::unique_ptr<platform::SettingsStore> base;
    // Without --settings, the program's own settings are read; a given file is checked before it
    // is used.
    if (settingsFile.isEmpty()) {
        base = std::make_unique<platform::QtSettingsStore>(program.settingsName);
    } else {
        if (!platform::QtSettingsStore::checkFile(settingsFile, error)) return refuse(error);
        base = platform::QtSettingsStore::fromFile(settingsFile);
    }
    // Overrides sit in an overlay, so the base store is not changed.
    platform::OverlaySettingsStore settings(*base);
    for (const auto& [key, value] : overrides) settings.setOverride(program.section, key, value);

    // The port argument is resolved to a device through the settings, under the program's section.
    const QString device = platform::resolvePortName(settings, program.section, port);
    std::unique_ptr<platform::SerialPort> serial = platform::makeSystemSerialPort();
    if (!serial->open(device))
        return refuse(QStringLiteral("cannot open the port: %1").arg(serial->lastError()));
    platform::SystemClock clock;
    // Earlier interrupts are cleared and the handlers are installed only around the scan, so an
    // interrupt during the scan ends it between waits.
    clearInterrupt();
    installInterruptHandlers();
    const ScanResult result = scanPort(*serial, clock, options, [] { return interruptRequested(); });
    removeInterruptHandlers();
    serial->close();

    // 130 marks an interrupted scan. A failed template write turns 0 into 2 but keeps 130, and the
    // JSON is printed either way.
    int code = result.interrupted ? 130 : 0;
    if (!templateFile.isEmpty()) {
        // QSaveFile replaces the file only on commit, so a failed write leaves any existing file
        // unchanged.
        QSaveFile file(templateFile);
        const QByteArray data = QJsonDocument(planTemplate(port, result)).toJson(QJsonDocument::Indented);
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
            err << program.name << ": cannot write " << templateFile << ": " << file.errorString() << '\n';
            if (code == 0) code = 2;
        }
    }
    out << QString::fromUtf8(QJsonDocument(scanJson(port, result)).toJson(QJsonDocument::Indented));
    out.flush();
    return code;
}

}  // namespace cli
