// The plan runner's scenario: one plan of 20 meters run by quarvel-cli --plan, first
// with all of them on one simulated line, then spread over four lines of five. The
// ports run side by side, so the second run should take about a quarter of the first.
#include <sys/resource.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "bench/BenchScenario.h"
#include "common/platform/Clock.h"
#include "sim/MeterBus.h"
#include "sim/MeterSim.h"
#include "sim/Persona.h"
#include "sim/PtyMeterServer.h"

namespace bench {
namespace {

// Twenty meters over four lines gives five a line. RunPlan puts meter i on line i / (kMeters /
// lines), so kMeters must divide evenly by every line count used here (1 and kPorts), or meters
// would be placed past the last line.
constexpr int kMeters = 20;
constexpr int kPorts = 4;

// CPU seconds of the child processes waited for so far (quarvel-cli and its workers).
double ChildrenCpuSeconds() {
    // RUSAGE_CHILDREN counts only children that have ended and been waited for, so a run's
    // quarvel-cli shows up here only once RunPlan's waitForFinished has returned.
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    // Joins seconds and microseconds: 2 s and 250000 us give 2.25.
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// One simulated line: a bus of meters served on its own pseudo-terminal. bus is declared before
// server, so it is built first and server can take it in its constructor; keep that order.
struct Line {
    Line(platform::Clock& clock, int first, int count) : server(bus, clock) {
        for (int i = 0; i < count; ++i) {
            auto meter = std::make_unique<sim::MeterSim>(clock);
            sim::applyPersona(*meter, QStringLiteral("anhui"));
            // Gives the meter its global 1-based index as a 12-digit address (first 6, i 0 gives
            // "000000000006"). RunPlan writes i + 1 the same way, so the plan's addresses match
            // the meters.
            meter->setAddress(QStringLiteral("%1").arg(first + i, 12, 10, QLatin1Char('0')));
            bus.add(std::move(meter));
        }
        // The probe captures this, so a Line must stay where it was built; PlanPorts holds each
        // one through a unique_ptr.
        bus.setLineProbe([this] { return sim::probeTerminal(server.slaveFd()); });
    }
    sim::MeterBus bus;
    sim::PtyMeterServer server;
    // The pseudo-terminal's path, empty until server.start fills it.
    QString slave;
};

// Runs the plan over the lines (meter i on line i / (20 / lines)); wall seconds, -1 on failure.
double RunPlan(const QTemporaryDir& dir, const std::vector<std::unique_ptr<Line>>& lines, int* passed) {
    // 20 meters a line for the single line, 5 a line for four.
    const int perLine = kMeters / static_cast<int>(lines.size());
    QByteArray meters;
    for (int i = 0; i < kMeters; ++i)
        meters += QStringLiteral(R"(%1{"name": "M%2", "port": "%3", "address": "%4"})")
                      .arg(i ? QStringLiteral(",") : QString())
                      .arg(i + 1)
                      .arg(lines[static_cast<std::size_t>(i / perLine)]->slave)
                      .arg(i + 1, 12, 10, QLatin1Char('0'))
                      .toUtf8();
    // Both runs write the same plan.json. The second run writes it only after the first
    // quarvel-cli has finished.
    const QString planPath = dir.filePath(QStringLiteral("plan.json"));
    QFile plan(planPath);
    if (!plan.open(QIODevice::WriteOnly)) return -1;
    plan.write("{\"meters\": [" + meters + R"(],
        "steps": ["特殊功能", "--set", "设备地址={address}", "--", "综合信息", "--tick", "当前日期", "--tick", "当前时间", "--press", "读数据"],
        "checks": [{"screen": "综合信息", "control": "此框内为可设项目/当前日期值", "matches": "^[0-9]{8}$"},
                   {"screen": "特殊功能", "control": "设备地址", "equals": "{address}"}]})");
    plan.close();
    // The clock starts after the plan is written, so only the quarvel-cli run is timed.
    const double start = WallSeconds();
    QProcess cli;
    cli.start(QStringLiteral(QUARVEL_CLI_PATH),
              {QStringLiteral("--plan"), planPath, QStringLiteral("--settings"), dir.filePath(QStringLiteral("Quarvel.ini"))});
    // Waits up to 600000 ms (ten minutes) and counts a timeout as a failure.
    if (!cli.waitForFinished(600000)) return -1;
    const double wall = WallSeconds() - start;
    // If stdout is not a JSON object, passed reads as 0.
    const QJsonObject report = QJsonDocument::fromJson(cli.readAllStandardOutput()).object();
    *passed = report.value(QStringLiteral("passed")).toInt();
    if (cli.exitCode() != 0) std::fprintf(stderr, "%s", cli.readAllStandardError().constData());
    // A nonzero exit code makes the whole run count as failed, even if some meters passed.
    return cli.exitCode() == 0 ? wall : -1;
}

ScenarioResult PlanPorts() {
    ScenarioResult result;
    result.name = QStringLiteral("plan_ports");
    QTemporaryDir dir;
    platform::SystemClock clock;
    std::vector<std::unique_ptr<Line>> one, four;
    one.push_back(std::make_unique<Line>(clock, 1, kMeters));
    // Line p holds meters 1 + 5p to 5 + 5p, so the four lines together cover 1..20 once each.
    for (int p = 0; p < kPorts; ++p) four.push_back(std::make_unique<Line>(clock, 1 + p * (kMeters / kPorts), kMeters / kPorts));
    // All five lines are started before either run, so both sets are serving during both runs.
    for (auto* set : {&one, &four})
        for (auto& line : *set) {
            QString error;
            if (!line->server.start(&line->slave, &error)) {
                std::fprintf(stderr, "plan_ports: %s\n", qPrintable(error));
                return result;
            }
        }
    // Counts this process (the simulated lines) apart from quarvel-cli and its workers.
    const double ownStart = ProcessCpuSeconds(), childrenStart = ChildrenCpuSeconds();
    int passedOne = 0, passedFour = 0;
    const double wallOne = RunPlan(dir, one, &passedOne);
    const double wallFour = RunPlan(dir, four, &passedFour);
    const double own = ProcessCpuSeconds() - ownStart,
                 children = ChildrenCpuSeconds() - childrenStart;
    const double cpu = own + children;
    for (auto* set : {&one, &four})
        for (auto& line : *set) line->server.stop();

    std::printf("plan_ports: %d meters, default settings, 特殊功能 then 综合信息 (date and time) each\n", kMeters);
    std::printf("  1 port:  %.2f s, %d passed\n", wallOne, passedOne);
    // The ideal is a perfect split: 40 s on one port would give 10 s on four.
    std::printf("  %d ports: %.2f s, %d passed (ideal %.2f s)\n", kPorts, wallFour, passedFour, wallOne / kPorts);
    std::printf(
        "  CPU %.3f s over %.2f s: this process (the simulated lines) %.3f s, quarvel-cli and its "
        "workers %.3f s\n",
        cpu, wallOne + wallFour, own, children);
    // ratio: the 4-port wall time over the 1-port wall time (target at most 0.30).
    result.measuredMsPerRequest = wallFour * 1000.0;
    // These fields hold whole-run wall times here, so ratio() gives the four-port time over the
    // one-port time: 11 s over 40 s gives 0.275.
    result.prescribedMsPerRequest = wallOne * 1000.0;
    result.cpuShare = wallOne + wallFour > 0 ? cpu / (wallOne + wallFour) : 0;
    // Valid only when both runs succeed and all 20 meters pass in each.
    result.valid = wallOne > 0 && wallFour > 0 && passedOne == kMeters && passedFour == kMeters;
    return result;
}

}  // namespace

void AddPlanScenarios(std::vector<Scenario>& scenarios) {
    // PlanPorts takes no arguments, so it is stored in the std::function as it is.
    scenarios.push_back({QStringLiteral("plan_ports"), PlanPorts});
}

}  // namespace bench
