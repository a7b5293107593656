#include "PortNames.h"

#include <QRegularExpression>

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

}  // namespace platform
