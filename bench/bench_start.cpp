// Times the start of the window programs: each is started RUNS times (default 10)
// on the offscreen platform with --demo and a fresh settings folder, and the time
// from exec to the main window's first paint (the program prints "window shown"
// when QP_START_TRACE is set) is taken; the program is then ended. Peak memory is
// the child's maximum resident set at that point. With --screens, each program
// also writes the pictures of every screen once (--screenshots), and the peak
// memory of that run is printed too. The processor time of each start is printed
// beside the peak memory.
//
// Usage: bench_start [--runs N] [--screens] [quarvel|prollen ...]
// Last lines: one per program, "NAME median=SECONDS".
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <vector>

namespace {

struct Program {
    const char* name;
    const char* path;
};

const Program kPrograms[] = {
    {"quarvel", QUARVEL_PATH},
    {"prollen", PROLLEN_PATH},
};

struct RunResult {
    bool ok = false;
    double seconds = 0;
    double peakMb = 0;
    double cpuSeconds = 0;  // the child's user and system time
};

double now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::string makeTempFolder() {
    char pattern[] = "/tmp/bench_start.XXXXXX";
    const char* made = mkdtemp(pattern);
    return made ? std::string(made) : std::string();
}

void removeFolder(const std::string& folder) {
    if (folder.empty()) return;
    const std::string command = "rm -rf '" + folder + "'";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", folder.c_str());
}

// Starts the program with args, waits for the line "window shown" on its standard
// output (or, with waitForExit, for its end), and ends it.
RunResult runOnce(const Program& program, const std::vector<std::string>& extra, bool waitForExit) {
    RunResult result;
    const std::string home = makeTempFolder();
    if (home.empty()) return result;
    int out[2];
    if (pipe(out) != 0) return result;
    const double started = now();
    const pid_t pid = fork();
    if (pid < 0) return result;
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("QP_START_TRACE", "1", 1);
        setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        setenv("HOME", home.c_str(), 1);
        if (!std::getenv("QP_BENCH_START_VERBOSE")) {
            if (FILE* null = std::freopen("/dev/null", "w", stderr)) (void)null;
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.path));
        std::string demo = "--demo";
        argv.push_back(demo.data());
        std::vector<std::string> args = extra;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.path, argv.data());
        _exit(127);
    }
    close(out[1]);
    std::string seen;
    bool shown = false;
    const double limit = started + 60;
    while (now() < limit) {
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, 100) < 0) break;
        if (!(p.revents & (POLLIN | POLLHUP))) continue;
        char buffer[4096];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        seen.append(buffer, static_cast<std::size_t>(n));
        if (!waitForExit && seen.find("window shown\n") != std::string::npos) {
            shown = true;
            break;
        }
    }
    const double ended = now();
    if (!waitForExit) kill(pid, SIGKILL);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) == pid) {
        result.peakMb = usage.ru_maxrss / 1024.0;  // kilobytes on Linux
        auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
        result.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
        result.seconds = ended - started;
        result.ok = waitForExit ? (WIFEXITED(status) && WEXITSTATUS(status) == 0) : shown;
    }
    close(out[0]);
    removeFolder(home);
    return result;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 10;
    bool screens = false;
    std::vector<const Program*> wanted;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--screens")) {
            screens = true;
        } else {
            const Program* found = nullptr;
            for (const Program& p : kPrograms)
                if (!std::strcmp(argv[i], p.name)) found = &p;
            if (!found) {
                std::fprintf(stderr, "usage: bench_start [--runs N] [--screens] [quarvel|prollen ...]\n");
                return 2;
            }
            wanted.push_back(found);
        }
    }
    if (wanted.empty())
        for (const Program& p : kPrograms) wanted.push_back(&p);

    struct Summary {
        const char* name;
        double median;
    };
    std::vector<Summary> summaries;
    int failed = 0;
    for (const Program* program : wanted) {
        std::vector<double> times, peaks, cpu;
        std::printf("%s:", program->name);
        for (int i = 0; i < runs; ++i) {
            const RunResult r = runOnce(*program, {}, false);
            if (!r.ok) {
                std::printf(" failed");
                ++failed;
                continue;
            }
            times.push_back(r.seconds);
            peaks.push_back(r.peakMb);
            cpu.push_back(r.cpuSeconds);
            std::printf(" %.3f", r.seconds);
            std::fflush(stdout);
        }
        // On a busy machine the wall time is mostly waiting for a core; the processor
        // time the start took is what an idle machine would show as wall time.
        std::printf("\n%s start peak_mb=%.1f (median; highest %.1f) cpu_median=%.3f\n",
                    program->name, median(peaks),
                    peaks.empty() ? 0.0 : *std::max_element(peaks.begin(), peaks.end()),
                    median(cpu));
        if (screens) {
            const std::string folder = makeTempFolder();
            const RunResult r = runOnce(*program, {"--screenshots", folder}, true);
            removeFolder(folder);
            if (!r.ok) ++failed;
            std::printf("%s every screen opened peak_mb=%.1f%s\n", program->name, r.peakMb,
                        r.ok ? "" : " (failed)");
        }
        summaries.push_back({program->name, median(times)});
        std::fflush(stdout);
    }
    for (const Summary& s : summaries) std::printf("%s median=%.3f\n", s.name, s.median);
    return failed ? 1 : 0;
}
