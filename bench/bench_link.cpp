// Runs passes of read requests through the meter links against the simulated
// meter on a real pseudo-terminal, and compares the wall time per request with
// what the timing rules prescribe. Prints the detail of each scenario, then one
// summary line per scenario: NAME ratio=R cpu=C.
//
// Usage: bench_link [--load] [NAME...]   (no names: every scenario)
//   --load  runs every scenario while a CPU-bound thread per core keeps the
//           machine busy (in a child process, so its CPU time is not counted
//           as the link's).
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "bench/BenchScenario.h"

namespace bench {

void AddModbusScenarios(std::vector<Scenario>& scenarios);
#ifdef QUARVEL_CLI_PATH
void AddPlanScenarios(std::vector<Scenario>& scenarios);
#endif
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

namespace {

// Starts a process that spins one thread per core until it is killed (or this
// process ends); its pid, or -1.
pid_t StartLoad(unsigned& threads) {
    threads = std::max(1u, std::thread::hardware_concurrency());
    const pid_t pid = fork();
    if (pid != 0) return pid;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() == 1) _exit(0);
    std::atomic<unsigned long> sink{0};
    auto spin = [&sink] {
        unsigned long x = 1;
        for (;;) {
            for (int i = 0; i < 1000000; ++i) x = x * 6364136223846793005UL + 1442695040888963407UL;
            sink.fetch_add(x, std::memory_order_relaxed);
        }
    };
    std::vector<std::thread> pool;
    for (unsigned i = 1; i < threads; ++i) pool.emplace_back(spin);
    spin();
    _exit(0);
}

void StopLoad(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

}  // namespace

}  // namespace bench

int main(int argc, char** argv) {
    // The load starts before anything else so the child is a plain copy.
    bool load = false;
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]) == "--load") load = true;
    unsigned loadThreads = 0;
    const pid_t loadPid = load ? bench::StartLoad(loadThreads) : -1;
    if (load && loadPid < 0) {
        std::fprintf(stderr, "cannot start the load process\n");
        return 2;
    }

    QCoreApplication app(argc, argv);
    QStringList wanted = app.arguments().mid(1);
    // With the load every scenario runs; names are not needed.
    if (load) {
        wanted.clear();
        std::printf("load: %u CPU-bound threads (one per core) during the scenarios\n",
                    loadThreads);
    }

    std::vector<bench::Scenario> scenarios;
    bench::AddQuarvelScenarios(scenarios);
    bench::AddProllenScenarios(scenarios);
    bench::AddModbusScenarios(scenarios);
#ifdef QUARVEL_CLI_PATH
    bench::AddPlanScenarios(scenarios);
#endif
    bench::AddSettingsScenarios(scenarios);

    std::vector<bench::ScenarioResult> results;
    for (const auto& scenario : scenarios) {
        if (!wanted.isEmpty() && !wanted.contains(scenario.name)) continue;
        results.push_back(scenario.run());
        std::fflush(stdout);
    }
    bench::StopLoad(loadPid);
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
