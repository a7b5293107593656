// metersim: the simulated meter on a pseudo-terminal, for trying the programs
// without hardware. Prints the slave path and every request and reply.
#include <signal.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <mutex>

#include "common/platform/Clock.h"
#include "sim/MeterSim.h"
#include "sim/PtyMeterServer.h"
#include "sim/Suites.h"

namespace {

void print(const QString& line) {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

void printError(const QString& line) {
    std::fputs(qPrintable(QStringLiteral("metersim: ") + line + QLatin1Char('\n')), stderr);
}

bool intOption(const QCommandLineParser& parser, const QString& name, int low, int high, int* out) {
    if (!parser.isSet(name)) return true;
    bool ok = false;
    const int value = parser.value(name).toInt(&ok);
    if (!ok || value < low || value > high) {
        printError(
            QStringLiteral("--%1 wants a number from %2 to %3").arg(name).arg(low).arg(high));
        return false;
    }
    *out = value;
    return true;
}

const char* const kHelpText = R"(
Serves a simulated DL/T 645 (1997) meter on a pseudo-terminal until SIGINT or
SIGTERM. Open the printed slave path (or the --link) as the serial port.

The meter answers read 0x01, write 0x04, broadcast clock 0x08, energy clear
0x09, write address 0x0A, rate change 0x0C, password change 0x0F and demand
reset 0x10, plus whatever the installed suites add. Its clock is UTC + 8 h.

Item table file (--table), one item per line:
    DI  hex bytes  [ro]  [# comment]
e.g.  9010  00 12 34 00   # total active energy 3412.00 kWh
DI as written (DI1 DI0); bytes in wire order, least significant first, without
the 0x33 offset; "ro" makes the item read-only. The file's items are added to
the built-in ones and replace those with the same identifier.
)";

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Simulated electricity meter on a pseudo-terminal.") +
        QString::fromLatin1(kHelpText));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("link"), QStringLiteral("Make a symbolic link PATH to the slave."),
         QStringLiteral("PATH")},
        {QStringLiteral("table"), QStringLiteral("Add the items of a table file."),
         QStringLiteral("FILE")},
        {QStringLiteral("address"),
         QStringLiteral("Meter address, up to 12 digits (default 000000000001)."),
         QStringLiteral("ADDR")},
        {QStringLiteral("preamble"), QStringLiteral("FE bytes before each reply (default 2)."),
         QStringLiteral("N")},
        {QStringLiteral("reply-delay"), QStringLiteral("Milliseconds before a reply (default 20)."),
         QStringLiteral("MS")},
        {QStringLiteral("byte-spacing"),
         QStringLiteral("Milliseconds between reply bytes (default 0)."), QStringLiteral("MS")},
        {QStringLiteral("password1"), QStringLiteral("Password of level 0 (default 482913)."),
         QStringLiteral("DIGITS")},
        {QStringLiteral("password2"), QStringLiteral("Password of level 1 (default 482913)."),
         QStringLiteral("DIGITS")},
        {QStringLiteral("password3"), QStringLiteral("Password of level 2 (default 482913)."),
         QStringLiteral("DIGITS")},
        {QStringLiteral("password-high-first"),
         QStringLiteral("Expect password bytes highest digit pair first (482913 as 48 29 13).")},
        {QStringLiteral("answer-broadcast"),
         QStringLiteral("Answer requests sent to 999999999999 as if addressed to this meter.")},
        {QStringLiteral("answer-broadcast-write-address"),
         QStringLiteral("Reply 0x8A to an address write sent to 999999999999.")},
    });
    if (!parser.parse(app.arguments())) {
        printError(parser.errorText());
        return 2;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (!parser.positionalArguments().isEmpty()) {
        printError(
            QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().front()));
        return 2;
    }

    platform::SystemClock clock;
    sim::MeterSim meter(clock);
    sim::installSuites(meter);

    QString error;
    if (parser.isSet(QStringLiteral("table")) &&
        !meter.loadTable(parser.value(QStringLiteral("table")), &error)) {
        printError(error);
        return 2;
    }
    const QString address = parser.value(QStringLiteral("address"));
    if (parser.isSet(QStringLiteral("address")) &&
        (address.size() > 12 || !meter.setAddress(address.rightJustified(12, QLatin1Char('0'))))) {
        printError(QStringLiteral("--address wants up to 12 hexadecimal digits"));
        return 2;
    }
    for (int level = 0; level < 3; ++level) {
        const QString name = QStringLiteral("password%1").arg(level + 1);
        if (parser.isSet(name) && !meter.setPassword(level, parser.value(name))) {
            printError(QStringLiteral("--%1 wants up to 6 hexadecimal digits").arg(name));
            return 2;
        }
    }
    int preamble = 2, delay = 20, spacing = 0;
    if (!intOption(parser, QStringLiteral("preamble"), 0, 64, &preamble) ||
        !intOption(parser, QStringLiteral("reply-delay"), 0, 60000, &delay) ||
        !intOption(parser, QStringLiteral("byte-spacing"), 0, 10000, &spacing))
        return 2;
    meter.setPreambleCount(preamble);
    meter.setReplyTiming(delay, spacing);
    meter.setPasswordHighPairFirst(parser.isSet(QStringLiteral("password-high-first")));
    meter.setAnswerBroadcastAddress(parser.isSet(QStringLiteral("answer-broadcast")));
    meter.setAnswerBroadcastWriteAddress(
        parser.isSet(QStringLiteral("answer-broadcast-write-address")));
    meter.setTrafficListener([](bool reply, const platform::Bytes& bytes) {
        print(QStringLiteral("%1 %2").arg(reply ? QStringLiteral("send") : QStringLiteral("recv"),
                                          QString::fromStdString(platform::bytesToHex(bytes))));
    });

    // The serving thread inherits the blocked signals; only sigwait below takes them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    sim::PtyMeterServer server(meter, clock);
    server.setLinkPath(parser.value(QStringLiteral("link")));
    QString slave;
    if (!server.start(&slave, &error)) {
        printError(error);
        return 1;
    }
    print(QStringLiteral("metersim: serving meter %1 on %2").arg(meter.address(), slave));
    if (parser.isSet(QStringLiteral("link")))
        print(QStringLiteral("metersim: link %1 -> %2")
                  .arg(parser.value(QStringLiteral("link")), slave));

    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.stop();
    print(QStringLiteral("metersim: stopped"));
    return 0;
}
