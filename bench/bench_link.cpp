// Runs passes of read requests through the meter links against the simulated
// meter on a real pseudo-terminal, and compares the wall time per request with
// what the timing rules prescribe. Prints the detail of each scenario, then one
// summary line per scenario: NAME ratio=R cpu=C.
//
// Usage: bench_link [--load] [NAME...]   (no names: every scenario)
//   --load  runs every scenario while a CPU-bound thread per core keeps the
//           machine busy (in a child process, so its CPU time is not counted
//           as the link's). Each scenario's detail then also says how often a
//           load thread was not run at all for 50 ms or more: on a virtual machine
//           that is the host taking the core away, and a link thread waiting on
//           that core wakes that much late, whatever it does.
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <new>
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

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

double WallSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

namespace {

// Gaps the load's threads saw, in memory shared with the load process: a thread
// that only computes and finds the clock moved on by 50 ms or more between two
// looks (a fraction of a millisecond apart) was not run for that long.
struct Stalls {
    std::atomic<unsigned long> count{0};
    std::atomic<unsigned long> totalUs{0};
    std::atomic<unsigned long> longestUs{0};
};
static_assert(std::atomic<unsigned long>::is_always_lock_free);

constexpr long kStallUs = 50000;

Stalls* SharedStalls() {
    static Stalls* stalls = [] {
        void* memory = mmap(nullptr, sizeof(Stalls), PROT_READ | PROT_WRITE,
                            MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        return memory == MAP_FAILED ? nullptr : new (memory) Stalls;
    }();
    return stalls;
}

// Starts a process that spins one thread per core until it is killed (or this
// process ends); its pid, or -1.
pid_t StartLoad(unsigned& threads) {
    threads = std::max(1u, std::thread::hardware_concurrency());
    Stalls* stalls = SharedStalls();
    const pid_t pid = fork();
    if (pid != 0) return pid;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() == 1) _exit(0);
    std::atomic<unsigned long> sink{0};
    auto spin = [&sink, stalls] {
        unsigned long x = 1;
        double last = WallSeconds();
        for (;;) {
            for (int i = 0; i < 100000; ++i) x = x * 6364136223846793005UL + 1442695040888963407UL;
            sink.fetch_add(x, std::memory_order_relaxed);
            const double now = WallSeconds();
            const long gap = std::lround((now - last) * 1e6);
            last = now;
            if (!stalls || gap < kStallUs) continue;
            stalls->count.fetch_add(1);
            stalls->totalUs.fetch_add(static_cast<unsigned long>(gap));
            unsigned long longest = stalls->longestUs.load();
            while (static_cast<unsigned long>(gap) > longest &&
                   !stalls->longestUs.compare_exchange_weak(longest,
                                                            static_cast<unsigned long>(gap))) {
            }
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
    bench::Stalls* stalls = load ? bench::SharedStalls() : nullptr;
    for (const auto& scenario : scenarios) {
        if (!wanted.isEmpty() && !wanted.contains(scenario.name)) continue;
        const unsigned long count = stalls ? stalls->count.load() : 0;
        const unsigned long totalUs = stalls ? stalls->totalUs.load() : 0;
        if (stalls) stalls->longestUs.store(0);
        results.push_back(scenario.run());
        if (stalls) {
            const unsigned long times = stalls->count.load() - count;
            std::printf("  load threads not run for 50 ms or more: %lu %s, %.0f ms in all,", times,
                        times == 1 ? "time" : "times", (stalls->totalUs.load() - totalUs) / 1000.0);
            std::printf(" longest %.0f ms\n", stalls->longestUs.load() / 1000.0);
        }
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
