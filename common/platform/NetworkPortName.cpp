/*
 * Recognises and parses the text form of a network serial port name and builds device lists that
 * include such names. looksLikeNetworkPortName checks only for a scheme prefix.
 * parseNetworkPortName splits the name into scheme, host and port, checks each part in turn, and
 * reports the first problem through the optional error pointer. deviceChoicesWithNetwork uses the
 * prefix check to carry stored network names into a list.
 */
#include "NetworkPortName.h"

#include <QRegularExpression>

namespace platform {

namespace {

// Built once, on first use. A scheme is a letter followed by letters, digits, plus signs, dots or
// hyphens, then "://".
const QRegularExpression& schemePrefix() {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    return re;
}

// Sets the error only when the caller passed a place for it, so every refusal can be written as a
// single return.
std::optional<NetworkPortAddress> refuse(QString* error, const QString& reason) {
    if (error) *error = reason;
    return std::nullopt;
}

}  // namespace

// Trimmed so that surrounding spaces do not hide the prefix. The rest of the name is not checked.
bool looksLikeNetworkPortName(const QString& name) {
    return schemePrefix().match(name.trimmed()).hasMatch();
}

std::optional<NetworkPortAddress> parseNetworkPortName(const QString& name, QString* error) {
    const QString usage = QStringLiteral("网络串口写作 tcp://主机:端口 或 rfc2217://主机:端口");
    // A sep of -1 means there is no separator, and 0 means nothing comes before it; both are
    // refused.
    const qsizetype sep = name.indexOf(QLatin1String("://"));
    if (sep <= 0) return refuse(error, QStringLiteral("“%1”不是网络串口地址：%2").arg(name, usage));
    // The scheme is compared without regard to case, and the error quotes it as written.
    const QString scheme = name.left(sep).toLower();
    NetworkPortAddress address;
    if (scheme == QLatin1String("tcp"))
        address.kind = NetworkPortAddress::Kind::RawTcp;
    else if (scheme == QLatin1String("rfc2217"))
        address.kind = NetworkPortAddress::Kind::Rfc2217;
    else
        return refuse(
            error,
            QStringLiteral("“%1”：不支持的网络串口类型 %2，%3").arg(name, name.left(sep), usage));
    const QString rest = name.mid(sep + 3);
    // Any space or control character after "://" is refused. This also catches text after the port
    // that follows a space.
    for (const QChar c : rest)
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return refuse(error, QStringLiteral("网络串口地址“%1”含有空格或控制字符").arg(name));
    QString host;
    QString portText;
    if (rest.startsWith(QLatin1Char('['))) {
        const qsizetype close = rest.indexOf(QLatin1Char(']'));
        if (close < 0)
            return refuse(error, QStringLiteral("网络串口地址“%1”的 IPv6 地址缺少“]”").arg(name));
        host = rest.mid(1, close - 1);
        const QString after = rest.mid(close + 1);
        if (!after.startsWith(QLatin1Char(':')))
            return refuse(error, QStringLiteral("网络串口地址“%1”缺少端口号：%2").arg(name, usage));
        portText = after.mid(1);
        static const QRegularExpression v6(QStringLiteral("^[0-9A-Fa-f:.]+(%[A-Za-z0-9_.-]+)?$"));
        if (!v6.match(host).hasMatch() || !host.contains(QLatin1Char(':')))
            return refuse(error, QStringLiteral("网络串口地址“%1”的 IPv6 地址无效").arg(name));
    } else {
        // Splits at the last colon, so "a:b:80" gives the host "a:b", which the host pattern then
        // refuses.
        const qsizetype colon = rest.lastIndexOf(QLatin1Char(':'));
        if (colon < 0)
            return refuse(error, QStringLiteral("网络串口地址“%1”缺少端口号：%2").arg(name, usage));
        host = rest.left(colon);
        portText = rest.mid(colon + 1);
        // Host names and IPv4 addresses: letters, digits, dots, hyphens, underscores.
        static const QRegularExpression hostName(
            QStringLiteral("^[A-Za-z0-9_]([A-Za-z0-9_.-]*[A-Za-z0-9_])?$"));
        // The pattern rejects a dot or hyphen at either end, so "-meter:80" and "meter.:80" are
        // refused.
        if (host.isEmpty())
            return refuse(error, QStringLiteral("网络串口地址“%1”缺少主机名").arg(name));
        if (!hostName.match(host).hasMatch())
            return refuse(error,
                          QStringLiteral("网络串口地址“%1”的主机名“%2”无效").arg(name, host));
    }
    if (host.isEmpty())
        return refuse(error, QStringLiteral("网络串口地址“%1”缺少主机名").arg(name));
    // At most five digits, so toInt cannot overflow before the range check. "0" and "70000" are
    // refused, while "08080" is read as 8080. Text after the port, such as "80/x", fails the digit
    // pattern.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    if (portText.isEmpty())
        return refuse(error, QStringLiteral("网络串口地址“%1”缺少端口号：%2").arg(name, usage));
    if (!digits.match(portText).hasMatch() || portText.toInt() < 1 || portText.toInt() > 65535)
        return refuse(
            error,
            QStringLiteral("网络串口地址“%1”的端口号“%2”无效（1 到 65535）").arg(name, portText));
    address.host = host;
    address.port = portText.toInt();
    return address;
}

// Devices present come first, in their given order. Each stored name is trimmed and added once if
// it looks like a network address and is not listed yet, so stored device paths are left out. The
// entry that asks for a network port always comes last.
QStringList deviceChoicesWithNetwork(const QStringList& present, const QStringList& stored) {
    QStringList choices = present;
    for (const QString& device : stored) {
        const QString name = device.trimmed();
        if (looksLikeNetworkPortName(name) && !choices.contains(name)) choices << name;
    }
    choices << kNetworkPortChoice;
    return choices;
}

}  // namespace platform
