// metersim: the simulated meter on a pseudo-terminal, for trying the programs
// without hardware. Prints the slave path and every request and reply.
#include <algorithm>
#include <signal.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "common/platform/Clock.h"
#include "common/platform/MemoryLine.h"
#include "sim/MeterBus.h"
#include "sim/MeterSim.h"
#include "sim/Persona.h"
#include "sim/PtyMeterServer.h"

namespace {

// Takes a static mutex so that lines printed from different threads never mix within a line, and
// flushes each line so it shows at once even when stdout is a pipe or file.
void print(const QString& line) {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// Errors go to stderr with the program name in front; unlike print this takes no lock.
void printError(const QString& line) {
    std::fputs(qPrintable(QStringLiteral("metersim: ") + line + QLatin1Char('\n')), stderr);
}

// An option that was not given returns true and leaves *out as it was, so the caller's initial
// value is the default. A given value must parse as an integer inside [low, high]: with low 50,
// "--rate 40" or "--rate abc" prints the range and returns false, and *out is not written.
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

// Appended to the one-line description, so it shows under --help.
const char* const kHelpText = R"(
Serves a simulated DL/T 645 (1997) meter, or another device (--device), on a
pseudo-terminal until SIGINT or SIGTERM. Open the printed slave path (or the
--link) as the serial port. --list names the personas and devices.

The meter is one persona (--persona, default anhui): the items, password
scheme, address rule and commands of one suite's meter. It answers read 0x01,
write 0x04, broadcast clock 0x08, energy clear 0x09, write address 0x0A, rate
change 0x0C, password change 0x0F and demand reset 0x10, plus whatever its
persona adds or changes. Its clock is UTC + 8 h. The options below set the
meter after its persona; they do not apply to other devices.

An item table file (--table) has one item per line, "DI  hex bytes  [ro]
[# comment]": DI as written (DI1 DI0); bytes in wire order, least significant
first, without the 0x33 offset; "ro" makes the item read-only. The file's items
are added to the built-in ones and replace those with the same identifier. This
line gives total active energy 3412.00 kWh:

    9010  00 12 34 00   # total active energy

Several meters on one line: give --address once per meter. Each answers its own
address, the AA wildcard patterns and the broadcast address; answers that
overlap are mixed on the line as they collide on RS-485. --rate and --format
make the meters understand only a program whose side of the terminal is set to
that rate and format (read from the terminal at each request; Linux terminals
keep the rate but not the parity and data bits, so there only the rate tells);
otherwise they answer garbage.
)";

// Every option that only configures a meter; serveDevice refuses each of them with --device, so an
// option added to main that applies only to meters belongs in this list too.
const char* const kMeterOptions[] = {"persona",          "table",
                                     "address",          "preamble",
                                     "reply-delay",      "byte-spacing",
                                     "password1",        "password2",
                                     "password3",        "password-high-first",
                                     "answer-broadcast", "answer-broadcast-write-address",
                                     "rate",             "format"};

// "send" marks bytes the device wrote to the host and "recv" bytes it heard, both as hex.
void printTraffic(bool fromDevice, const platform::Bytes& bytes) {
    print(QStringLiteral("%1 %2").arg(fromDevice ? QStringLiteral("send") : QStringLiteral("recv"),
                                      QString::fromStdString(platform::bytesToHex(bytes))));
}

// Serves the device on a pseudo-terminal until SIGINT or SIGTERM.
int serve(platform::LineDevice& device, platform::Clock& clock, const QString& link,
          const QString& what, std::function<void(bool, const platform::Bytes&)> listener,
          const std::function<void(sim::PtyMeterServer&)>& prepare = {}) {
    // The serving thread inherits the blocked signals; only sigwait below takes them.
    sigset_t stopSignals;
    // The mask must be set before server.start below, because only threads created after this call
    // inherit it.
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    sim::PtyMeterServer server(device, clock);
    server.setLinkPath(link);
    server.setTrafficListener(std::move(listener));
    // Runs before start, so anything it installs on the server or device is in place before the
    // first byte is served.
    if (prepare) prepare(server);
    QString slave, error;
    // On success the slave terminal's path comes back in slave; on failure error holds the reason
    // and the exit code is 1.
    if (!server.start(&slave, &error)) {
        printError(error);
        return 1;
    }
    print(QStringLiteral("metersim: serving %1 on %2").arg(what, slave));
    if (!link.isEmpty()) print(QStringLiteral("metersim: link %1 -> %2").arg(link, slave));

    int signal = 0;
    // Blocks the main thread until one of the two signals is pending; which one arrived does not
    // matter.
    sigwait(&stopSignals, &signal);
    // The server is stopped before "stopped" is printed, and it is destroyed when serve returns.
    server.stop();
    print(QStringLiteral("metersim: stopped"));
    return 0;
}

// Exit code 2 for a meter option or an unknown device name; the latter error lists every
// registered device name.
int serveDevice(const QCommandLineParser& parser, platform::Clock& clock) {
    const QString name = parser.value(QStringLiteral("device"));
    for (const char* option : kMeterOptions) {
        if (parser.isSet(QString::fromLatin1(option))) {
            printError(QStringLiteral("--%1 is an option of the meter, not of --device")
                           .arg(QString::fromLatin1(option)));
            return 2;
        }
    }
    const std::optional<sim::DeviceKind> kind = sim::findDeviceKind(name);
    if (!kind) {
        QStringList names;
        for (const sim::DeviceKind& k : sim::deviceKinds()) names << k.name;
        printError(QStringLiteral("no device %1 (there are: %2)")
                       .arg(name, names.join(QStringLiteral(", "))));
        return 2;
    }
    // The device is owned here and outlives serve, which only borrows it.
    const std::unique_ptr<platform::LineDevice> device = kind->make(clock);
    return serve(*device, clock, parser.value(QStringLiteral("link")),
                 QStringLiteral("device %1").arg(name), printTraffic);
}

// Sets one meter up from its persona and the meter options; false (said why) on a bad value.
bool setUpMeter(const QCommandLineParser& parser, sim::MeterSim& meter, const QString& persona,
                const QString& address) {
    // The persona goes first; the table, address, passwords and timing below then override what it
    // set.
    if (!sim::applyPersona(meter, persona)) {
        printError(QStringLiteral("no persona %1 (there are: %2)")
                       .arg(persona, sim::personaNames().join(QStringLiteral(", "))));
        return false;
    }
    QString error;
    if (parser.isSet(QStringLiteral("table")) &&
        !meter.loadTable(parser.value(QStringLiteral("table")), &error)) {
        printError(error);
        return false;
    }
    // At most 12 characters, left-padded with zeros: "123" becomes "000000000123". A value that
    // setAddress rejects gets the same message as one that is too long.
    if (!address.isEmpty() &&
        (address.size() > 12 || !meter.setAddress(address.rightJustified(12, QLatin1Char('0'))))) {
        printError(QStringLiteral("--address wants up to 12 hexadecimal digits"));
        return false;
    }
    for (int level = 0; level < 3; ++level) {
        const QString name = QStringLiteral("password%1").arg(level + 1);
        if (parser.isSet(name) && !meter.setPassword(level, parser.value(name))) {
            printError(
                QStringLiteral("--%1 wants up to %2 hexadecimal digits")
                    .arg(name)
                    .arg(meter.passwordScheme() == sim::PasswordScheme::EightDigits ? 8 : 6));
            return false;
        }
    }
    // These starting values are the defaults the help text names; each is passed on only if its
    // option was given.
    int preamble = 2, delay = 20, spacing = 0;
    if (!intOption(parser, QStringLiteral("preamble"), 0, 64, &preamble) ||
        !intOption(parser, QStringLiteral("reply-delay"), 0, 60000, &delay) ||
        !intOption(parser, QStringLiteral("byte-spacing"), 0, 10000, &spacing))
        return false;
    if (parser.isSet(QStringLiteral("preamble"))) meter.setPreambleCount(preamble);
    // Both timings are passed together, so when only one of them is given, the other takes the
    // starting value here (20 ms delay or 0 ms spacing) rather than keeping the persona's.
    if (parser.isSet(QStringLiteral("reply-delay")) || parser.isSet(QStringLiteral("byte-spacing")))
        meter.setReplyTiming(delay, spacing);
    // The switches only add to what the persona does.
    if (parser.isSet(QStringLiteral("password-high-first"))) meter.setPasswordHighPairFirst(true);
    if (parser.isSet(QStringLiteral("answer-broadcast"))) meter.setAnswerBroadcastAddress(true);
    if (parser.isSet(QStringLiteral("answer-broadcast-write-address")))
        meter.setAnswerBroadcastWriteAddress(true);

    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("metersim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QP_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Simulated electricity meter on a pseudo-terminal.") +
        QString::fromLatin1(kHelpText));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions({
        {QStringLiteral("persona"),
         QStringLiteral("The meter's persona (default anhui); see --list."),
         QStringLiteral("NAME")},
        {QStringLiteral("device"),
         QStringLiteral("Serve this device instead of a meter; see --list."),
         QStringLiteral("NAME")},
        {QStringLiteral("list"), QStringLiteral("List the personas and devices, then exit.")},
        {QStringLiteral("link"), QStringLiteral("Make a symbolic link PATH to the slave."),
         QStringLiteral("PATH")},
        {QStringLiteral("table"), QStringLiteral("Add the items of a table file."),
         QStringLiteral("FILE")},
        {QStringLiteral("address"),
         QStringLiteral("Meter address, up to 12 digits (default: the persona's); give it "
                        "once per meter for several meters on the line."),
         QStringLiteral("ADDR")},
        {QStringLiteral("preamble"), QStringLiteral("FE bytes before each reply (default 2)."),
         QStringLiteral("N")},
        {QStringLiteral("reply-delay"), QStringLiteral("Milliseconds before a reply (default 20)."),
         QStringLiteral("MS")},
        {QStringLiteral("byte-spacing"),
         QStringLiteral("Milliseconds between reply bytes (default 0)."), QStringLiteral("MS")},
        {QStringLiteral("password1"),
         QStringLiteral("Password of level 0 (default: the persona's)."), QStringLiteral("DIGITS")},
        {QStringLiteral("password2"),
         QStringLiteral("Password of level 1 (default: the persona's)."), QStringLiteral("DIGITS")},
        {QStringLiteral("password3"),
         QStringLiteral("Password of level 2 (default: the persona's)."), QStringLiteral("DIGITS")},
        {QStringLiteral("password-high-first"),
         QStringLiteral("Expect password bytes highest digit pair first (482913 as 48 29 13).")},
        {QStringLiteral("answer-broadcast"),
         QStringLiteral("Answer requests sent to 999999999999 as if addressed to this meter.")},
        {QStringLiteral("answer-broadcast-write-address"),
         QStringLiteral("Reply 0x8A to an address write sent to 999999999999.")},
        {QStringLiteral("rate"),
         QStringLiteral("Answer only a program that sets the line to this rate."),
         QStringLiteral("BAUD")},
        {QStringLiteral("format"),
         QStringLiteral("Answer only a program that sets the line to this format (8E1, 8N1, 7E1)."),
         QStringLiteral("FORMAT")},
    });
    // Unknown options and missing option values end with exit code 2 before anything is served.
    if (!parser.parse(app.arguments())) {
        printError(parser.errorText());
        return 2;
    }
    // Help is printed here and the program returns 0 itself, so the full kHelpText description is
    // shown.
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    // showVersion prints the version and exits the process, so nothing after this line runs when
    // --version is given.
    if (parser.isSet(QStringLiteral("version"))) parser.showVersion();
    if (!parser.positionalArguments().isEmpty()) {
        printError(
            QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().front()));
        return 2;
    }

    // --list is answered before any clock or server exists, and before the persona, address and
    // rate options are checked.
    if (parser.isSet(QStringLiteral("list"))) {
        // One name column, as wide as the longest name.
        qsizetype width = 0;
        for (const sim::Persona& persona : sim::personas()) width = std::max(width, persona.name.size());
        for (const sim::DeviceKind& kind : sim::deviceKinds()) width = std::max(width, kind.name.size());
        // A negative field width makes QString::arg pad on the right, so names are left-aligned:
        // with names of 5 and 6 characters, width is 6 and "anhui" gets one trailing space.
        const int column = -static_cast<int>(width);
        print(QStringLiteral("personas:"));
        for (const sim::Persona& persona : sim::personas())
            print(QStringLiteral("  %1  %2").arg(persona.name, column).arg(persona.summary));
        print(QStringLiteral("devices:"));
        for (const sim::DeviceKind& kind : sim::deviceKinds())
            print(QStringLiteral("  %1  %2").arg(kind.name, column).arg(kind.summary));
        return 0;
    }

    // One clock serves the device or every meter, so they all see the same time.
    platform::SystemClock clock;
    // --device is checked before --persona and the meter options, which serveDevice then refuses.
    if (parser.isSet(QStringLiteral("device"))) return serveDevice(parser, clock);

    const QString persona = parser.isSet(QStringLiteral("persona"))
                                ? parser.value(QStringLiteral("persona"))
                                : sim::defaultPersona();
    QStringList addresses = parser.values(QStringLiteral("address"));
    int rate = 0;
    // 0 is never a valid --rate, so it stands for "no rate given".
    if (!intOption(parser, QStringLiteral("rate"), 50, 4000000, &rate)) return 2;
    std::optional<sim::LineFormat> format;
    if (parser.isSet(QStringLiteral("format"))) {
        format = sim::parseLineFormat(parser.value(QStringLiteral("format")));
        if (!format) {
            printError(QStringLiteral("--format wants data bits, parity and stop bits, such as 8E1, 8N1 or 7E1"));
            return 2;
        }
    }
    // A single meter with no rate or format is served directly. It reports its own traffic through
    // its listener, so serve gets an empty listener and each exchange is printed once.
    if (addresses.size() <= 1 && rate == 0 && !format) {
        sim::MeterSim meter(clock);
        const QString address = addresses.isEmpty() ? QString() : addresses.front();
        if (!setUpMeter(parser, meter, persona, address)) return 2;
        meter.setTrafficListener(printTraffic);
        return serve(meter, clock, parser.value(QStringLiteral("link")),
                     QStringLiteral("meter %1 (persona %2)").arg(meter.address(), persona), {});
    }

    // Several meters, or a rate or format to keep: the meters share one line.
    sim::MeterBus bus;
    // With no --address the loop still builds one meter, which keeps its persona's address.
    if (addresses.isEmpty()) addresses << QString();
    QStringList names;
    // setUpMeter runs once per address, so every meter gets the same persona, table, passwords and
    // timing and differs only in its address.
    for (const QString& address : addresses) {
        auto meter = std::make_unique<sim::MeterSim>(clock);
        if (!setUpMeter(parser, *meter, persona, address)) return 2;
        meter->setAnswerBroadcastAddress(true);  // a real meter answers reads at the broadcast address
        names << meter->address();
        bus.add(std::move(meter));
    }
    // The bus receives the rate and format even when they are unset (0 and empty); whether they
    // restrict anything is the bus's decision.
    bus.setRate(rate);
    bus.setFormat(format);
    QString what = QStringLiteral("%1 meters %2 (persona %3)")
                       .arg(names.size())
                       .arg(names.join(QLatin1Char(' ')), persona);
    if (rate > 0) what += QStringLiteral(" at %1 bit/s").arg(rate);
    if (format) what += QStringLiteral(" %1").arg(sim::lineFormatName(*format));
    // The probe captures the server by reference and reads the slave terminal's settings through
    // its descriptor; both the server and the bus live until serve returns, so the reference stays
    // valid while the bus uses it.
    return serve(bus, clock, parser.value(QStringLiteral("link")), what, printTraffic,
                 [&bus](sim::PtyMeterServer& server) {
                     bus.setLineProbe([&server] { return sim::probeTerminal(server.slaveFd()); });
                 });
}
