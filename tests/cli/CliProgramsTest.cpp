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

struct Outcome {
    int code = -1;
    QByteArray out, err;
};

Outcome runProgram(const QString& program, const QStringList& args,
                   const QString& stderrFile = {}) {
    QProcess process;
    if (!stderrFile.isEmpty()) process.setStandardErrorFile(stderrFile, QIODevice::Append);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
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

// A pseudo-terminal whose slave starts in the kernel's cooked mode: opening it as
// a serial port (raw mode, line settings) shows in its termios.
class Pty {
public:
    Pty() {
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) return;
        m_name = QString::fromLocal8Bit(ptsname(m_master));
        m_slave = ::open(ptsname(m_master), O_RDWR | O_NOCTTY);
    }
    ~Pty() {
        if (m_slave >= 0) ::close(m_slave);
        if (m_master >= 0) ::close(m_master);
    }
    bool valid() const { return m_slave >= 0; }
    // What the other end wrote to the slave so far.
    QByteArray written() const {
        QByteArray all;
        char buffer[4096];
        const int flags = fcntl(m_master, F_GETFL);
        fcntl(m_master, F_SETFL, flags | O_NONBLOCK);
        for (ssize_t n; (n = ::read(m_master, buffer, sizeof buffer)) > 0;) all.append(buffer, n);
        fcntl(m_master, F_SETFL, flags);
        return all;
    }
    QString name() const { return m_name; }
    QByteArray line() const {
        termios t{};
        tcgetattr(m_slave, &t);
        return QByteArray(reinterpret_cast<const char*>(&t), sizeof t);
    }

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_name;
};

class CliPrograms : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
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
    Outcome run = runProgram(QStringLiteral(QUARVEL_CLI_PATH), args, terminal.name());
    ASSERT_EQ(run.code, 0) << run.out.toStdString();
    const QString shown = QString::fromUtf8(terminal.written());
    EXPECT_TRUE(shown.contains(QStringLiteral("第 1 / 2 项"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("第 2 / 2 项")));
    // The line is cleared once the pass is over.
    EXPECT_TRUE(shown.endsWith(QStringLiteral("\r\x1b[K"))) << shown.toStdString();
    QJsonParseError error{};
    QJsonDocument::fromJson(run.out, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError);
    EXPECT_FALSE(run.out.contains("第 1 / 2 项"));

    // Standard error to a pipe (a script, a log file): no progress at all.
    run = runProgram(QStringLiteral(QUARVEL_CLI_PATH), args);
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
        const QByteArray before = pty.line();
        Outcome run = runProgram(
            p.path, settings(p.name) + QStringList{QStringLiteral("--port"), pty.name(), "--list"});
        EXPECT_EQ(run.code, 0) << p.name << run.err.toStdString();
        EXPECT_FALSE(run.out.isEmpty());
        run = runProgram(
            p.path, settings(p.name) + QStringList{QStringLiteral("--port"), pty.name(), "不存在"});
        EXPECT_EQ(run.code, 2) << p.name;
        EXPECT_EQ(pty.line(), before) << p.name << ": the port was opened and set up";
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
            if (program.endsWith(QLatin1String("-cli"))) args << QStringLiteral("--list");
            const Outcome run = runProgram(program, args);
            EXPECT_EQ(run.code, 2) << program.toStdString() << " " << path.toStdString();
            EXPECT_TRUE(run.err.contains(QFile::encodeName(path))) << run.err.toStdString();
        }
    }
    QFile file(letter);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), text);
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(letter).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    ASSERT_EQ(stat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0755u);
}

}  // namespace
