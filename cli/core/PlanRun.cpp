/*
 * Runs a plan across many meters and reports on them. runPlan parses the plan options, loads the
 * plan and checks every meter's steps and every check's screen and control against the program's
 * screens, using a scratch copy of the settings. It then hands the meters to a PlanRunner, which
 * groups them by the bus behind their port. For each bus it starts one child that re-invokes this
 * executable with "--plan-worker LIST"; the child (runPlanWorker) runs each meter's command line
 * in-process and prints one JSON line per meter. The runner reads those lines, evaluates the
 * checks and tracks each meter's state under an event loop, forwarding Ctrl-C to the children.
 * Afterwards it writes the JUnit and CSV files and prints the JSON report.
 */
#include "PlanRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>

#ifndef _WIN32
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>
#endif

#include "CliHost.h"
#include "CliOptions.h"
#include "CliRunner.h"
#include "ControlLookup.h"
#include "common/screen/Fields.h"
#include "Interrupt.h"
#include "Plan.h"
#include "common/platform/Clock.h"
#include "common/platform/PortNames.h"
#include "common/platform/SettingsStore.h"

namespace cli {

namespace {

// The options of a plan run (everything but the plan's own steps).
struct PlanOptions {
    // Required: parsePlanOptions refuses a run without it.
    QString plan;
    // Parsing accepts only 1 to 256, so 0 remains only when --jobs is absent, and startNext then
    // puts no limit on active workers.
    int jobs = 0;  // 0: every port at once
    QString junit;
    QString csv;
    QString settingsFile;
    std::vector<std::pair<QString, QString>> settings;
    // --yes sets it and --no clears it, so the last one given wins; each child receives the
    // matching --yes or --no.
    bool yes = false;
    bool demo = false;
    bool showSecrets = false;
};

// Accepts both "--name value" and "--name=value". The inline form applies only to arguments
// starting with "--" that have '=' after the first character, so "--jobs=4" splits into name
// "--jobs" and value "4". Any option not listed here is refused, because the plan's steps carry
// the per-screen options.
bool parsePlanOptions(const QStringList& args, PlanOptions& o, QString& error) {
    for (int i = 0; i < args.size(); ++i) {
        QString name = args.at(i), value;
        const int eq = name.indexOf(QLatin1Char('='));
        const bool inlined = name.startsWith(QLatin1String("--")) && eq > 0;
        if (inlined) {
            value = name.mid(eq + 1);
            name = name.left(eq);
        }
        // With an inline value there is nothing to take; otherwise the next argument is consumed
        // and i is advanced, so that value is never parsed as an option itself.
        const auto take = [&]() {
            if (inlined) return true;
            if (i + 1 >= args.size()) {
                error = QStringLiteral("%1 needs a value").arg(name);
                return false;
            }
            value = args.at(++i);
            return true;
        };
        // A flag given an inline value, such as "--demo=1", is refused rather than ignored.
        const auto flag = [&]() {
            if (!inlined) return true;
            error = QStringLiteral("%1 takes no value").arg(name);
            return false;
        };
        if (name == QLatin1String("--plan")) {
            if (!take()) return false;
            o.plan = value;
        } else if (name == QLatin1String("--jobs")) {
            if (!take()) return false;
            bool ok = false;
            o.jobs = value.toInt(&ok);
            // A non-number leaves ok false and is refused along with values outside 1..256.
            if (!ok || o.jobs < 1 || o.jobs > 256) {
                error = QStringLiteral("--jobs wants a number from 1 to 256");
                return false;
            }
        } else if (name == QLatin1String("--junit")) {
            if (!take()) return false;
            o.junit = value;
        } else if (name == QLatin1String("--csv")) {
            if (!take()) return false;
            o.csv = value;
        } else if (name == QLatin1String("--settings")) {
            if (!take()) return false;
            o.settingsFile = value;
        } else if (name == QLatin1String("--setting")) {
            if (!take()) return false;
            // The split is at the first '=': "A=b=c" gives name "A" and value "b=c". An index of 0
            // or -1 means an empty name or no '=' at all.
            const int at = value.indexOf(QLatin1Char('='));
            if (at <= 0) {
                error = QStringLiteral("--setting needs the form NAME=VALUE, got \"%1\"").arg(value);
                return false;
            }
            // Repeated --setting options are kept in order; childArguments passes them to every
            // child in the same order, ahead of the meter's own settings.
            o.settings.emplace_back(value.left(at), value.mid(at + 1));
        } else if (name == QLatin1String("--yes") || name == QLatin1String("--no")) {
            if (!flag()) return false;
            o.yes = name == QLatin1String("--yes");
        } else if (name == QLatin1String("--demo")) {
            if (!flag()) return false;
            o.demo = true;
        } else if (name == QLatin1String("--show-secrets")) {
            if (!flag()) return false;
            o.showSecrets = true;
        } else {
            error = QStringLiteral("%1 does not go with --plan (the plan's steps name the screens)").arg(name);
            return false;
        }
    }
    if (o.plan.isEmpty()) {
        error = QStringLiteral("--plan needs a file");
        return false;
    }
    // Only the folder is checked here, so an unwritable report is refused before any meter runs;
    // the file itself is written at the end through writeWhole.
    for (const QString& file : {o.junit, o.csv}) {
        if (file.isEmpty()) continue;
        // A relative report path is resolved against the current directory.
        const QFileInfo dir(QFileInfo(file).absolutePath());
        if (!dir.isDir() || !dir.isWritable()) {
            error = QStringLiteral("cannot write %1: its folder does not exist or is not writable").arg(file);
            return false;
        }
    }
    return true;
}

#ifndef _WIN32
// Ctrl-C and SIGTERM during a plan: the usual stop request, and a byte on a pipe
// so the runner passes the stop on to its workers at once instead of polling.
int g_stopPipe[2] = {-1, -1};

// Only write() is called besides the usual stop request. The pipe is non-blocking, so a full pipe
// cannot hang the handler, and a pipe already holding a byte will wake the runner anyway.
void onPlanSignal(int signal) {
    onInterruptSignal(signal);
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_stopPipe[1], &byte, 1);
}
#endif

// On Windows this always answers false, so the progress line is never shown there.
bool isTerminal(FILE* stream) {
#ifndef _WIN32
    return isatty(fileno(stream)) == 1;
#else
    (void)stream;
    return false;
#endif
}

// One meter of the run, as it goes.
struct MeterRun {
    // Points into m_plan.meters, so the plan must outlive the runner and must not be resized.
    const PlanMeter* meter = nullptr;
    QStringList steps;  // substituted
    // A meter goes from Waiting to Running when its worker reaches it, and then to Passed, Failed
    // or Interrupted. It becomes NotRun when a stop or failure leaves it unreached, and run() also
    // turns any leftover Waiting into NotRun.
    enum class State { Waiting, Running, Passed, Failed, NotRun, Interrupted } state = State::Waiting;
    QString error;
    // Stays -1 until a result line arrives; report() leaves exit_code out in that case.
    int exitCode = -1;
    qint64 runMs = 0;
    QJsonObject document;
    // Filled only when the meter's command line exits with 0, with one entry per plan check in the
    // plan's order. report() and csv() pair entry i with m_plan.checks[i].
    std::vector<CheckResult> checks;
};

// Waiting and NotRun share the name "not run".
QString stateName(MeterRun::State state) {
    switch (state) {
        case MeterRun::State::Passed:
            return QStringLiteral("passed");
        case MeterRun::State::Failed:
            return QStringLiteral("failed");
        case MeterRun::State::Interrupted:
            return QStringLiteral("interrupted");
        case MeterRun::State::Running:
            return QStringLiteral("running");
        case MeterRun::State::NotRun:
        case MeterRun::State::Waiting:
            break;
    }
    return QStringLiteral("not run");
}

// A port's worker: one child process that runs the port's meters in the plan's
// order and reports each as it ends.
struct PortWorker {
    QString port;  // as the plan names it (first meter)
    QString bus;   // the device behind it
    // The front entry is the meter running now or next; it is popped when its result line arrives,
    // or by failRest or finished.
    std::deque<std::size_t> queue;  // indexes into the runs, not yet reported
    std::unique_ptr<QProcess> process;
    bool active = false;
    // Set when the worker is started, so startNext starts each worker at most once and never
    // restarts one that has ended.
    bool done = false;  // started once
    // The sum of run_ms over the meters this worker has reported; progress() uses it to pick the
    // slowest port.
    qint64 busyMs = 0;
};

// Holds references to the program, options, plan and error stream, which must outlive it. Call
// prepare first, then run, and only then report, junit or csv.
class PlanRunner {
public:
    // `busOf` names the bus behind a port name: two names of one device are one bus.
    PlanRunner(const Program& program, const PlanOptions& options, const Plan& plan, QTextStream& err,
               std::function<QString(const QString&)> busOf)
        : m_program(program), m_options(options), m_plan(plan), m_err(err), m_busOf(std::move(busOf)) {}

    bool prepare(QString& error);
    int run();
    QJsonObject report() const;
    QByteArray junit() const;
    QByteArray csv() const;

private:
    void startNext();
    void startWorker(PortWorker& worker);
    void readResults(PortWorker& worker);
    void finished(PortWorker& worker);
    void failRest(PortWorker& worker, const QString& reason);
    void stopChild(QProcess& process);
    void progress(bool last);
    QStringList childArguments(const MeterRun& run, const QString& settingsCopy) const;

    const Program& m_program;
    const PlanOptions& m_options;
    const Plan& m_plan;
    QTextStream& m_err;
    std::function<QString(const QString&)> m_busOf;
    std::vector<MeterRun> m_runs;
    std::vector<std::unique_ptr<PortWorker>> m_workers;
    // Holds the per-meter settings copies and the workers' list files; the folder goes away when
    // the runner is destroyed.
    QTemporaryDir m_temp;
    QString m_baseSettings;  // the settings file each child starts from (a copy of it)
    // run() executes it; startNext quits it once no worker is active and none is waiting.
    QEventLoop m_loop;
    QElapsedTimer m_wall;
    // Set once, on the first stop request. From then on no worker starts, unreported meters become
    // Interrupted or NotRun, and run() returns 130.
    bool m_stopping = false;
    bool m_progress = false;
    // Numbers the worker list files, so each started worker gets its own file.
    int m_copies = 0;
};

// Builds one MeterRun per plan meter, in plan order, then gives each meter to the worker of its
// bus. Meters whose port names resolve to one device share a worker and its queue: "COM3" and a
// link that both lead to one device file end up in one worker, so two children never open one
// device at once. Without m_busOf (demo runs), the port string alone decides the grouping.
bool PlanRunner::prepare(QString& error) {
    for (const PlanMeter& meter : m_plan.meters) {
        MeterRun run;
        run.meter = &meter;
        for (const QString& step : m_plan.steps) {
            QString out, unknown;
            // The unknown-column result is not looked at here; loadPlan is declared to check every
            // {column} a step names.
            substitute(step, meter.columns, out, unknown);
            run.steps << out;
        }
        // From here on m_runs is not resized, so the indexes kept in worker queues stay valid.
        m_runs.push_back(run);
    }
    for (std::size_t i = 0; i < m_runs.size(); ++i) {
        const QString& port = m_runs[i].meter->port;
        const QString bus = m_busOf ? m_busOf(port) : port;
        auto it = std::find_if(m_workers.begin(), m_workers.end(),
                               [&](const auto& w) { return w->bus == bus; });
        if (it == m_workers.end()) {
            m_workers.push_back(std::make_unique<PortWorker>());
            m_workers.back()->port = port;
            m_workers.back()->bus = bus;
            it = std::prev(m_workers.end());
        }
        (*it)->queue.push_back(i);
    }
    // A failure here makes runPlan exit with 1 before anything starts.
    if (!m_temp.isValid()) {
        error = QStringLiteral("cannot make a temporary folder: %1").arg(m_temp.errorString());
        return false;
    }
    // Without --settings, children start from the program's usual settings location.
    m_baseSettings = m_options.settingsFile.isEmpty()
                         ? platform::QtSettingsStore(m_program.settingsName).location()
                         : m_options.settingsFile;
    m_progress = isTerminal(stderr);
    return true;
}

// Orders the child's arguments: the settings copy first, then the run-wide --setting options, then
// the meter's own settings, then the port or demo address, --yes or --no, --show-secrets, and
// finally the substituted steps. In demo runs the address is left-padded with zeros to 12
// characters: "1234" becomes "000000001234".
QStringList PlanRunner::childArguments(const MeterRun& run, const QString& settingsCopy) const {
    QStringList args{QStringLiteral("--settings"), settingsCopy};
    for (const auto& [key, value] : m_options.settings)
        args << QStringLiteral("--setting") << key + QLatin1Char('=') + value;
    for (const auto& [key, value] : run.meter->settings)
        args << QStringLiteral("--setting") << key + QLatin1Char('=') + value;
    if (m_options.demo)
        args << QStringLiteral("--demo") << QStringLiteral("--demo-address")
             << run.meter->address.rightJustified(12, QLatin1Char('0'));
    else
        args << QStringLiteral("--port") << run.meter->port;
    args << (m_options.yes ? QStringLiteral("--yes") : QStringLiteral("--no"));
    if (m_options.showSecrets) args << QStringLiteral("--show-secrets");
    return args + run.steps;
}

void PlanRunner::startWorker(PortWorker& worker) {
    // The worker runs the port's meters one after another; each meter starts from the
    // same settings, in a copy of its own, so a screen that saves settings never
    // changes what another meter reads.
    QJsonArray meters;
    for (std::size_t index : worker.queue) {
        MeterRun& run = m_runs[index];
        // Each copy is named after the meter's position in the plan: index 0 gives "meter-1.ini".
        const QString copy = m_temp.filePath(QStringLiteral("meter-%1.ini").arg(index + 1));
        // When the base file does not exist, nothing is copied, and the child is pointed at a copy
        // path that does not exist.
        if (QFile::exists(m_baseSettings)) {
            if (!QFile::copy(m_baseSettings, copy)) {
                failRest(worker, QStringLiteral("cannot copy the settings file %1").arg(m_baseSettings));
                // Every meter of this worker is now Failed. startWorker is called from inside
                // startNext's loop, so the next pass, which can start another worker in the freed
                // slot, is queued on the event loop rather than re-entered.
                QTimer::singleShot(0, &m_loop, [this] { startNext(); });
                return;
            }
            // Restricts the copy to the owner, since it carries the contents of the user's
            // settings file.
            QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        }
        meters.append(QJsonObject{{QStringLiteral("index"), qint64(index)},
                                  {QStringLiteral("args"), QJsonArray::fromStringList(childArguments(run, copy))}});
    }
    // Written as {"meters":[{"index":i,"args":[...]}]}, the form runPlanWorker reads back.
    const QString list = m_temp.filePath(QStringLiteral("worker-%1.json").arg(++m_copies));
    QFile file(list);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QJsonDocument(QJsonObject{{QStringLiteral("meters"), meters}}).toJson()) < 0) {
        failRest(worker, QStringLiteral("cannot write %1").arg(list));
        QTimer::singleShot(0, &m_loop, [this] { startNext(); });
        return;
    }
    file.close();

    worker.process = std::make_unique<QProcess>();
    QProcess& p = *worker.process;
#ifndef _WIN32
    // Its own process group: Ctrl-C at the terminal reaches this program only, which
    // passes one stop request on; the worker ends when this program ends.
    p.setChildProcessModifier([] {
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
    });
#endif
    // The lambdas capture the worker by reference; each worker is heap-allocated and owned by
    // m_workers, so its address stays fixed while the process lives.
    QObject::connect(&p, &QProcess::readyReadStandardOutput, &m_loop, [this, &worker] { readResults(worker); });
    QObject::connect(&p, &QProcess::finished, &m_loop, [this, &worker](int, QProcess::ExitStatus) {
        finished(worker);
    });
    // A stop that came while the child was still starting found no process id; this passes it on
    // once the child is up.
    QObject::connect(&p, &QProcess::started, &m_loop, [this, &p] {
        if (m_stopping) stopChild(p);
    });
    // A child that fails to start emits no finished signal, so its meters are settled here; the
    // active guard in finished() makes a second call harmless.
    QObject::connect(&p, &QProcess::errorOccurred, &m_loop, [this, &worker](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) finished(worker);
    });
    worker.active = true;
    m_runs[worker.queue.front()].state = MeterRun::State::Running;
    // Re-invokes this same executable, so runPlan sees the two-argument worker form and dispatches
    // to runPlanWorker.
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--plan-worker"), list});
}

// Sends SIGINT to the child alone; because the child leads its own group, the signal does not
// reach anything else. The worker treats it as a stop request through the handlers it installs.
void PlanRunner::stopChild(QProcess& process) {
    // A child still starting has no process id yet; it is asked once it started.
    const qint64 pid = process.processId();
    if (pid <= 0) return;
#ifndef _WIN32
    ::kill(static_cast<pid_t>(pid), SIGINT);
#else
    process.terminate();
#endif
}

// Empties the queue, so finished() has none of these meters left to mark.
void PlanRunner::failRest(PortWorker& worker, const QString& reason) {
    while (!worker.queue.empty()) {
        MeterRun& run = m_runs[worker.queue.front()];
        worker.queue.pop_front();
        run.state = MeterRun::State::Failed;
        run.error = reason;
    }
}

// Handles only complete lines; a partial line stays buffered until the next readyRead or
// finished(). A line that is not JSON gives index -1, and a line for a meter no longer at the
// front (for instance after failRest) is dropped.
void PlanRunner::readResults(PortWorker& worker) {
    QProcess& p = *worker.process;
    while (p.canReadLine()) {
        const QJsonObject line = QJsonDocument::fromJson(p.readLine()).object();
        const qint64 index = line.value(QStringLiteral("index")).toInteger(-1);
        if (worker.queue.empty() || index != qint64(worker.queue.front())) continue;  // not ours
        worker.queue.pop_front();
        MeterRun& run = m_runs[static_cast<std::size_t>(index)];
        run.runMs = line.value(QStringLiteral("run_ms")).toInteger();
        worker.busyMs += run.runMs;
        run.exitCode = line.value(QStringLiteral("exit_code")).toInt(-1);
        // The child's captured stdout is parsed as the meter's document; anything other than a
        // JSON object leaves the document empty.
        const QJsonDocument doc = QJsonDocument::fromJson(line.value(QStringLiteral("stdout")).toString().toUtf8());
        if (doc.isObject()) run.document = doc.object();
        QString stderrText = line.value(QStringLiteral("stderr")).toString().trimmed();
        // Strips the "program: " prefixes so the error text reads on its own.
        stderrText.replace(m_program.name + QStringLiteral(": "), QString());
        // The document's own "error" field wins over the captured stderr.
        QString error = run.document.value(QStringLiteral("error")).toString();
        if (error.isEmpty()) error = stderrText;
        if (run.exitCode == 130 || run.document.value(QStringLiteral("interrupted")).toBool()) {
            run.state = MeterRun::State::Interrupted;
            run.error = QStringLiteral("interrupted");
        } else if (run.exitCode != 0) {
            run.state = MeterRun::State::Failed;
            run.error = error;
            // Matched on the message text. runPlanWorker also stops after this message, so the
            // rest of the bus would not be run anyway.
            if (run.error.contains(QLatin1String("cannot open the port")))
                failRest(worker, run.error);  // the other meters of this port cannot be reached either
        } else {
            // Every check is evaluated even after one fails, so the report lists each one. Checks
            // run only on exit code 0.
            bool passed = true;
            for (const PlanCheck& check : m_plan.checks) {
                run.checks.push_back(evaluateCheck(check, *run.meter, run.document));
                passed = passed && run.checks.back().passed;
            }
            run.state = passed ? MeterRun::State::Passed : MeterRun::State::Failed;
        }
        // Only the front meter shows as Running, matching the worker's one-at-a-time order.
        if (!worker.queue.empty() && !m_stopping) m_runs[worker.queue.front()].state = MeterRun::State::Running;
        progress(false);
    }
}

// Guarded by active, so a second call does nothing, whether from errorOccurred or from finished.
// Remaining output is read first, so the last meter's line still counts. During a stop, the first
// unreported meter becomes Interrupted if it was Running and the rest become NotRun: a queue of
// [4, 7, 9] with 4 Running leaves 4 Interrupted and 7 and 9 NotRun. Otherwise every unreported
// meter is Failed.
void PlanRunner::finished(PortWorker& worker) {
    if (!worker.active) return;
    worker.active = false;
    QProcess& p = *worker.process;
    readResults(worker);
    // Meters the worker did not report: stopped, or the worker ended abnormally.
    bool first = true;
    while (!worker.queue.empty()) {
        MeterRun& run = m_runs[worker.queue.front()];
        worker.queue.pop_front();
        if (m_stopping) {
            run.state = first && run.state == MeterRun::State::Running ? MeterRun::State::Interrupted
                                                                       : MeterRun::State::NotRun;
            if (run.state == MeterRun::State::Interrupted) run.error = QStringLiteral("interrupted");
        } else {
            run.state = MeterRun::State::Failed;
            // A child that never started gives Qt's error string; any other ending gives whatever
            // the child wrote to stderr.
            run.error = QStringLiteral("the run ended abnormally: %1")
                            .arg(p.error() == QProcess::FailedToStart ? p.errorString()
                                                                      : QString::fromUtf8(p.readAllStandardError()).trimmed());
        }
        first = false;
    }
    // This runs from a signal of this very process, so it is deleted later by the event loop
    // rather than now.
    worker.process.release()->deleteLater();
    progress(false);
    startNext();
}

// Counts the active workers, then starts waiting workers in the order their buses were first seen
// until --jobs is reached. With --jobs 2 and three buses, the third starts only when finished()
// calls this again. The loop is quit once nothing is active and, unless stopping, nothing is left
// to start.
void PlanRunner::startNext() {
    if (!m_stopping) {
        int active = 0;
        for (const auto& w : m_workers) active += w->active ? 1 : 0;
        for (auto& w : m_workers) {
            if (m_options.jobs > 0 && active >= m_options.jobs) break;
            if (w->active || w->queue.empty() || w->done) continue;
            w->done = true;
            startWorker(*w);
            ++active;
        }
    }
    const bool busy = std::any_of(m_workers.begin(), m_workers.end(), [](const auto& w) { return w->active; });
    const bool waiting = !m_stopping && std::any_of(m_workers.begin(), m_workers.end(),
                                                    [](const auto& w) { return !w->done && !w->queue.empty(); });
    if (!busy && !waiting) m_loop.quit();
}

// The done count includes every state except Waiting and Running.
void PlanRunner::progress(bool last) {
    if (!m_progress) return;
    int done = 0, passed = 0, failed = 0;
    for (const MeterRun& r : m_runs) {
        if (r.state == MeterRun::State::Passed) ++passed;
        if (r.state == MeterRun::State::Failed) ++failed;
        if (r.state != MeterRun::State::Waiting && r.state != MeterRun::State::Running) ++done;
    }
    // The slowest port: the one with the most time still ahead at its pace so far.
    QString slowest;
    // Each port is weighed as the meters left times the milliseconds it has spent so far, or 1 ms
    // per meter before it has spent any. With 3 left after 20000 ms against 1 left after 50000 ms,
    // the first port (60000) is named.
    double ahead = -1;
    for (const auto& w : m_workers) {
        const std::size_t left = w->queue.size() + (w->active ? 1 : 0);
        if (left == 0) continue;
        const double pace = w->busyMs > 0 ? double(w->busyMs) : 1.0;
        if (left * pace > ahead) {
            ahead = double(left) * pace;
            slowest = w->port;
        }
    }
    QString line = QStringLiteral("\r%1/%2 meters done, %3 passed, %4 failed")
                       .arg(done)
                       .arg(m_runs.size())
                       .arg(passed)
                       .arg(failed);
    if (!slowest.isEmpty()) line += QStringLiteral(", slowest port %1").arg(slowest);
    // The carriage return rewrites the same line, and ESC[K clears what is left of a longer
    // earlier line. The final call ends it with a newline.
    m_err << line << QStringLiteral("\x1b[K");
    if (last) m_err << '\n';
    m_err.flush();
}

// Runs the event loop until every worker has ended and returns 130 on a stop, 1 if any meter
// failed, and 0 otherwise. stopAll acts only on the first stop request: it sets m_stopping and
// sends SIGINT to each active child.
int PlanRunner::run() {
    m_wall.start();
    clearInterrupt();
    const auto stopAll = [this] {
        if (!interruptRequested() || m_stopping) return;
        m_stopping = true;
        for (auto& w : m_workers)
            if (w->active && w->process) stopChild(*w->process);
    };
#ifndef _WIN32
    std::unique_ptr<QSocketNotifier> notifier;
    struct sigaction previousInt {}, previousTerm {};
    // The pipe is close-on-exec, so workers do not inherit it. If it cannot be made, no handlers
    // are installed and no stop is watched on this path.
    if (pipe2(g_stopPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        notifier = std::make_unique<QSocketNotifier>(g_stopPipe[0], QSocketNotifier::Read);
        // Drains every byte, so several signals lead to one wake-up, and stopAll ignores any
        // repeats.
        QObject::connect(notifier.get(), &QSocketNotifier::activated, &m_loop, [stopAll] {
            char drain[16];
            while (::read(g_stopPipe[0], drain, sizeof drain) > 0) {
            }
            stopAll();
        });
        struct sigaction action {};
        action.sa_handler = onPlanSignal;
        sigemptyset(&action.sa_mask);
        // Restarts system calls that the signal interrupted.
        action.sa_flags = SA_RESTART;
        sigaction(SIGINT, &action, &previousInt);
        sigaction(SIGTERM, &action, &previousTerm);
    }
#else
    installInterruptHandlers();
    QTimer stopWatch;
    QObject::connect(&stopWatch, &QTimer::timeout, &m_loop, stopAll);
    // Without a pipe, the stop request is polled every 20 ms.
    stopWatch.start(20);
#endif
    // Deferred until the loop runs, so a quit from startNext when there is nothing to start takes
    // effect rather than coming before exec.
    QTimer::singleShot(0, &m_loop, [this] {
        progress(false);
        startNext();
    });
    m_loop.exec();
#ifndef _WIN32
    // The previous handlers are restored before the pipe is closed, so a late signal does not
    // write to a closed descriptor.
    if (notifier) {
        sigaction(SIGINT, &previousInt, nullptr);
        sigaction(SIGTERM, &previousTerm, nullptr);
        notifier.reset();
        ::close(g_stopPipe[0]);
        ::close(g_stopPipe[1]);
        g_stopPipe[0] = g_stopPipe[1] = -1;
    }
#else
    removeInterruptHandlers();
#endif
    progress(true);
    bool anyFailed = false;
    for (MeterRun& r : m_runs) {
        if (r.state == MeterRun::State::Waiting) r.state = MeterRun::State::NotRun;
        anyFailed = anyFailed || r.state == MeterRun::State::Failed;
    }
    // A stop takes precedence over failed meters.
    if (m_stopping) return 130;
    return anyFailed ? 1 : 0;
}

// Builds the JSON report. Every state other than Passed and Failed counts as not_run, Interrupted
// included. Captured values are keyed "screen/control" by pairing each result with the plan check
// at the same index.
QJsonObject PlanRunner::report() const {
    QJsonArray meters;
    int passed = 0, failed = 0, notRun = 0;
    for (const MeterRun& r : m_runs) {
        if (r.state == MeterRun::State::Passed) ++passed;
        else if (r.state == MeterRun::State::Failed) ++failed;
        else ++notRun;
        QJsonArray checks, failedChecks;
        QJsonObject values;
        for (const CheckResult& c : r.checks) {
            const QJsonObject o{{QStringLiteral("check"), c.name},
                                {QStringLiteral("passed"), c.passed},
                                {QStringLiteral("expected"), c.expected},
                                {QStringLiteral("seen"), c.seen}};
            checks.append(o);
            if (!c.passed) failedChecks.append(o);
        }
        for (std::size_t i = 0; i < r.checks.size(); ++i) {
            const PlanCheck& check = m_plan.checks[i];
            if (r.checks[i].hasValue)
                values.insert(check.screen + QLatin1Char('/') + check.control, r.checks[i].seen);
        }
        QJsonObject m{{QStringLiteral("name"), r.meter->name},
                      {QStringLiteral("port"), r.meter->port},
                      {QStringLiteral("address"), r.meter->address},
                      {QStringLiteral("result"), stateName(r.state)},
                      {QStringLiteral("passed"), r.state == MeterRun::State::Passed},
                      {QStringLiteral("run_ms"), r.runMs},
                      {QStringLiteral("checks"), checks},
                      {QStringLiteral("failed_checks"), failedChecks},
                      {QStringLiteral("values"), values}};
        // Error, exit code and document are included only when present.
        if (!r.error.isEmpty()) m.insert(QStringLiteral("error"), r.error);
        if (r.exitCode >= 0) m.insert(QStringLiteral("exit_code"), r.exitCode);
        if (!r.document.isEmpty()) m.insert(QStringLiteral("document"), r.document);
        meters.append(m);
    }
    QJsonObject out{{QStringLiteral("plan"), m_plan.file},
                    {QStringLiteral("meters_total"), int(m_runs.size())},
                    {QStringLiteral("passed"), passed},
                    {QStringLiteral("failed"), failed},
                    {QStringLiteral("not_run"), notRun},
                    {QStringLiteral("ports"), int(m_workers.size())},
                    {QStringLiteral("wall_ms"), m_wall.isValid() ? m_wall.elapsed() : 0},
                    {QStringLiteral("meters"), meters}};
    if (m_stopping) out.insert(QStringLiteral("interrupted"), true);
    return out;
}

// toHtmlEscaped covers &, <, > and the quote; the control characters below 0x20 other than tab, LF
// and CR are then removed.
QString xmlText(const QString& text) {
    QString out = text.toHtmlEscaped();
    // Characters XML 1.0 cannot carry at all are left out.
    out.removeIf([](QChar c) {
        const ushort u = c.unicode();
        return u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D;
    });
    return out;
}

QString seconds(qint64 ms) {
    // 1234 ms gives "1.234".
    return QString::number(double(ms) / 1000.0, 'f', 3);
}

// Each suite has one steps case plus one case per plan check. The steps case fails only when the
// meter failed with no check results and has an error, and is skipped when the meter neither
// passed nor failed. A check case fails on a failed result and is skipped when no result exists. A
// meter that exited non-zero and has 3 checks gives tests 4, failures 1 and skipped 3. A meter
// that failed only on a check still has a passing steps case.
QByteArray PlanRunner::junit() const {
    // One suite per meter; one case for its steps and one per check.
    QString body;
    int tests = 0, failures = 0, skipped = 0;
    for (const MeterRun& r : m_runs) {
        const bool ran = r.state == MeterRun::State::Passed || r.state == MeterRun::State::Failed;
        const bool stepsFailed = r.state == MeterRun::State::Failed && r.checks.empty() && !r.error.isEmpty();
        const bool notRun = !ran;
        int suiteFailures = 0, suiteSkipped = 0;
        QString cases;
        const QString cls = xmlText(r.meter->name);
        cases += QStringLiteral("    <testcase classname=\"%1\" name=\"steps\" time=\"%2\">\n")
                     .arg(cls, seconds(r.runMs));
        if (stepsFailed) {
            cases += QStringLiteral("      <failure message=\"%1\" type=\"steps\">%1</failure>\n").arg(xmlText(r.error));
            ++suiteFailures;
        } else if (notRun) {
            cases += QStringLiteral("      <skipped message=\"%1\"/>\n").arg(stateName(r.state));
            ++suiteSkipped;
        }
        cases += QStringLiteral("    </testcase>\n");
        for (std::size_t i = 0; i < m_plan.checks.size(); ++i) {
            const QString name = m_plan.checks[i].describe(r.meter->columns);
            cases += QStringLiteral("    <testcase classname=\"%1\" name=\"%2\" time=\"0\">\n").arg(cls, xmlText(name));
            if (i < r.checks.size() && !r.checks[i].passed) {
                const CheckResult& c = r.checks[i];
                const QString message = QStringLiteral("expected %1, seen %2").arg(c.expected, c.seen);
                cases += QStringLiteral("      <failure message=\"%1\" type=\"check\">%1</failure>\n").arg(xmlText(message));
                ++suiteFailures;
            } else if (i >= r.checks.size()) {
                // Check cases without a result carry the reason: the failed steps, or the meter's
                // state.
                const QString why = stepsFailed ? QStringLiteral("the steps failed") : stateName(r.state);
                cases += QStringLiteral("      <skipped message=\"%1\"/>\n").arg(xmlText(why));
                ++suiteSkipped;
            }
            cases += QStringLiteral("    </testcase>\n");
        }
        const int suiteTests = 1 + int(m_plan.checks.size());
        body += QStringLiteral("  <testsuite name=\"%1\" tests=\"%2\" failures=\"%3\" errors=\"0\" skipped=\"%4\" time=\"%5\">\n")
                    .arg(cls)
                    .arg(suiteTests)
                    .arg(suiteFailures)
                    .arg(suiteSkipped)
                    .arg(seconds(r.runMs));
        body += QStringLiteral("    <properties>\n      <property name=\"port\" value=\"%1\"/>\n"
                               "      <property name=\"address\" value=\"%2\"/>\n    </properties>\n")
                    .arg(xmlText(r.meter->port), xmlText(r.meter->address));
        body += cases;
        body += QStringLiteral("  </testsuite>\n");
        tests += suiteTests;
        failures += suiteFailures;
        skipped += suiteSkipped;
    }
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    xml += QStringLiteral("<testsuites name=\"%1\" tests=\"%2\" failures=\"%3\" errors=\"0\" skipped=\"%4\" time=\"%5\">\n")
               .arg(xmlText(QFileInfo(m_plan.file).fileName()))
               .arg(tests)
               .arg(failures)
               .arg(skipped)
               .arg(seconds(m_wall.isValid() ? m_wall.elapsed() : 0));
    xml += body;
    xml += QStringLiteral("</testsuites>\n");
    return xml.toUtf8();
}

// Adds one value column for each distinct "screen/control" among the checks, in plan order. It
// writes a header and then one row per meter, ending lines with CRLF, and leaves a cell empty when
// a meter captured no value for that column.
QByteArray PlanRunner::csv() const {
    QStringList valueColumns;
    for (const PlanCheck& check : m_plan.checks)
        if (!check.control.isEmpty()) {
            const QString column = check.screen + QLatin1Char('/') + check.control;
            if (!valueColumns.contains(column)) valueColumns << column;
        }
    QStringList header{QStringLiteral("name"),   QStringLiteral("port"),   QStringLiteral("address"),
                       QStringLiteral("result"), QStringLiteral("run_ms"), QStringLiteral("failed_checks"),
                       QStringLiteral("error")};
    header += valueColumns;
    QString text = QString(QChar(0xFEFF));  // spreadsheets read it as UTF-8
    const auto line = [&text](const QStringList& cells) {
        QStringList quoted;
        for (const QString& c : cells) quoted << csvCell(c);
        text += quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    };
    line(header);
    for (const MeterRun& r : m_runs) {
        QStringList failed;
        // operator[] gives an empty string for columns this meter has no value for.
        std::map<QString, QString> values;
        for (std::size_t i = 0; i < r.checks.size(); ++i) {
            if (!r.checks[i].passed) failed << r.checks[i].name;
            if (r.checks[i].hasValue)
                values[m_plan.checks[i].screen + QLatin1Char('/') + m_plan.checks[i].control] = r.checks[i].seen;
        }
        QStringList cells{r.meter->name, r.meter->port, r.meter->address, stateName(r.state),
                          QString::number(r.runMs), failed.join(QStringLiteral("; ")), r.error};
        for (const QString& column : valueColumns) cells << values[column];
        line(cells);
    }
    return text.toUtf8();
}

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
// leaves any old file as it was.
bool writeWhole(const QString& file, const QByteArray& data, QString& error) {
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit()) {
        error = QStringLiteral("cannot write %1: %2").arg(file, out.errorString());
        return false;
    }
    return true;
}

}  // namespace

// The worker form is exactly two arguments; any other command line counts as a plan run when
// --plan appears anywhere in it.
bool isPlanRun(const QStringList& args) {
    if (args.size() == 2 && args.front() == QLatin1String("--plan-worker")) return true;
    return std::any_of(args.begin(), args.end(), [](const QString& a) {
        return a == QLatin1String("--plan") || a.startsWith(QLatin1String("--plan="));
    });
}

namespace {

// A port's worker (the plan runner starts it with "--plan-worker LIST"): runs each
// meter's command line in turn in this process, each with its own settings, link and
// host, and prints one JSON line per meter as it ends. It stops after a stop request
// or a port that does not open.
int runPlanWorker(const Program& program, const QString& list, QTextStream& out, QTextStream& err) {
    // An unreadable list exits with 2 and reports no meter, so the runner marks the worker's
    // meters as ended abnormally.
    QFile file(list);
    if (!file.open(QIODevice::ReadOnly)) {
        err << program.name << ": cannot read " << list << '\n';
        return 2;
    }
    // A list that is not valid JSON yields no meters, and the worker exits with 0 without printing
    // a line.
    const QJsonArray meters = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("meters")).toArray();
    // Stop requests between two meters are kept for the check before the next one.
    installInterruptHandlers();
    for (const QJsonValue& meter : meters) {
        // Checked before each meter, so a stop between two meters keeps the next one from
        // starting.
        if (interruptRequested()) break;
        QStringList args;
        for (const QJsonValue& a : meter.toObject().value(QStringLiteral("args")).toArray()) args << a.toString();
        QString outText, errText;
        QTextStream runOut(&outText), runErr(&errText);
        QElapsedTimer timer;
        timer.start();
        // Runs in this process with captured streams, so stdout and stderr can travel back inside
        // one JSON line.
        const int code = runCli(program, args, runOut, runErr);
        // Installed again after each run, so the handlers are in place for the gap before the next
        // meter's check.
        installInterruptHandlers();
        runOut.flush();
        runErr.flush();
        // The index is echoed back as given; the runner matches it against its queue front.
        const QJsonObject line{{QStringLiteral("index"), meter.toObject().value(QStringLiteral("index"))},
                               {QStringLiteral("exit_code"), code},
                               {QStringLiteral("run_ms"), timer.elapsed()},
                               {QStringLiteral("stdout"), outText},
                               {QStringLiteral("stderr"), errText}};
        // One compact line per meter, flushed at once, so the runner can record the result and
        // update progress while the rest still run.
        out << QString::fromUtf8(QJsonDocument(line).toJson(QJsonDocument::Compact)) << '\n';
        out.flush();
        // After an interrupt or a port that would not open, the remaining meters are not run, and
        // the runner's finished() settles them.
        if (code == 130 || errText.contains(QLatin1String("cannot open the port")) ||
            outText.contains(QLatin1String("cannot open the port")))
            break;
    }
    removeInterruptHandlers();
    return interruptRequested() ? 130 : 0;
}

}  // namespace

bool isScanRun(const QStringList& args) {
    return std::any_of(args.begin(), args.end(), [](const QString& a) {
        return a == QLatin1String("--scan") || a.startsWith(QLatin1String("--scan="));
    });
}

// Dispatches the worker form first. refuse prints "program: reason" and returns 2. This covers
// every fault found before a child starts.
int runPlan(const Program& program, const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.size() == 2 && args.front() == QLatin1String("--plan-worker"))
        return runPlanWorker(program, args.at(1), out, err);
    const auto refuse = [&](const QString& reason) {
        err << program.name << ": " << reason << '\n';
        err.flush();
        return 2;
    };
    PlanOptions options;
    QString error;
    if (!parsePlanOptions(args, options, error)) return refuse(error);
    Plan plan;
    if (!loadPlan(options.plan, plan, error)) return refuse(options.plan + QStringLiteral(": ") + error);
    for (std::size_t i = 0; i < plan.meters.size(); ++i) {
        if (!options.demo && !portNameValid(plan.meters[i].port, error))
            return refuse(QStringLiteral("%1: %2%3: %4")
                              .arg(options.plan, plan.meters[i].origin,
                                   plan.meters[i].origin.startsWith(QLatin1String("$.")) ? QStringLiteral(".port")
                                                                                      : QStringLiteral(" port"),
                                   error));
    }

    // Every meter's steps and every check's control are checked against the
    // program's screens before any child starts, so a bad plan sends nothing.
    // They are checked on a copy of the settings: what a program writes at its start
    // never reaches the user's file from here.
    if (!options.settingsFile.isEmpty() && !platform::QtSettingsStore::checkFile(options.settingsFile, error))
        return refuse(error);
    const QString source = options.settingsFile.isEmpty()
                               ? platform::QtSettingsStore(program.settingsName).location()
                               : options.settingsFile;
    QTemporaryDir scratch;
    if (!scratch.isValid()) return refuse(QStringLiteral("cannot make a temporary folder"));
    const QString copy = scratch.filePath(QStringLiteral("check.ini"));
    // Overrides from --setting are applied on top of this scratch copy, under the program's
    // section, as the children will see them.
    if (QFile::exists(source)) QFile::copy(source, copy);
    std::unique_ptr<platform::SettingsStore> base = platform::QtSettingsStore::fromFile(copy);
    platform::OverlaySettingsStore settings(*base);
    for (const auto& [key, value] : options.settings) settings.setOverride(program.section, key, value);
    platform::SystemClock systemClock;
    platform::OwnClock clock(systemClock);
    CliHost host(clock, false);
    LinkSetup setup{settings, host, clock, false, QString()};
    std::unique_ptr<Attachment> attachment = program.attach(setup, error);
    if (!attachment) return refuse(error);
    std::unique_ptr<screen::ScreenCatalog> catalog = program.catalog();
    std::vector<screen::ScreenEntry> entries = catalog->entries();
    std::map<QString, QStringList> controlsOf;
    // Holds the screens any meter's steps run, named by caption without the access key, the same
    // form check.screen is rewritten to below.
    QStringList screensRun;  // as the documents name them
    for (const PlanMeter& meter : plan.meters) {
        QStringList steps;
        for (const QString& step : plan.steps) {
            QString s, unknown;
            substitute(step, meter.columns, s, unknown);
            steps << s;
        }
        Options runOptions;
        // The parse result is not checked here; checkSteps reports the faults, naming the meter
        // whose substituted steps fail.
        parseOptions(steps, runOptions, error);
        if (!checkSteps(*catalog, entries, *attachment, host, runOptions, error))
            return refuse(QStringLiteral("%1: $.steps: %2 (meter %3)").arg(options.plan, error, meter.name));
        for (const ScreenRun& run : runOptions.screens) {
            const int index = findScreen(entries, run.screen, error);
            if (index >= 0) screensRun << screen::stripAccessKey(entries[index].caption);
        }
    }
    // A check names a control as the JSON does, or by its caption alone when that is
    // unique on the screen ("当前日期值" for "此框内为可设项目/当前日期值").
    for (PlanCheck& check : plan.checks) {
        // This kind names no screen, so there is nothing to check for it.
        if (check.kind == PlanCheck::Kind::NoStopMessage) continue;
        const int index = findScreen(entries, check.screen, error);
        if (index < 0) return refuse(QStringLiteral("%1: %2.screen: %3").arg(options.plan, check.path, error));
        // Rewritten to the caption form, so the screensRun test and the reports use one name.
        check.screen = screen::stripAccessKey(entries[index].caption);
        if (!screensRun.contains(check.screen))
            return refuse(QStringLiteral("%1: %2.screen: the steps do not run the screen \"%3\"")
                              .arg(options.plan, check.path, check.screen));
        if (check.control.isEmpty()) continue;
        // Control names are fetched once per screen and cached.
        if (!controlsOf.count(check.screen)) {
            QStringList names;
            if (!controlNamesOf(*catalog, entries, check.screen, names, error))
                return refuse(QStringLiteral("%1: %2.screen: %3").arg(options.plan, check.path, error));
            controlsOf[check.screen] = names;
        }
        const QStringList& names = controlsOf[check.screen];
        if (names.contains(check.control)) continue;
        // Matches a control named exactly so or ending in "/name". With names ["A/X", "Y"], "X"
        // becomes "A/X"; with ["A/X", "B/X"] the plan is refused and both are listed.
        const QStringList endings = names.filter(QRegularExpression(
            QStringLiteral("(^|/)%1$").arg(QRegularExpression::escape(check.control))));
        if (endings.size() == 1) {
            check.control = endings.front();
            continue;
        }
        if (endings.isEmpty())
            return refuse(QStringLiteral("%1: %2.control: the screen \"%3\" has no control \"%4\"")
                              .arg(options.plan, check.path, check.screen, check.control));
        return refuse(QStringLiteral("%1: %2.control: \"%3\" is not unique on \"%4\"; write one of: %5")
                          .arg(options.plan, check.path, check.control, check.screen,
                               endings.join(QStringLiteral(", "))));
    }
    catalog.reset();
    attachment.reset();

    // The bus behind a port name: COMn as the settings map it, links followed.
    const auto busOf = [&settings, &program](const QString& port) {
        // The settings may map a name to another device; canonicalFilePath follows links and is
        // empty when no such file exists, and the resolved name is then used as it stands.
        const QString device = platform::resolvePortName(settings, program.section, port);
        const QString canonical = QFileInfo(device).canonicalFilePath();
        return canonical.isEmpty() ? device : canonical;
    };
    // Demo runs pass no function, so prepare groups meters by the port string alone.
    PlanRunner runner(program, options, plan, err, options.demo ? std::function<QString(const QString&)>() : busOf);
    // A failed prepare exits with 1 rather than the 2 used for refusals.
    if (!runner.prepare(error)) {
        err << program.name << ": " << error << '\n';
        return 1;
    }
    // The report files are written even after a stop or failed meters.
    int code = runner.run();
    bool written = true;
    if (!options.junit.isEmpty() && !writeWhole(options.junit, runner.junit(), error)) {
        err << program.name << ": " << error << '\n';
        written = false;
    }
    if (!options.csv.isEmpty() && !writeWhole(options.csv, runner.csv(), error)) {
        err << program.name << ": " << error << '\n';
        written = false;
    }
    out << QString::fromUtf8(QJsonDocument(runner.report()).toJson(QJsonDocument::Indented));
    out.flush();
    err.flush();
    // A report that could not be written turns the exit code into 2, except after an interrupt,
    // which keeps 130.
    if (!written && code != 130) code = 2;
    return code;
}

}  // namespace cli
