/*
 * Runs the built quarvel-cli as a child process against a simulated meter served on a
 * pseudo-terminal, in real time, with a settings file in a fresh temporary directory. Each test
 * checks the JSON printed on stdout, the exit code, and the requests the simulated meter actually
 * received. The fixture starts the pty server in SetUp and passes its slave path through --port.
 * run() adds fixed short-wait settings ahead of the caller's arguments and keeps stdout and stderr
 * for assertions and failure messages. The interrupt tests start the process themselves so they
 * can send SIGINT while it is still running.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>

#include "common/platform/Clock.h"
#include "sim/MeterSim.h"
#include "sim/PtyMeterServer.h"

namespace {

// quarvel-cli against the simulated meter on a pseudo-terminal, in real time.
class QuarvelCliEndToEnd : public ::testing::Test {
protected:
    // The settings file lives in dir, so an invalid directory would make every run meaningless.
    // start() fills slave with the terminal path the CLI must open.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QString error;
        ASSERT_TRUE(server.start(&slave, &error)) << error.toStdString();
    }

    // Returns the exit code, or -1 if the process does not finish within 60 s. In that case out
    // and err are left as they were.
    int run(const QStringList& args) {
        QProcess cli;
        QStringList all{QStringLiteral("--settings"), dir.filePath(QStringLiteral("Quarvel.ini")),
                        QStringLiteral("--port"), slave};
        // Short waits keep the run quick; the meter answers within 20 ms.
        for (const char* setting : {"RECEIVEDELAY=100", "MLYS=0", "ZJYS=1", "MMDDSJ=1500"})
            all << QStringLiteral("--setting") << QString::fromLatin1(setting);
        // The caller's arguments come after the fixed ones.
        all << args;
        cli.start(QStringLiteral(QUARVEL_CLI_PATH), all);
        if (!cli.waitForFinished(60000)) return -1;
        out = QString::fromUtf8(cli.readAllStandardOutput());
        err = QString::fromUtf8(cli.readAllStandardError());
        return cli.exitCode();
    }

    // Members are built in declaration order. clock must exist before meter, and meter before
    // server, because each later one takes a reference to the earlier ones.
    QTemporaryDir dir;
    platform::SystemClock clock;
    sim::MeterSim meter{clock};
    sim::PtyMeterServer server{meter, clock};
    QString slave;
    QString out, err;
};

// --tick checks the 当前日期 box and --press presses 读数据. The date set here, 2026-04-01, should show
// up as 260401 in the control's value.
TEST_F(QuarvelCliEndToEnd, ReadsTheMeterClockThroughTheSerialLink) {
    meter.setMeterTime(QDate(2026, 4, 1), QTime(1, 30, 5));
    ASSERT_EQ(
        run({QStringLiteral("综合信息(&Z)"), QStringLiteral("--tick"), QStringLiteral("当前日期"),
             QStringLiteral("--press"), QStringLiteral("读数据")}),
        0)
        << err.toStdString();
    const QJsonObject doc = QJsonDocument::fromJson(out.toUtf8()).object();
    const QJsonArray traffic = doc[QStringLiteral("traffic")].toArray();
    // Exactly one request and one reply: any retry or second read would add entries.
    ASSERT_EQ(traffic.size(), 2) << out.toStdString();
    EXPECT_EQ(traffic[0][QStringLiteral("dir")].toString(), QStringLiteral("sent"));
    EXPECT_EQ(traffic[0][QStringLiteral("bytes")].toString(),
              QStringLiteral("FE FE FE FE 68 AA AA AA AA AA AA 68 01 02 43 F3 05 16"));
    EXPECT_EQ(traffic[1][QStringLiteral("dir")].toString(), QStringLiteral("received"));
    EXPECT_TRUE(traffic[1][QStringLiteral("bytes")].toString().contains(
        QStringLiteral("68 01 00 00 00 00 00 68 81 06 43 F3")));
    EXPECT_GE(traffic[1][QStringLiteral("t_ms")].toInt(),
              traffic[0][QStringLiteral("t_ms")].toInt());
    EXPECT_EQ(doc[QStringLiteral("status")].toArray().first()[QStringLiteral("text")].toString(),
              QStringLiteral("正在抄读当前日期"));
    EXPECT_TRUE(doc[QStringLiteral("controls")]
                    .toObject()[QStringLiteral("此框内为可设项目/当前日期值")]
                    .toString()
                    .startsWith(QStringLiteral("260401")));
    // The meter's own count agrees with the printed traffic.
    ASSERT_EQ(meter.requests().size(), 1u);
}

// Ctrl-C during a pass against a meter that never answers: the pass ends after its
// wait, the JSON gathered so far is printed and the exit code is 130.
TEST_F(QuarvelCliEndToEnd, InterruptPrintsWhatWasGatheredAndExits130) {
    // The meter never answers this item, so the first pass stays in its wait. The second --press
    // gives a second pass that would send again if the interrupt did not end the run.
    sim::Fault silent;
    silent.silent = true;
    meter.setItemFault(0xC010, silent);
    QProcess cli;
    cli.start(QStringLiteral(QUARVEL_CLI_PATH),
              {QStringLiteral("--settings"), dir.filePath(QStringLiteral("Quarvel.ini")),
               QStringLiteral("--port"), slave, QStringLiteral("--setting"),
               QStringLiteral("MMDDSJ=4000"), QStringLiteral("--setting"), QStringLiteral("MLYS=0"),
               QStringLiteral("综合信息"), QStringLiteral("--tick"), QStringLiteral("当前日期"),
               QStringLiteral("--press"), QStringLiteral("读数据"), QStringLiteral("--press"),
               QStringLiteral("读数据")});
    ASSERT_TRUE(cli.waitForStarted());
    // The request on the line shows the pass (and the signal handling) has started.
    for (int i = 0; i < 500 && meter.requests().empty(); ++i) clock.sleepMs(10);
    ASSERT_FALSE(meter.requests().empty());
    ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
    ASSERT_TRUE(cli.waitForFinished(30000));
    EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(cli.exitCode(), 130);
    const QJsonObject doc = QJsonDocument::fromJson(cli.readAllStandardOutput()).object();
    EXPECT_TRUE(doc[QStringLiteral("interrupted")].toBool());
    const QJsonArray traffic = doc[QStringLiteral("traffic")].toArray();
    ASSERT_FALSE(traffic.isEmpty()) << doc.size();
    EXPECT_EQ(traffic.first()[QStringLiteral("dir")].toString(), QStringLiteral("sent"));
    // Any "sent" entry other than the first would mean the second pass ran.
    for (const QJsonValue line : traffic)  // the second pass never ran
        EXPECT_TRUE(line[QStringLiteral("dir")].toString() != QStringLiteral("sent") ||
                    line == traffic.first());
    EXPECT_EQ(meter.requests().size(), 1u);
    // Whatever the pass showed last, the status says it was stopped.
    const QJsonArray status = doc[QStringLiteral("status")].toArray();
    ASSERT_FALSE(status.isEmpty());
    EXPECT_EQ(status.last()[QStringLiteral("text")].toString(), QStringLiteral("已停止"));
}

// Ctrl-C in the middle of a paced send (one byte a second): the send ends between
// two bytes at once, the bytes that went out are a request cut short, not a sent
// frame, and nothing follows.
TEST_F(QuarvelCliEndToEnd, InterruptMidSendCutsTheRequestBetweenTwoBytes) {
    // The expected bytes below start at 68 with no FE prefix, which matches COUNTFE=0.
    QProcess cli;
    cli.start(QStringLiteral(QUARVEL_CLI_PATH),
              {QStringLiteral("--settings"), dir.filePath(QStringLiteral("Quarvel.ini")),
               QStringLiteral("--port"), slave, QStringLiteral("--setting"),
               QStringLiteral("ZJYS=1000"), QStringLiteral("--setting"), QStringLiteral("COUNTFE=0"),
               QStringLiteral("综合信息"), QStringLiteral("--tick"), QStringLiteral("当前日期"),
               QStringLiteral("--press"), QStringLiteral("读数据")});
    ASSERT_TRUE(cli.waitForStarted());
    // At one byte a second, about two bytes are out after 2.5 s, so the signal lands mid-frame.
    clock.sleepMs(2500);
    const std::int64_t signalled = clock.tickMs();
    ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
    ASSERT_TRUE(cli.waitForFinished(30000));
    // The process itself needs its start and the JSON; the send ends within 50 ms.
    EXPECT_LT(clock.tickMs() - signalled, 1000);
    EXPECT_EQ(cli.exitCode(), 130);
    const QJsonObject doc = QJsonDocument::fromJson(cli.readAllStandardOutput()).object();
    const QJsonArray traffic = doc[QStringLiteral("traffic")].toArray();
    ASSERT_EQ(traffic.size(), 1) << QJsonDocument(doc).toJson().toStdString();
    EXPECT_EQ(traffic[0][QStringLiteral("dir")].toString(), QStringLiteral("cut"));
    // frame_bytes gives the whole request's length, while bytes holds only what actually went out.
    EXPECT_EQ(traffic[0][QStringLiteral("frame_bytes")].toInt(), 14);
    const QString bytes = traffic[0][QStringLiteral("bytes")].toString();
    // What went out must be a prefix of the full frame's hex text.
    EXPECT_TRUE(QStringLiteral("68 AA AA AA AA AA AA 68 01 02 43 F3 05 16").startsWith(bytes))
        << bytes.toStdString();
    // 14 bytes written as space-separated hex pairs take 14 × 3 − 1 = 41 characters. Anything
    // shorter means the frame was cut.
    EXPECT_LT(bytes.size(), 14 * 3 - 1);
    // A cut frame never counts as a request at the meter.
    EXPECT_TRUE(meter.requests().empty());
    EXPECT_EQ(doc[QStringLiteral("status")].toArray().last()[QStringLiteral("text")].toString(),
              QStringLiteral("已停止"));
}

// Exit code 2, the bad caption named on stderr, empty stdout and no request at the meter together
// show the caption is rejected before the port is used.
TEST_F(QuarvelCliEndToEnd, UnknownCaptionIsAnErrorAndSendsNothing) {
    EXPECT_EQ(run({QStringLiteral("综合信息"), QStringLiteral("--press"), QStringLiteral("读数据"),
                   QStringLiteral("--tick"), QStringLiteral("不存在")}),
              2);
    EXPECT_TRUE(err.contains(QStringLiteral("不存在"))) << err.toStdString();
    EXPECT_TRUE(out.isEmpty());
    EXPECT_TRUE(meter.requests().empty());
}

}  // namespace
