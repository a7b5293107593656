// Runs passes of read requests through the meter links against the simulated
// meter on a real pseudo-terminal, and compares the wall time per request with
// what the timing rules prescribe. Prints the detail of each scenario, then one
// summary line per scenario: NAME ratio=R cpu=C.
//
// Usage: bench_link [NAME...]   (no names: every scenario)
#include <sys/resource.h>

#include <QCoreApplication>
#include <QStringList>
#include <chrono>
#include <cstdio>

#include "bench/BenchScenario.h"

namespace bench {

void AddModbusScenarios(std::vector<Scenario>& scenarios);
void AddSettingsScenarios(std::vector<Scenario>& scenarios);

double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double WallSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace bench

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList wanted = app.arguments().mid(1);

    std::vector<bench::Scenario> scenarios;
    bench::AddQuarvelScenarios(scenarios);
    bench::AddProllenScenarios(scenarios);
    bench::AddModbusScenarios(scenarios);
    bench::AddSettingsScenarios(scenarios);

    std::vector<bench::ScenarioResult> results;
    for (const auto& scenario : scenarios) {
        if (!wanted.isEmpty() && !wanted.contains(scenario.name)) continue;
        results.push_back(scenario.run());
        std::fflush(stdout);
    }
    if (results.empty()) {
        std::fprintf(stderr, "no such scenario; known:");
        for (const auto& scenario : scenarios)
            std::fprintf(stderr, " %s", qPrintable(scenario.name));
        std::fprintf(stderr, "\n");
        return 2;
    }

    int failed = 0;
    for (const auto& r : results) {
        if (!r.valid) ++failed;
        std::printf("%s ratio=%.3f cpu=%.4f%s\n", qPrintable(r.name), r.ratio(), r.cpuShare,
                    r.valid ? "" : " (run failed)");
    }
    return failed ? 1 : 0;
}
