// Settings scenario: 有功信息 with every box ticked against the simulated meter on a
// pseudo-terminal, its link reading a settings file of 3.9 MiB (a file that grew
// by hand or by other programs), so the CPU the pass spends on settings shows.
#include <QFile>
#include <QString>
#include <QTemporaryDir>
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
#include "quarvel/link/Communication.h"
#include "sim/MeterSim.h"
#include "sim/Persona.h"
#include "sim/PtyMeterServer.h"

namespace bench {
namespace {

// These match quarvel_defaults' timings, so the two scenarios' per-request figures can be
// compared.
constexpr int kMeterDelayMs = 20;
constexpr int kSilenceMs = 200;
constexpr int kZjys = 10;
constexpr int kReceiveDelay = 500;
constexpr int kMlys = 800;
// Integer arithmetic: 40894464 / 10 gives 4089446 bytes.
constexpr qint64 kFileBytes = 39 * 1024 * 1024 / 10;  // 3.9 MiB
// Only printed. A pass over the target is still valid.
constexpr double kCpuTargetSeconds = 0.2;

// Remembers the length of every request and of the reply that followed it.
class ExchangeHost final : public platform::NullHost {
public:
    ExchangeHost() : platform::NullHost(true) {}
    // A sent frame opens an exchange with reply 0, and a received frame sets the latest one's
    // reply, a later chunk replacing an earlier one. A reply before any request is dropped.
    void traffic(bool received, const platform::Bytes& bytes) override {
        const int size = static_cast<int>(bytes.size());
        if (!received)
            exchanges.push_back({size, 0});
        else if (!exchanges.empty())
            exchanges.back().second = size;
    }
    std::vector<std::pair<int, int>> exchanges;  // sent bytes, reply bytes
};

// As the Quarvel link scenarios time a request (see QuarvelScenarios.cpp).
double PrescribedMs(int sentBytes, int replyBytes) {
    // With these constants the reply comes 10 ms after the send, well inside the 500 ms receive
    // delay, so the rounding branch below is never taken.
    const int replyAfterSend = std::max(kMeterDelayMs - kZjys, 0);
    int firstRead = kReceiveDelay;
    if (replyAfterSend > firstRead) {
        const int late = replyAfterSend - firstRead;
        firstRead += (late + kZjys - 1) / kZjys * kZjys;
    }
    // For, say, 16 bytes sent and 18 received: 160 + (500 + 180 + 200 + 10) + 800 = 1850 ms.
    const int receive = firstRead + replyBytes * kZjys + kSilenceMs + kZjys;
    return sentBytes * kZjys + receive + kMlys;
}

// The link's keys, then other keys in the same section until the file has `bytes`
// (a section that grew: Qt keeps no copy of a file whose read sections are that
// large, so without the store's own copy every read parses it again).
bool WriteLargeSettingsFile(const QString& path, const QString& slave, qint64 bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // The link's keys come first, so they are found ahead of the padding.
    QByteArray text = "[kvl485]\nCOMPORT=1\nCOM1=" + QFile::encodeName(slave) +
                      "\nZJYS=" + QByteArray::number(kZjys) +
                      "\nRECEIVEDELAY=" + QByteArray::number(kReceiveDelay) +
                      "\nMLYS=" + QByteArray::number(kMlys) + "\n";
    // Each line is "Reading", the key number, "=", 48 copies of one letter cycling a to z, and a
    // newline. The loop stops at the first size of at least `bytes`, so the file overshoots by
    // less than one line.
    for (int key = 0; text.size() < bytes; ++key)
        text += "Reading" + QByteArray::number(key) + "=" + QByteArray(48, 'a' + key % 26) + "\n";
    // Succeeds only when the whole buffer was written.
    return file.write(text) == text.size();
}

ScenarioResult RunYouGongLargeSettings(const QString& name) {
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
    // The directory and the file are removed when dir goes out of scope, so the file lasts through
    // the pass.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Quarvel.ini"));
    if (!dir.isValid() || !WriteLargeSettingsFile(path, slave, kFileBytes)) {
        std::printf("%s: cannot write the settings file %s\n", qPrintable(name), qPrintable(path));
        return result;
    }
    // comm uses this store for the whole pass, so every settings read goes to the large file.
    const auto settings = platform::QtSettingsStore::fromFile(path);

    const auto port = platform::makeSystemSerialPort();
    ExchangeHost host;
    platform::SilentSound sound(clock);
    quarvel::CCommunication comm(*port, clock, *settings, host, sound);
    quarvel::CommBinding binding(comm);
    if (!comm.OpenPort()) {
        std::printf("%s: cannot open %s: %s\n", qPrintable(name), qPrintable(slave),
                    qPrintable(port->lastError()));
        return result;
    }

    quarvel::CAnHuiYouGongXingXi screen;
    screen.setSharedAddress(QStringLiteral("000000001234"));
    screen.opening();
    screen.selectAll();
    // Only process CPU is taken here. The printed figure includes the simulator thread.
    const double cpuStart = ProcessCpuSeconds();
    const double wallStart = WallSeconds();
    screen.readData();
    const double wall = WallSeconds() - wallStart;
    const double cpu = ProcessCpuSeconds() - cpuStart;
    server.stop();

    const int requests = static_cast<int>(host.exchanges.size());
    int answered = 0;
    double prescribedTotal = 0;
    for (const auto& [sent, reply] : host.exchanges) {
        if (reply > 0) ++answered;
        prescribedTotal += PrescribedMs(sent, reply);
    }
    // The field count comes from the window's own definition rather than a fixed number.
    const int fields = static_cast<int>(quarvel::anhui::kYouGongWindow.fields.size());
    int filled = 0;
    for (int i = 0; i < fields; ++i) filled += screen.field(i).isEmpty() ? 0 : 1;
    if (requests > 0) {
        result.measuredMsPerRequest = wall * 1000.0 / requests;
        result.prescribedMsPerRequest = prescribedTotal / requests;
    }
    result.cpuShare = wall > 0 ? cpu / wall : 0;
    // Needs at least one request, every request answered and every field filled.
    result.valid = requests > 0 && answered == requests && filled == fields;

    // Prints the size actually written, which is slightly above 3.9 MiB.
    std::printf("%s: settings file of %.1f MiB, ZJYS %d, RECEIVEDELAY %d, MLYS %d\n",
                qPrintable(name), QFile(path).size() / (1024.0 * 1024.0), kZjys, kReceiveDelay,
                kMlys);
    std::printf("  %d read requests, %d answered, %d of %d fields filled\n", requests, answered,
                filled, fields);
    std::printf("  measured %.1f ms/request, prescribed %.1f ms/request, ratio %.4f\n",
                result.measuredMsPerRequest, result.prescribedMsPerRequest, result.ratio());
    std::printf("  process CPU %.3f s over %.2f s wall (simulator thread included): %.4f\n", cpu,
                wall, result.cpuShare);
    // A one-line summary in key=value form, marking a pass that goes over the CPU target.
    std::printf("%s cpu_seconds=%.3f target=%.1f%s\n", qPrintable(name), cpu, kCpuTargetSeconds,
                cpu <= kCpuTargetSeconds ? "" : " (over the target)");
    return result;
}

}  // namespace

void AddSettingsScenarios(std::vector<Scenario>& scenarios) {
    scenarios.push_back({QStringLiteral("anhui_yougong_large_settings"), [] {
                             return RunYouGongLargeSettings(
                                 QStringLiteral("anhui_yougong_large_settings"));
                         }});
}

}  // namespace bench
