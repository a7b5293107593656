// Modbus scenario: the Modbus reader reads all 31 items (one request of 62
// registers) from an independent RTU slave (libmodbus) on a pseudo-terminal,
// 30 times, in real time.
#include <QProcess>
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
#include "quarvel/link/Communication.h"
#include "quarvel/tools/modbus/Modbus1.h"

namespace bench {
namespace {

constexpr int kSilenceMs = 200;

// Remembers the length of the last reply and sent frame; shows nothing.
class CountingHost final : public platform::NullHost {
public:
    CountingHost() : platform::NullHost(true) {}
    void traffic(bool received, const platform::Bytes& bytes) override {
        (received ? lastReplyBytes : lastSentBytes) = static_cast<int>(bytes.size());
    }
    int lastReplyBytes = 0;
    int lastSentBytes = 0;
};

// One read as the timing rules prescribe it: the request in one write (no byte
// delay, so the slave sees no gap); the receive delay (the slave has answered by
// then); one read per byte, each followed by the byte delay; one empty read, the
// silence wait and one more byte delay; then the command pause.
double PrescribedMs(int zjys, int receiveDelay, int mlys, int replyBytes) {
    return receiveDelay + replyBytes * zjys + kSilenceMs + zjys + mlys;
}

// `gapUs`: the longest gap inside a request the slave takes (0: libmodbus's own
// half second; 1719: 1.5 character times at 9600 bit/s, as the RTU standard has it).
ScenarioResult RunModbusReads(const QString& name, int gapUs, int reads) {
    ScenarioResult result;
    result.name = name;
#ifndef MODBUS_RTU_SERVER_PATH
    std::printf("%s: libmodbus was not found at build time; no slave to read\n",
                qPrintable(result.name));
    return result;
#else
    QProcess server;
    server.start(QStringLiteral(MODBUS_RTU_SERVER_PATH),
                 gapUs > 0 ? QStringList{QString::number(gapUs)} : QStringList{});
    if (!server.waitForStarted(5000) || !server.waitForReadyRead(5000)) {
        std::printf("%s: the libmodbus slave did not start\n", qPrintable(result.name));
        return result;
    }
    const QString path = QString::fromLocal8Bit(server.readLine()).trimmed();

    const int zjys = 10, receiveDelay = 500, mlys = 800;
    platform::MemorySettingsStore settings;
    const QString section = quarvel::kSection;
    settings.writeInt(section, QStringLiteral("COMPORT"), 1);
    settings.writeText(section, QStringLiteral("COM1"), path);
    settings.writeInt(section, QStringLiteral("BAUD"), 9600);
    settings.writeInt(section, QStringLiteral("CHECK"), 1);
    settings.writeInt(section, QStringLiteral("ZJYS"), zjys);
    settings.writeInt(section, QStringLiteral("RECEIVEDELAY"), receiveDelay);
    settings.writeInt(section, QStringLiteral("MLYS"), mlys);

    platform::SystemClock clock;
    const auto port = platform::makeSystemSerialPort();
    CountingHost host;
    platform::SilentSound sound(clock);
    quarvel::CCommunication comm(*port, clock, settings, host, sound);
    quarvel::CommBinding binding(comm);
    if (!comm.OpenPort()) {
        std::printf("%s: cannot open %s: %s\n", qPrintable(result.name), qPrintable(path),
                    qPrintable(port->lastError()));
        return result;
    }

    quarvel::CModbus1 screen;
    screen.opening();
    for (const screen::Control& c : screen.controls())
        if (c.kind == screen::ControlKind::Check && c.checked) *c.checked = true;

    int accepted = 0;
    double prescribedTotal = 0;
    const double cpuStart = ProcessCpuSeconds();
    const double wallStart = WallSeconds();
    for (int i = 0; i < reads; ++i) {
        screen.readData();
        if (quarvel::g_replyOk == 1) ++accepted;
        prescribedTotal +=
            PrescribedMs(zjys, receiveDelay, mlys, host.lastReplyBytes);
    }
    const double wall = WallSeconds() - wallStart;
    const double cpu = ProcessCpuSeconds() - cpuStart;
    server.closeWriteChannel();
    if (!server.waitForFinished(3000)) server.kill();

    result.measuredMsPerRequest = wall * 1000.0 / reads;
    result.prescribedMsPerRequest = prescribedTotal / reads;
    result.cpuShare = wall > 0 ? cpu / wall : 0;
    result.valid = accepted == reads;

    std::printf("%s: ZJYS %d, RECEIVEDELAY %d, MLYS %d, libmodbus slave on %s%s\n",
                qPrintable(result.name), zjys, receiveDelay, mlys, qPrintable(path),
                gapUs > 0 ? qPrintable(QStringLiteral(" (gaps over %1 us end a request)").arg(gapUs))
                          : "");
    std::printf("  %d reads of all 31 items (%d bytes sent in one write), %d accepted, reply %d bytes\n", reads,
                host.lastSentBytes, accepted, host.lastReplyBytes);
    std::printf("  measured %.1f ms/read, prescribed %.1f ms/read, ratio %.4f\n",
                result.measuredMsPerRequest, result.prescribedMsPerRequest, result.ratio());
    std::printf("  process CPU %.3f s over %.2f s wall: %.4f\n", cpu, wall, result.cpuShare);
    return result;
#endif
}

}  // namespace

void AddModbusScenarios(std::vector<Scenario>& scenarios) {
    scenarios.push_back({QStringLiteral("modbus_all_items"), [] {
                             return RunModbusReads(QStringLiteral("modbus_all_items"), 0, 30);
                         }});
    scenarios.push_back({QStringLiteral("modbus_standard_slave"), [] {
                             return RunModbusReads(QStringLiteral("modbus_standard_slave"), 1719,
                                                   10);
                         }});
}

}  // namespace bench
