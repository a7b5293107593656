// The programs as built: which runs open the port, and what --settings refuses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdlib>

namespace {

// Result of one child run. A code of -1 covers a run that hit the time limit and was killed, and a
// run that ended by a signal or crash. On a time-out, out and err stay empty.
struct Outcome {
    int code = -1;
    QByteArray out, err;
};

// Starts the program and waits for it to finish. If stderrFile is given, standard error goes to
// that path and is not captured, so run.err is then empty. The first test uses this to hand the
// child a terminal as its standard error.
Outcome runProgram(const QString& program, const QStringList& args,
                   const QString& stderrFile = {}) {
    QProcess process;
    // Opened for appending, so whatever is already at the path is not truncated.
    if (!stderrFile.isEmpty()) process.setStandardErrorFile(stderrFile, QIODevice::Append);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the programs start Qt without a display. Every other inherited
    // variable is kept.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(program, args);
    Outcome run;
    // A run that has not finished after 30 s is killed and reaped. The default Outcome (code -1)
    // is then returned, so the test fails instead of hanging.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    // Only a normal exit yields the program's own code. A crash maps to -1, so it can never be
    // mistaken for the 0, 2, 73 or 74 the tests expect.
    run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// A pseudo-terminal whose slave starts in the kernel's cooked mode: opening it as
// a serial port (raw mode, line settings) shows in its termios.
class Pty {
public:
    // Opens the master, grants and unlocks it, then opens the slave by its name. If any step
    // fails, m_slave stays -1 and valid() is false. O_NOCTTY keeps either end from becoming the
    // test process's controlling terminal.
    Pty() {
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) return;
        // The path is kept so a child can open the same slave, as --port or as its standard error.
        m_name = QString::fromLocal8Bit(ptsname(m_master));
        // The test holds its own descriptor on the slave, so line() can read its termios before
        // and after each child run.
        m_slave = ::open(ptsname(m_master), O_RDWR | O_NOCTTY);
    }
    ~Pty() {
        if (m_slave >= 0) ::close(m_slave);
        if (m_master >= 0) ::close(m_master);
    }
    bool valid() const { return m_slave >= 0; }
    // What the other end wrote to the slave so far.
    QByteArray written() const {
        // Takes everything waiting on the master without blocking. The loop stops at the first
        // read that returns 0 or fails, which includes "nothing more to read" once the master is
        // non-blocking. The original flags are restored afterwards, so later reads still block.
        QByteArray all;
        char buffer[4096];
        const int flags = fcntl(m_master, F_GETFL);
        fcntl(m_master, F_SETFL, flags | O_NONBLOCK);
        for (ssize_t n; (n = ::read(m_master, buffer, sizeof buffer)) > 0;) all.append(buffer, n);
        fcntl(m_master, F_SETFL, flags);
        return all;
    }
    QString name() const { return m_name; }
    // Returns the slave's whole termios as raw bytes. Comparing two snapshots byte for byte shows
    // any change a program made by opening and configuring the line, such as raw mode or speed.
    QByteArray line() const {
        termios t{};
        tcgetattr(m_slave, &t);
        return QByteArray(reinterpret_cast<const char*>(&t), sizeof t);
    }

private:
    // -1 marks a descriptor that was never opened. The destructor closes only descriptors that are
    // 0 or above.
    int m_master = -1;
    int m_slave = -1;
    QString m_name;
};

// How a run is started: as a user that is not root (root writes read-only
// files), with standard output closed or sent to a full device.
struct Start {
    // Only takes effect when the test runs as root. The child then switches to group and user
    // 65534 before exec.
    bool asUser = false;
    // Runs the program through a shell that closes descriptor 1, so any write to standard output
    // fails.
    bool stdoutClosed = false;
    // A path standard output is written to instead of the pipe. The test uses /dev/full, where
    // every write fails.
    QString stdoutFile;
};

// Behaves like runProgram, with the same 30 s limit and the same Outcome rules. Standard error is
// always captured here, and the Start options are applied.
Outcome runProgramWith(const QString& program, const QStringList& args, const Start& start) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    if (start.asUser)
        process.setChildProcessModifier([] {
            // Runs in the child between fork and exec. The group is dropped before the user,
            // because a process that is no longer root can no longer change its group. If either
            // call fails, the child exits with 99, so the test sees an unexpected code rather than
            // silently running as root.
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
        });
    if (!start.stdoutFile.isEmpty()) process.setStandardOutputFile(start.stdoutFile);
    // In sh -c, "$0" is the program and "$@" its arguments. exec replaces the shell, so the exit
    // code is the program's own, and >&- closes its standard output first.
    if (start.stdoutClosed)
        process.start(QStringLiteral("/bin/sh"),
                      QStringList{QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$@\" >&-"),
                                  program} +
                          args);
    else
        process.start(program, args);
    Outcome run;
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Each test gets a fresh temporary folder, and every settings file and other file the test makes
// lives there.
class CliPrograms : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Points each program at <program>.ini in the temporary folder. Programs never share a file,
    // and no run touches settings outside the folder.
    QStringList settings(const char* program) const {
        return {QStringLiteral("--settings"),
                dir.filePath(QString::fromLatin1(program) + QStringLiteral(".ini"))};
    }
    QTemporaryDir dir;
};

TEST_F(CliPrograms, ProgressGoesToAStandardErrorThatIsATerminalAndNeverIntoTheJson) {
    Pty terminal;
    ASSERT_TRUE(terminal.valid());
    const QStringList args = settings("quarvel-cli") +
                             QStringList{"--demo",   "--setting", "MLYS=0",   "综合信息", "--tick",
                                         "当前日期", "--tick",    "编程次数", "--press",  "读数据"};
    // Standard error goes to the pty slave, so the program sees a terminal there. Standard output
    // is still a pipe.
    Outcome run = runProgram(QStringLiteral(QUARVEL_CLI_PATH), args, terminal.name());
    ASSERT_EQ(run.code, 0) << run.out.toStdString();
    const QString shown = QString::fromUtf8(terminal.written());
    // Two items are ticked, so the counter shows item 1 of 2 and then item 2 of 2.
    EXPECT_TRUE(shown.contains(QStringLiteral("第 1 / 2 项"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("第 2 / 2 项")));
    // The line is cleared once the pass is over.
    EXPECT_TRUE(shown.endsWith(QStringLiteral("\r\x1b[K"))) << shown.toStdString();
    QJsonParseError error{};
    // The progress must not leak into standard output. Standard output still has to parse as one
    // JSON document.
    QJsonDocument::fromJson(run.out, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError);
    EXPECT_FALSE(run.out.contains("第 1 / 2 项"));

    // Standard error to a pipe (a script, a log file): no progress at all.
    run = runProgram(QStringLiteral(QUARVEL_CLI_PATH), args);
    // The same arguments again, with standard error now a pipe, so no progress text may appear
    // anywhere.
    ASSERT_EQ(run.code, 0);
    EXPECT_FALSE(run.err.contains("第 1 / 2 项")) << run.err.toStdString();
    EXPECT_FALSE(run.out.contains("第 1 / 2 项"));
}

TEST_F(CliPrograms, ListAndUnknownScreensOpenNoPort) {
    Pty pty;
    ASSERT_TRUE(pty.valid());
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString missing = dir.filePath(QStringLiteral("no-such-port"));
    struct Program {
        const char* name;
        QString path;
    };
    for (const Program& p : {Program{"quarvel-cli", QStringLiteral(QUARVEL_CLI_PATH)},
                             Program{"prollen-cli", QStringLiteral(PROLLEN_CLI_PATH)}}) {
        // Snapshot of the line before this program's runs. Any run that opened and set up the port
        // would change it.
        const QByteArray before = pty.line();
        Outcome run = runProgram(
            p.path, settings(p.name) + QStringList{QStringLiteral("--port"), pty.name(), "--list"});
        EXPECT_EQ(run.code, 0) << p.name << run.err.toStdString();
        EXPECT_FALSE(run.out.isEmpty());
        run = runProgram(
            p.path, settings(p.name) + QStringList{QStringLiteral("--port"), pty.name(), "不存在"});
        // An unknown screen name is refused with exit code 2.
        EXPECT_EQ(run.code, 2) << p.name;
        // Checked after both the --list run and the unknown-screen run, so neither may have
        // configured the pty.
        EXPECT_EQ(pty.line(), before) << p.name << ": the port was opened and set up";
        // A FIFO and a path that does not exist could not serve as a serial port. --list still
        // succeeding with them shows that listing never needs the port.
        for (const QString& port : {fifo, missing}) {
            run = runProgram(p.path, settings(p.name) + QStringList{"--port", port, "--list"});
            EXPECT_EQ(run.code, 0) << p.name << " " << port.toStdString();
        }
    }
}

TEST_F(CliPrograms, PortThatDoesNotOpenEndsThePassWithExitCodeTwo) {
    const QString missing = dir.filePath(QStringLiteral("no-such-port"));
    Outcome run =
        runProgram(QStringLiteral(PROLLEN_CLI_PATH),
                   settings("prollen-cli") + QStringList{"--port", missing, "写设备地址"});
    EXPECT_EQ(run.code, 2) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("cannot open the port")) << run.err.toStdString();
    // Even on failure, a JSON document is printed. Its error names the missing path, and its
    // traffic list shows that nothing was sent.
    QJsonObject doc = QJsonDocument::fromJson(run.out).object();
    EXPECT_TRUE(doc[QStringLiteral("error")].toString().contains(missing));
    EXPECT_TRUE(doc[QStringLiteral("traffic")].toArray().isEmpty());

    run = runProgram(QStringLiteral(QUARVEL_CLI_PATH),
                     settings("quarvel-cli") + QStringList{"--port", missing, "综合信息", "--tick",
                                                           "当前日期", "--press", "读数据"});
    EXPECT_EQ(run.code, 2) << run.err.toStdString();
    doc = QJsonDocument::fromJson(run.out).object();
    EXPECT_TRUE(doc[QStringLiteral("error")].toString().contains(missing)) << run.out.toStdString();
    EXPECT_TRUE(doc[QStringLiteral("traffic")].toArray().isEmpty());
}

// Every program refuses a --settings path that is no settings file, with exit
// code 2, and leaves it as it was.
TEST_F(CliPrograms, SettingsThatIsNoSettingsFileIsRefusedByEveryProgram) {
    // Two paths that are no settings file: a text file with mode 0644 and a folder with mode 0755.
    // The test checks later that both keep their content and modes.
    const QString letter = dir.filePath(QStringLiteral("letter.txt"));
    const QByteArray text = "Dear meter,\nplease answer.\n";
    {
        QFile file(letter);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    ASSERT_EQ(chmod(QFile::encodeName(letter).constData(), 0644), 0);
    const QString folder = dir.filePath(QStringLiteral("folder"));
    ASSERT_EQ(mkdir(QFile::encodeName(folder).constData(), 0755), 0);

    // The GUI programs join the list only when the build defines their paths.
    QStringList programs{QStringLiteral(QUARVEL_CLI_PATH), QStringLiteral(PROLLEN_CLI_PATH)};
#ifdef QUARVEL_PATH
    programs << QStringLiteral(QUARVEL_PATH);
#endif
#ifdef PROLLEN_PATH
    programs << QStringLiteral(PROLLEN_PATH);
#endif
    for (const QString& program : programs) {
        for (const QString& path : {letter, folder}) {
            QStringList args{QStringLiteral("--settings"), path};
            // Only the -cli programs get --list, so they have something to do after reading
            // settings. The GUI programs get --settings alone.
            if (program.endsWith(QLatin1String("-cli"))) args << QStringLiteral("--list");
            const Outcome run = runProgram(program, args);
            EXPECT_EQ(run.code, 2) << program.toStdString() << " " << path.toStdString();
            // The message must name the refused path, compared as the file name's encoded bytes.
            EXPECT_TRUE(run.err.contains(QFile::encodeName(path))) << run.err.toStdString();
        }
    }
    // After every program has run against both paths, the text and both permission modes must be
    // unchanged.
    QFile file(letter);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), text);
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(letter).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    ASSERT_EQ(stat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0755u);
}

// An explicit --port COMn outside the program's ports is refused, naming the
// range (the link would open COM1 instead); the edges of the range are taken.
TEST_F(CliPrograms, PortNumberOutsideTheProgramsPortsIsRefused) {
    struct Case {
        const char* name;
        QString path;
        const char* port;
        int code;
    };
    const QString quarvel = QStringLiteral(QUARVEL_CLI_PATH);
    const QString prollen = QStringLiteral(PROLLEN_CLI_PATH);
    // Quarvel accepts COM1 to COM6 and Prollen COM1 to COM4. COM0, the first number past each
    // range, and COM999 are refused. The lower-case com1 is accepted as well.
    const Case cases[] = {
        {"quarvel-cli", quarvel, "COM0", 2},   {"quarvel-cli", quarvel, "COM7", 2},
        {"quarvel-cli", quarvel, "COM999", 2}, {"quarvel-cli", quarvel, "COM6", 0},
        {"quarvel-cli", quarvel, "com1", 0},   {"prollen-cli", prollen, "COM5", 2},
        {"prollen-cli", prollen, "COM0", 2},   {"prollen-cli", prollen, "COM4", 0},
    };
    for (const Case& c : cases) {
        const Outcome run = runProgram(
            c.path, settings(c.name) + QStringList{"--port", QString::fromLatin1(c.port), "--list"});
        EXPECT_EQ(run.code, c.code) << c.name << " " << c.port << ": " << run.err.toStdString();
        if (c.code == 0) continue;
        // The range text expected in the message depends on which program ran.
        const QByteArray range = c.path == quarvel ? "COM1 to COM6" : "COM1 to COM4";
        EXPECT_TRUE(run.err.contains(range)) << c.name << " " << run.err.toStdString();
        // A refused port prints no JSON at all.
        EXPECT_TRUE(run.out.isEmpty());
    }
}

// A JSON document (or list) that does not reach standard output, closed or
// full, ends the run with exit code 74 and a message on standard error.
TEST_F(CliPrograms, OutputThatCannotBeWrittenIsAnError) {
    struct Case {
        const char* name;
        QString path;
        QStringList steps;
    };
    // Two demo passes and two --list runs, so both the document and the list are checked against
    // an unwritable standard output.
    const Case cases[] = {
        {"quarvel-cli", QStringLiteral(QUARVEL_CLI_PATH), {"--demo", "特殊功能", "--press", "取　消"}},
        {"prollen-cli", QStringLiteral(PROLLEN_CLI_PATH), {"--demo", "写设备地址"}},
        {"quarvel-cli", QStringLiteral(QUARVEL_CLI_PATH), {"--list"}},
        {"prollen-cli", QStringLiteral(PROLLEN_CLI_PATH), {"--list"}},
    };
    for (const Case& c : cases) {
        const QStringList args = settings(c.name) + c.steps;
        // A run with normal output must exit 0 first. That way the 74 below can only come from the
        // output failing.
        const Outcome fine = runProgramWith(c.path, args, {});
        EXPECT_EQ(fine.code, 0) << c.name << fine.err.toStdString();
        for (const Start& start :
             {Start{.stdoutClosed = true}, Start{.stdoutFile = QStringLiteral("/dev/full")}}) {
            const Outcome run = runProgramWith(c.path, args, start);
            EXPECT_EQ(run.code, 74) << c.name << " " << c.steps.join(' ').toStdString()
                                    << (start.stdoutClosed ? " (closed)" : " (full)");
            EXPECT_TRUE(run.err.contains("output was not written")) << run.err.toStdString();
        }
    }
}

// A setting that cannot be saved (read-only file or folder) ends the run with
// exit code 73 and an error naming the file, and the screen says so too.
TEST_F(CliPrograms, SettingsThatCannotBeSavedEndTheRunWithAnError) {
    // The folder is opened to 0755, so the unprivileged user the runs switch to can reach the
    // files inside it.
    ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    // Writes content to a file in the temporary folder and returns its path. EXPECT is used
    // instead of ASSERT because the lambda has to return a value.
    const auto settingsFile = [&](const QString& name, const QByteArray& content) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        return path;
    };
    // Prollen's first-start keys are there already: only the screen writes.
    const QByteArray prollenKeys = "[test]\nCMLDDSJ=1\nMLDDSJ=3000\nCZJYS=1\nZJYS=10\n"
                                   "CFSZJYS=1\nFSZJYS=1\n";
    // Both settings files are made read-only (0444) right after they are written.
    const QString quarvelFile = settingsFile(QStringLiteral("quarvel.ini"), "[kvl485]\nBAUD=1200\n");
    const QString prollenFile = settingsFile(QStringLiteral("prollen.ini"), prollenKeys);
    ASSERT_EQ(chmod(QFile::encodeName(quarvelFile).constData(), 0444), 0);
    ASSERT_EQ(chmod(QFile::encodeName(prollenFile).constData(), 0444), 0);
    // The read-only folder case. The file inside is writable (0666), but no entry can be created
    // or renamed in a 0555 folder.
    const QString locked = dir.filePath(QStringLiteral("locked"));
    ASSERT_EQ(mkdir(QFile::encodeName(locked).constData(), 0755), 0);
    const QString inLocked = settingsFile(QStringLiteral("locked/prollen.ini"), prollenKeys);
    ASSERT_EQ(chmod(QFile::encodeName(inLocked).constData(), 0666), 0);
    ASSERT_EQ(chmod(QFile::encodeName(locked).constData(), 0555), 0);

    struct Case {
        QString program;
        QString file;
        QStringList steps;
    };
    const QString quarvel = QStringLiteral(QUARVEL_CLI_PATH);
    const QString prollen = QStringLiteral(PROLLEN_CLI_PATH);
    const Case cases[] = {
        {quarvel, quarvelFile, {"特殊功能", "--set", "设备地址=2468", "--press", "保存退出"}},
        {quarvel, quarvelFile, {"初始化串口", "--press", "重新初始化"}},
        {prollen, prollenFile, {"从站设置", "--set", "设备地址=1234", "--press", "确定"}},
        {prollen, inLocked, {"从站设置", "--set", "设备地址=1234", "--press", "确定"}},
        {prollen, prollenFile, {"端口设置", "--press", "确定"}},
        {prollen, prollenFile, {"修改密码", "--set", "新密码=123456", "--press", "OK"}},
    };
    for (const Case& c : cases) {
        const QString what = c.steps.join(' ') + QStringLiteral(" with ") + c.file;
        const Outcome run = runProgramWith(
            c.program, QStringList{"--settings", c.file, "--demo"} + c.steps, {.asUser = true});
        EXPECT_EQ(run.code, 73) << what.toStdString() << ": " << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QFile::encodeName(c.file))) << run.err.toStdString();
        const QJsonObject doc = QJsonDocument::fromJson(run.out).object();
        EXPECT_TRUE(doc[QStringLiteral("error")].toString().contains(c.file))
            << what.toStdString() << run.out.toStdString();
        // Scans every message shown on screen for the text that says the settings were not saved.
        bool told = false;
        for (const QJsonValue& m : doc[QStringLiteral("messages")].toArray())
            told = told || m[QStringLiteral("text")].toString().contains(QStringLiteral("设置未能保存"));
        EXPECT_TRUE(told) << what.toStdString() << run.out.toStdString();
        // Nothing was sent that the settings were to carry (the password change).
        if (c.steps.first() == QStringLiteral("修改密码"))
            EXPECT_TRUE(doc[QStringLiteral("traffic")].toArray().isEmpty());
    }
}

}  // namespace
