#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace platform {

// A serial port reached over the network: a raw TCP stream to a serial device
// server, or Telnet with the COM-PORT option (RFC 2217), which also carries the
// line settings, the modem lines and purges.
struct NetworkPortAddress {
    enum class Kind { RawTcp, Rfc2217 };
    Kind kind = Kind::RawTcp;
    QString host;  // a name, an IPv4 address, or an IPv6 address without brackets
    int port = 0;  // 1..65535
};

// True when a port name is written as a network address (it starts with a
// scheme and "://"); such a name is never a device path, valid or not.
bool looksLikeNetworkPortName(const QString& name);
// Reads "tcp://HOST:PORT" or "rfc2217://HOST:PORT" (scheme in any case, IPv6 in
// brackets). Nothing is resolved. Empty with the reason in words when the name is
// no such address: another scheme, no host, no port, a port out of 1..65535,
// spaces, or anything after the port.
std::optional<NetworkPortAddress> parseNetworkPortName(const QString& name,
                                                       QString* error = nullptr);

// The entry of a device list (选择) that asks for a network port's address.
inline const QString kNetworkPortChoice = QStringLiteral("网络串口…");

// A device list for a port number: the devices present, the network ports among
// the stored devices (as they are, each once), then the entry that asks for one.
QStringList deviceChoicesWithNetwork(const QStringList& present, const QStringList& stored);

}  // namespace platform
