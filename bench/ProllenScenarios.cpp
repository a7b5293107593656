// Prollen link scenarios: a pass of ReadData requests against the simulated
// meter served on a pseudo-terminal in real time, and the energy screen reading
// all fifteen of its items.
#include <QString>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "bench/BenchScenario.h"
#include "common/platform/Clock.h"
#include "common/platform/SerialPort.h"
#include "common/platform/SettingsStore.h"
#include "common/platform/UserHost.h"
#include "prollen/app/screens/RegisterReads.h"
#include "prollen/link/ProllenComm.h"
#include "sim/MeterSim.h"
#include "sim/PtyMeterServer.h"
#include "sim/prollen_meter.h"

namespace bench {
namespace {

constexpr int kRequests = 30;
constexpr int kMeterDelayMs = 20;
constexpr int kItemBytes = 4;
// A read sends the 14-byte frame and one 0x00; the meter hears the frame's end
// byte one byte before the send ends.
constexpr int kSentBytes = 15;
constexpr int kEndByteBeforeLast = 1;

// One ReadData as the link's waits time it: the send pause after every byte
// sent; the reply's start byte taken as soon as it is there; the receive pause
// after each of the further reply bytes; no pause after the reply (CMLYS 0).
double PrescribedMs(int sendPause, int receivePause) {
    const int replyAfterSend = std::max(kMeterDelayMs - (kEndByteBeforeLast + 1) * sendPause, 0);
    return kSentBytes * sendPause + replyAfterSend + (kItemBytes + 14 - 1) * receivePause;
}

// One pass on the link: returns how many of its `requests` were accepted.
using Pass = std::function<int(prollen::CProllenComm&)>;

int ReadRegisters(prollen::CProllenComm& comm) {
    int accepted = 0;
    const std::uint16_t items[] = {0x9010, 0x9011, 0x9012, 0x9013, 0x9014};
    for (int i = 0; i < kRequests; ++i) {
        platform::Bytes out;
        if (comm.ReadData(items[i % 5], kItemBytes, out)) ++accepted;
    }
    return accepted;
}

// "读电量" with every tariff and the total ticked: fifteen requests.
constexpr int kEnergyItems = 15;
int ReadEnergyScreen(prollen::CProllenComm& comm) {
    prollen::CRegisterReads screen(comm, prollen::CRegisterReads::Kind::Energy);
    screen.opening();
    screen.m_tariffTicks.fill(true);
    screen.read();
    // A field that was read holds a number: not "无" (failed), not "无效", not empty.
    const auto read = [](const QString& text) {
        return !text.isEmpty() && text != QStringLiteral("无") && text != prollen::kInvalidText;
    };
    int accepted = read(screen.m_total) ? 1 : 0;
    for (const QString& t : screen.m_tariffs)
        if (read(t)) ++accepted;
    return accepted;
}

ScenarioResult RunPass(const QString& name, bool firstStartKeys, int requests = kRequests,
                       const Pass& pass = ReadRegisters) {
    ScenarioResult result;
    result.name = name;

    platform::SystemClock clock;
    sim::MeterSim meter(clock);
    sim::SetUpProllenMeter(meter);
    meter.setReplyTiming(kMeterDelayMs, 0);
    sim::PtyMeterServer server(meter, clock);
    QString slave, error;
    if (!server.start(&slave, &error)) {
        std::printf("%s: cannot start the simulated meter: %s\n", qPrintable(name),
                    qPrintable(error));
        return result;
    }

    // Prollen's defaults; only the device behind COM1 is the pseudo-terminal.
    platform::MemorySettingsStore settings;
    settings.writeText(prollen::kSection, QStringLiteral("COM1"), slave);
    if (firstStartKeys) {
        settings.writeInt(prollen::kSection, QStringLiteral("CMLDDSJ"), 1);
        settings.writeText(prollen::kSection, QStringLiteral("MLDDSJ"), QStringLiteral("3000"));
        settings.writeInt(prollen::kSection, QStringLiteral("CZJYS"), 1);
        settings.writeText(prollen::kSection, QStringLiteral("ZJYS"), QStringLiteral("10"));
    }
    const auto port = platform::makeSystemSerialPort();
    platform::NullHost host;
    prollen::CProllenComm comm(*port, clock, settings, host);
    if (!comm.OpenPort()) {
        std::printf("%s: cannot open %s: %s\n", qPrintable(name), qPrintable(slave),
                    qPrintable(port->lastError()));
        return result;
    }
    const int sendPause = firstStartKeys ? 10 : 0;
    const int receivePause = comm.receivePauseMs();

    const double cpuStart = ProcessCpuSeconds(), linkStart = ThreadCpuSeconds();
    const double wallStart = WallSeconds();
    const int accepted = pass(comm);
    const double wall = WallSeconds() - wallStart;
    const double cpu = ProcessCpuSeconds() - cpuStart, link = ThreadCpuSeconds() - linkStart;
    server.stop();

    result.measuredMsPerRequest = wall * 1000.0 / requests;
    result.prescribedMsPerRequest = PrescribedMs(sendPause, receivePause);
    result.cpuShare = wall > 0 ? cpu / wall : 0;
    result.valid = accepted == requests;

    std::printf("%s: send pause %d ms, receive pause %d ms, meter answers after %d ms\n",
                qPrintable(name), sendPause, receivePause, kMeterDelayMs);
    std::printf("  %d ReadData requests of %d bytes, %d accepted, replies of %d bytes\n", requests,
                kSentBytes, accepted, kItemBytes + 14);
    std::printf("  measured %.1f ms/request, prescribed %.1f ms/request, ratio %.4f\n",
                result.measuredMsPerRequest, result.prescribedMsPerRequest, result.ratio());
    std::printf("  process CPU %.3f s over %.2f s wall (simulator thread included): %.4f\n", cpu,
                wall, result.cpuShare);
    std::printf("  of it the link's own thread %.3f s: %.4f\n", link, wall > 0 ? link / wall : 0);
    return result;
}

}  // namespace

void AddProllenScenarios(std::vector<Scenario>& scenarios) {
    scenarios.push_back({QStringLiteral("prollen_defaults"),
                         [] { return RunPass(QStringLiteral("prollen_defaults"), false); }});
    scenarios.push_back({QStringLiteral("prollen_first_start"),
                         [] { return RunPass(QStringLiteral("prollen_first_start"), true); }});
    scenarios.push_back({QStringLiteral("prollen_energy_screen"), [] {
                             return RunPass(QStringLiteral("prollen_energy_screen"), false,
                                            kEnergyItems, ReadEnergyScreen);
                         }});
}

}  // namespace bench
