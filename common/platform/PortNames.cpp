#include "PortNames.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <utility>

#ifndef Q_OS_WIN
#include <dirent.h>
#include <sys/stat.h>
#endif

#include "SettingsStore.h"

namespace platform {

namespace {

constexpr int kHighestPort = 255;

// Port numbers below 1 mean port 1, as the links treat an out-of-range number;
// the clamp also keeps n - 1 from overflowing.
int usablePort(int portNumber) {
    return portNumber < 1 ? 1 : portNumber;
}

#ifndef Q_OS_WIN
// Names in folder (ending in '/') that are not folders, keeping only those that
// start with one of stems when any are given. One readdir pass: /dev is listed each
// time a settings window opens, and a stat per entry there is wasted.
QStringList entryNames(const QString& folder, std::initializer_list<const char*> stems) {
    QStringList names;
    const QByteArray path = QFile::encodeName(folder);
    DIR* dir = ::opendir(path.constData());
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..") continue;
        if (stems.size() > 0 && std::none_of(stems.begin(), stems.end(), [&](const char* stem) {
                return name.starts_with(stem);
            }))
            continue;
        if (entry->d_type == DT_DIR) continue;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            // A link to a folder is a folder; a link to nothing still names a device.
            struct stat info {};
            if (::stat((path + entry->d_name).constData(), &info) == 0 && S_ISDIR(info.st_mode))
                continue;
        }
        names << QFile::decodeName(entry->d_name);
    }
    ::closedir(dir);
    return names;
}
#endif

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
    const QString root = devRoot.endsWith(QLatin1Char('/')) ? devRoot.chopped(1) : devRoot;
    const QString byId = root + QStringLiteral("/serial/by-id/");
    for (const QString& name : sorted(entryNames(byId, {}))) found << byId + name;
    // One pass over the folder, then USB adapters, USB modems and built-in ports in turn.
    const QString dev = root + QLatin1Char('/');
    const std::initializer_list<const char*> stems{"ttyUSB", "ttyACM", "ttyS"};
    const QStringList names = entryNames(dev, stems);
    for (const char* stem : stems) {
        QStringList ofStem;
        for (const QString& name : names)
            if (name.startsWith(QLatin1String(stem))) ofStem << name;
        for (const QString& name : sorted(ofStem)) found << dev + name;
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
