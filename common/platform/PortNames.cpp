#include "PortNames.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <utility>

#include "SettingsStore.h"

namespace platform {

namespace {

constexpr int kHighestPort = 255;

// Port numbers below 1 mean port 1, as the links treat an out-of-range number;
// the clamp also keeps n - 1 from overflowing.
int usablePort(int portNumber) {
    return portNumber < 1 ? 1 : portNumber;
}

}  // namespace

QString portMapKey(int portNumber) {
    return QStringLiteral("COM%1").arg(usablePort(portNumber));
}

QString defaultDeviceForPort(int portNumber) {
#ifdef Q_OS_WIN
    return QStringLiteral("\\\\.\\COM%1").arg(usablePort(portNumber));
#else
    return QStringLiteral("/dev/ttyS%1").arg(usablePort(portNumber) - 1);
#endif
}

QString deviceForPort(SettingsStore& store, const QString& section, int portNumber) {
    // A blank mapping would open nothing; it means "not mapped".
    const QString mapped = store.readText(section, portMapKey(portNumber), QString()).trimmed();
    return mapped.isEmpty() ? defaultDeviceForPort(portNumber) : mapped;
}

QString resolvePortName(SettingsStore& store, const QString& section, const QString& name) {
    static const QRegularExpression kComName(QStringLiteral("^com([0-9]{1,3})$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = kComName.match(name.trimmed());
    if (match.hasMatch()) {
        const int number = match.captured(1).toInt();
        if (number >= 1 && number <= kHighestPort) return deviceForPort(store, section, number);
    }
    return name;
}

QStringList presentSerialDevices(const QString& devRoot) {
    QStringList found;
#ifndef Q_OS_WIN
    // ttyS2 before ttyS10: names with the same stem are ordered by their number.
    auto sorted = [](QStringList names) {
        auto split = [](const QString& name) {
            qsizetype digits = name.size();
            while (digits > 0 && name.at(digits - 1).isDigit()) --digits;
            return std::pair(name.left(digits), name.mid(digits).toULongLong());
        };
        std::sort(names.begin(), names.end(), [&split](const QString& a, const QString& b) {
            const auto left = split(a), right = split(b);
            return left != right ? left < right : a < b;
        });
        return names;
    };
    // by-id entries are links to the ttyUSB/ttyACM nodes; their names stay the same
    // whichever order adapters were plugged in.
    const QDir byId(devRoot + QStringLiteral("/serial/by-id"));
    for (const QString& name :
         sorted(byId.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)))
        found << byId.filePath(name);
    // One pass over the folder, then USB adapters, USB modems and built-in ports in turn.
    const QDir dev(devRoot);
    const QStringList stems{QStringLiteral("ttyUSB"), QStringLiteral("ttyACM"),
                            QStringLiteral("ttyS")};
    QStringList patterns;
    for (const QString& stem : stems) patterns << stem + QLatin1Char('*');
    const QStringList names =
        dev.entryList(patterns, QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& stem : stems) {
        QStringList ofStem;
        for (const QString& name : names)
            if (name.startsWith(stem)) ofStem << name;
        for (const QString& name : sorted(ofStem)) found << dev.filePath(name);
    }
#else
    Q_UNUSED(devRoot);
#endif
    return found;
}

bool deviceMissing(const QString& device) {
    const QString path = device.trimmed();
    if (!path.startsWith(QLatin1Char('/'))) return false;
    return !QFileInfo::exists(path);
}

}  // namespace platform
