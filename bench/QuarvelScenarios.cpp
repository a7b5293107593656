// Quarvel link scenarios: a pass of read requests through RunCommandCycle
// against the simulated meter served on a pseudo-terminal in real time.
#include <QString>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "bench/BenchScenario.h"
#include "common/platform/Clock.h"
#include "common/platform/SerialPort.h"
#include "common/platform/SettingsStore.h"
#include "common/platform/Sound.h"
#include "common/platform/UserHost.h"
#include "quarvel/anhui/AnHuiReadWindows.h"
#include "quarvel/link/CommandCycle.h"
#include "quarvel/link/Communication.h"
#include "sim/MeterSim.h"
#include "sim/Persona.h"
#include "sim/PtyMeterServer.h"
#include "sim/Ser2netServer.h"

namespace bench {
namespace {

// The five request frames are sent in turn, so each of the five items is read six times in a pass.
constexpr int kRequests = 30;
// The simulated meter answers this many ms after it hears a request's last byte. PrescribedMs uses
// the same figure.
constexpr int kMeterDelayMs = 20;
// The silence wait after the last reply byte, as PrescribedMs counts it.
constexpr int kSilenceMs = 200;

// The three timing keys, in milliseconds, written to COM1's settings. PrescribedMs treats negative
// values as 0.
struct QuarvelSettings {
    int zjys;
    int receiveDelay;
    int mlys;
};

// Remembers the length of every reply and sent frame; shows nothing.
class CountingHost final : public platform::NullHost {
public:
    CountingHost() : platform::NullHost(true) {}
    // Each call overwrites the matching count, so RunPass reads the sizes straight after each
    // RunCommandCycle, before the next request replaces them.
    void traffic(bool received, const platform::Bytes& bytes) override {
        (received ? lastReplyBytes : lastSentBytes) = static_cast<int>(bytes.size());
    }
    int lastReplyBytes = 0;
    int lastSentBytes = 0;
};

// Remembers the length of every request and of the reply that followed it.
class ExchangeHost final : public platform::NullHost {
public:
    ExchangeHost() : platform::NullHost(true) {}
    // A sent frame opens a new exchange with reply 0. A received frame sets the reply of the
    // latest one, and a later chunk replaces an earlier one. A reply seen before any request is
    // dropped, and a request that gets no reply keeps 0, which RunWuGong counts as unanswered.
    void traffic(bool received, const platform::Bytes& bytes) override {
        const int size = static_cast<int>(bytes.size());
        if (!received)
            exchanges.push_back({size, 0});
        else if (!exchanges.empty())
            exchanges.back().second = size;
    }
    std::vector<std::pair<int, int>> exchanges;  // sent bytes, reply bytes
};

// One request as the rules time it: every sent byte followed by the byte delay;
// the receive delay; the first byte taken at the first read (one per byte
// delay) once the reply is there; one read per byte; one empty read, the
// silence wait and one more byte delay; then the pause after the item.
double PrescribedMs(const QuarvelSettings& s, int sentBytes, int replyBytes) {
    // Negative byte delays count as none.
    const int z = std::max(s.zjys, 0);
    // The meter hears the last byte when it is written, one byte delay before the send ends.
    const int replyAfterSend = std::max(kMeterDelayMs - z, 0);
    int firstRead = s.receiveDelay;
    // Only when the reply comes after the receive delay does the first read slip, by the lateness
    // rounded up to whole byte delays. With ZJYS 10 and RECEIVEDELAY 0 the reply is 10 ms late, so
    // the first read is at 10. With no byte delay the lateness is used as it is, here 20. With
    // RECEIVEDELAY 500 nothing changes.
    if (replyAfterSend > firstRead) {
        const int late = replyAfterSend - firstRead;
        firstRead += z > 0 ? (late + z - 1) / z * z : late;
    }
    // Worked through for defaults 10/500/800 with, say, 16 bytes sent and 18 received: 160 + (500
    // + 180 + 200 + 10) + 800 = 1850 ms. With no delays it is 20 + 0 + 200 + 0 = 220 ms.
    const int receive = firstRead + replyBytes * z + kSilenceMs + z;
    return sentBytes * z + receive + std::max(s.mlys, 0);
}

// COM1 on the simulated meter's pseudo-terminal, with the scenario's timing settings.
void WriteLinkSettings(platform::MemorySettingsStore& settings, const QString& slave,
                       const QuarvelSettings& s) {
    // Only these keys are written. Every other setting keeps its default.
    const QString section = quarvel::kSection;
    settings.writeInt(section, QStringLiteral("COMPORT"), 1);
    settings.writeText(section, QStringLiteral("COM1"), slave);
    settings.writeInt(section, QStringLiteral("ZJYS"), s.zjys);
    settings.writeInt(section, QStringLiteral("RECEIVEDELAY"), s.receiveDelay);
    settings.writeInt(section, QStringLiteral("MLYS"), s.mlys);
}

// rfc2217: the meter's pseudo-terminal is reached through ser2net on 127.0.0.1
// (Telnet COM-PORT option), as a meter behind a serial device server.
ScenarioResult RunPass(const QString& name, const QuarvelSettings& s, bool rfc2217 = false) {
    ScenarioResult result;
    result.name = name;

    platform::SystemClock clock;
    sim::MeterSim meter(clock);
    // The same 12-digit address goes into the request header built below, so the frames are
    // addressed to this meter.
    meter.setAddress(QStringLiteral("000000001234"));
    meter.setReplyTiming(kMeterDelayMs, 0);
    sim::PtyMeterServer server(meter, clock);
    QString slave, error;
    if (!server.start(&slave, &error)) {
        std::printf("%s: cannot start the simulated meter: %s\n", qPrintable(name),
                    qPrintable(error));
        return result;
    }

    // Built even when it is not used, so the stop call after the pass is made in every case.
    sim::Ser2netServer ser2net;
    if (rfc2217) {
        if (!ser2net.start(slave, true, &error)) {
            std::printf("%s: cannot start ser2net: %s\n", qPrintable(name), qPrintable(error));
            return result;
        }
        // COM1 then holds ser2net's URL instead of a device path, and OpenPort reaches the meter
        // over the network.
        slave = ser2net.url();
    }
    platform::MemorySettingsStore settings;
    WriteLinkSettings(settings, slave, s);

    const auto port = platform::makeSystemSerialPort();
    CountingHost host;
    platform::SilentSound sound(clock);
    quarvel::CCommunication comm(*port, clock, settings, host, sound);
    // Lives until the function returns, past every RunCommandCycle below.
    quarvel::CommBinding binding(comm);
    if (!comm.OpenPort()) {
        std::printf("%s: cannot open %s: %s\n", qPrintable(name), qPrintable(slave),
                    qPrintable(port->lastError()));
        return result;
    }

    const quarvel::CycleSettings cycle = quarvel::CycleSettings::read();
    const platform::Bytes header = quarvel::BuildAddressHeader(QStringLiteral("000000001234"));
    // Read requests for the energy items 9010..9014, round and round.
    std::vector<platform::Bytes> frames;
    // {di0, 0x90} puts the item's low byte first, making items 9010 to 9014. The 8-bit loop stops
    // once di0 reaches 0x15.
    for (std::uint8_t di0 = 0x10; di0 <= 0x14; ++di0)
        frames.push_back(quarvel::BuildRequest(header, 0x01, {di0, 0x90}, cycle));

    int accepted = 0;
    double prescribedTotal = 0;
    const double cpuStart = ProcessCpuSeconds(), linkStart = ThreadCpuSeconds();
    const double wallStart = WallSeconds();
    for (int i = 0; i < kRequests; ++i) {
        const platform::Bytes& frame = frames[static_cast<std::size_t>(i) % frames.size()];
        quarvel::RunCommandCycle(
            frame, QStringLiteral("正在抄读"),
            [&] {
                const platform::Bytes reply = comm.CheckReply();
                if (!reply.empty()) quarvel::ShowStandardOutcome(reply);
            },
            cycle.successCount, cycle.failureCount, cycle.mlys);
        // g_replyOk is read straight after each cycle. A request counts as accepted only when it
        // equals 1.
        if (quarvel::g_replyOk == 1) ++accepted;
        // The prescribed time uses this request's own frame and reply sizes, taken from the host.
        prescribedTotal += PrescribedMs(s, host.lastSentBytes, host.lastReplyBytes);
    }
    const double wall = WallSeconds() - wallStart;
    const double cpu = ProcessCpuSeconds() - cpuStart, link = ThreadCpuSeconds() - linkStart;
    // ser2net is stopped before the meter it forwards to.
    ser2net.stop();
    server.stop();

    result.measuredMsPerRequest = wall * 1000.0 / kRequests;
    result.prescribedMsPerRequest = prescribedTotal / kRequests;
    result.cpuShare = wall > 0 ? cpu / wall : 0;
    // The pass is valid only when all 30 requests were accepted.
    result.valid = accepted == kRequests;

    std::printf("%s: ZJYS %d, RECEIVEDELAY %d, MLYS %d, meter answers after %d ms\n",
                qPrintable(name), s.zjys, s.receiveDelay, s.mlys, kMeterDelayMs);
    std::printf("  %d read requests of %d bytes, %d accepted, last reply %d bytes\n", kRequests,
                host.lastSentBytes, accepted, host.lastReplyBytes);
    std::printf("  measured %.1f ms/request, prescribed %.1f ms/request, ratio %.4f\n",
                result.measuredMsPerRequest, result.prescribedMsPerRequest, result.ratio());
    std::printf("  process CPU %.3f s over %.2f s wall (simulator thread included): %.4f\n", cpu,
                wall, result.cpuShare);
    std::printf("  of it the link's own thread %.3f s: %.4f\n", link, wall > 0 ? link / wall : 0);
    return result;
}

// 无功信息 with every box ticked (42 read requests, singles and blocks) against the
// Anhui meter, through the screen itself.
ScenarioResult RunWuGong(const QString& name, const QuarvelSettings& s) {
    ScenarioResult result;
    result.name = name;

    platform::SystemClock clock;
    sim::MeterSim meter(clock);
    sim::applyPersona(meter, QStringLiteral("anhui"));
    meter.setAddress(QStringLiteral("000000001234"));
    meter.setReplyTiming(kMeterDelayMs, 0);
    sim::PtyMeterServer server(meter, clock);
    QString slave, error;
    if (!server.start(&slave, &error)) {
        std::printf("%s: cannot start the simulated meter: %s\n", qPrintable(name),
                    qPrintable(error));
        return result;
    }

    platform::MemorySettingsStore settings;
    WriteLinkSettings(settings, slave, s);

    const auto port = platform::makeSystemSerialPort();
    ExchangeHost host;
    platform::SilentSound sound(clock);
    quarvel::CCommunication comm(*port, clock, settings, host, sound);
    quarvel::CommBinding binding(comm);
    if (!comm.OpenPort()) {
        std::printf("%s: cannot open %s: %s\n", qPrintable(name), qPrintable(slave),
                    qPrintable(port->lastError()));
        return result;
    }

    quarvel::CAnHuiWuGongXingXi screen;
    screen.setSharedAddress(QStringLiteral("000000001234"));
    screen.opening();
    screen.selectAll();
    const double cpuStart = ProcessCpuSeconds(), linkStart = ThreadCpuSeconds();
    const double wallStart = WallSeconds();
    // One readData sends every request the ticked boxes call for, so the timing covers the whole
    // screen.
    screen.readData();
    const double wall = WallSeconds() - wallStart;
    const double cpu = ProcessCpuSeconds() - cpuStart, link = ThreadCpuSeconds() - linkStart;
    server.stop();

    // The number of requests comes from the frames the host saw, not from the screen's own count.
    const int requests = static_cast<int>(host.exchanges.size());
    int answered = 0;
    double prescribedTotal = 0;
    for (const auto& [sent, reply] : host.exchanges) {
        if (reply > 0) ++answered;
        // Each exchange is prescribed from its own sizes, since singles and blocks differ in
        // length.
        prescribedTotal += PrescribedMs(s, sent, reply);
    }
    int filled = 0;
    // The screen has 35 fields. Valid also needs exactly 42 requests, all answered.
    for (int i = 0; i < 35; ++i) filled += screen.field(i).isEmpty() ? 0 : 1;
    // Guards the division. With no requests the times stay 0, and ratio() gives 0.
    if (requests > 0) {
        result.measuredMsPerRequest = wall * 1000.0 / requests;
        result.prescribedMsPerRequest = prescribedTotal / requests;
    }
    result.cpuShare = wall > 0 ? cpu / wall : 0;
    result.valid = requests == 42 && answered == requests && filled == 35;

    std::printf("%s: ZJYS %d, RECEIVEDELAY %d, MLYS %d, meter answers after %d ms\n",
                qPrintable(name), s.zjys, s.receiveDelay, s.mlys, kMeterDelayMs);
    std::printf("  %d read requests, %d answered, %d of 35 fields filled\n", requests, answered,
                filled);
    std::printf("  measured %.1f ms/request, prescribed %.1f ms/request, ratio %.4f\n",
                result.measuredMsPerRequest, result.prescribedMsPerRequest, result.ratio());
    std::printf("  process CPU %.3f s over %.2f s wall (simulator thread included): %.4f\n", cpu,
                wall, result.cpuShare);
    std::printf("  of it the link's own thread %.3f s: %.4f\n", link, wall > 0 ? link / wall : 0);
    return result;
}

}  // namespace

void AddQuarvelScenarios(std::vector<Scenario>& scenarios) {
    scenarios.push_back({QStringLiteral("quarvel_no_delays"), [] {
                             // With no delays each request is prescribed 20 + 200 = 220 ms plus
                             // nothing per byte.
                             return RunPass(QStringLiteral("quarvel_no_delays"), {0, 0, 0});
                         }});
    scenarios.push_back({QStringLiteral("quarvel_defaults"), [] {
                             return RunPass(QStringLiteral("quarvel_defaults"), {10, 500, 800});
                         }});
    scenarios.push_back(
        {QStringLiteral("quarvel_ser2net_rfc2217"), [] {
             // The same timings as quarvel_defaults, so the difference between the two shows what
             // the ser2net hop costs.
             return RunPass(QStringLiteral("quarvel_ser2net_rfc2217"), {10, 500, 800}, true);
         }});
    scenarios.push_back({QStringLiteral("anhui_wugong_all"), [] {
                             return RunWuGong(QStringLiteral("anhui_wugong_all"), {10, 500, 800});
                         }});
}

}  // namespace bench
