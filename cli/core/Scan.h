#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include <array>
#include <cstdint>

#include "common/platform/Bytes.h"
#include "common/platform/SerialPort.h"

namespace platform {
class Clock;
}

namespace cli {

// A line format as meters name it ("8E1").
struct ScanFormat {
    QString name;
    int dataBits = 8;
    platform::Parity parity = platform::Parity::Even;
    platform::StopBits stopBits = platform::StopBits::One;
};
// "8E1", "8n1", "7E1", ...; false for anything else.
bool parseScanFormat(const QString& text, ScanFormat& out);

struct ScanOptions {
    QList<int> rates{1200, 2400, 4800, 9600};
    QStringList formats{QStringLiteral("8E1"), QStringLiteral("8N1"), QStringLiteral("7E1")};
    qint64 budgetMs = 300000;  // the whole scan
    int replyTimeoutMs = 500;  // the wait for the first byte of an answer
    int preamble = 4;          // FE bytes before each request
};

struct ScanFound {
    QString address;  // twelve digits, text order
    int rate = 0;
    QString format;
    qint64 replyMs = 0;
    bool shared = false;  // two or more meters answer this same address
};

struct ScanTried {
    int rate = 0;
    QString format;
    // "silent", "garbage" (something answered in a format it does not understand),
    // "meters" (found some), "collision" (answers that could not be told apart),
    // "budget" or "interrupted" (not finished)
    QString result;
    int requests = 0;
    qint64 ms = 0;
};

struct ScanResult {
    std::vector<ScanFound> found;
    std::vector<ScanTried> tried;
    int requests = 0;
    bool budgetSpent = false;
    bool interrupted = false;
};

// The read request for the meter address (C032) sent to a six-byte wire address
// (A0 first), with `preamble` FE bytes before it.
platform::Bytes scanRequest(const std::array<std::uint8_t, 6>& wireAddress, int preamble);

// Finds the meters on one open port: at each rate and format, reads the address at
// the broadcast address; on colliding answers, searches the address space with the
// wildcard byte AA from the lowest byte up (a byte is fixed when one meter answers
// under it; a collision under a prefix is searched one byte deeper). Only reads;
// nothing is ever written to a meter. `stop` ends the scan between waits.
ScanResult scanPort(platform::SerialPort& port, platform::Clock& clock, const ScanOptions& options,
                    const std::function<bool()>& stop);

QJsonObject scanJson(const QString& port, const ScanResult& result);
// A plan with the meters found (each with its rate and format as settings), ready for steps.
QJsonObject planTemplate(const QString& port, const ScanResult& result);

}  // namespace cli
