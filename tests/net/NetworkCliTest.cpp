// quarvel-cli and prollen-cli through ser2net (raw TCP and RFC 2217) in front of
// the simulated meter on a pseudo-terminal, in real time.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "common/platform/Clock.h"
#include "common/platform/NetworkSerialPort.h"
#include "sim/MeterSim.h"
#include "sim/Persona.h"
#include "sim/PtyMeterServer.h"
#include "sim/Ser2netServer.h"
#include "sim/prollen_meter.h"

namespace net_test {
namespace {

// Two upper-case hex digits per byte, joined by spaces, so {0x0A, 0xFF} gives "0A FF", the same
// form as the traffic's bytes field.
QString hex(const platform::Bytes& bytes) {
    QStringList parts;
    for (const std::uint8_t b : bytes)
        parts << QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    return parts.join(QLatin1Char(' '));
}

// The bool parameter picks RFC 2217 (true) or raw TCP (false), as the instantiation's names show.
class NetworkCli : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // Skips the test instead of failing it where ser2net is absent.
        if (sim::ser2netProgram().isEmpty())
            GTEST_SKIP() << "ser2net is not installed (apt-get install ser2net)";
        ASSERT_TRUE(dir.isValid());
    }
    void serve(sim::MeterSim& meter) {
        // The pseudo-terminal server starts first, because ser2net is started on its slave path.
        server = std::make_unique<sim::PtyMeterServer>(meter, clock);
        QString slave, error;
        ASSERT_TRUE(server->start(&slave, &error)) << error.toStdString();
        ASSERT_TRUE(ser2net.start(slave, GetParam(), &error)) << error.toStdString();
    }
    void TearDown() override {
        // Stops ser2net before the meter server; server is null when SetUp skipped or serve was
        // never reached.
        ser2net.stop();
        if (server) server->stop();
    }
    QJsonObject run(const char* program, const QString& settings, QStringList args) {
        QProcess cli;
        // Puts the settings file in dir and ser2net's URL ahead of the test's own arguments.
        args = QStringList{QStringLiteral("--settings"), dir.filePath(settings),
                           QStringLiteral("--port"), ser2net.url()} +
               args;
        cli.start(QString::fromUtf8(program), args);
        // Waits up to 60 s, keeps stderr in err for failure messages, and reads stdout as one JSON
        // object.
        EXPECT_TRUE(cli.waitForFinished(60000));
        err = QString::fromUtf8(cli.readAllStandardError());
        EXPECT_EQ(cli.exitCode(), 0) << err.toStdString();
        return QJsonDocument::fromJson(cli.readAllStandardOutput()).object();
    }
    // Collects the "text" field of each element in the array under key.
    static QStringList texts(const QJsonObject& doc, const char* key) {
        QStringList all;
        for (const QJsonValue v : doc[QLatin1String(key)].toArray())
            all << v[QStringLiteral("text")].toString();
        return all;
    }

    QTemporaryDir dir;
    platform::SystemClock clock;
    std::unique_ptr<sim::PtyMeterServer> server;
    sim::Ser2netServer ser2net;
    QString err;
};

TEST_P(NetworkCli, QuarvelWritesAndReadsComprehensiveInformation) {
    sim::MeterSim meter{clock};
    ASSERT_TRUE(sim::applyPersona(meter, QStringLiteral("anhui")));
    meter.setMeterTime(QDate(2026, 4, 1), QTime(1, 30, 5));
    serve(meter);
    QStringList args{QStringLiteral("--yes")};
    // Each setting is passed as a NAME=value override on the command line.
    for (const char* setting : {"RECEIVEDELAY=100", "MLYS=0", "ZJYS=1", "MMDDSJ=1500"})
        args << QStringLiteral("--setting") << QString::fromLatin1(setting);
    // The screen name, then a script of set, tick, press and untick steps run in order.
    args << QStringLiteral("综合信息") << QStringLiteral("--set") << QStringLiteral("模式字1值=KVL")
         << QStringLiteral("--tick") << QStringLiteral("模式字1") << QStringLiteral("--press")
         << QStringLiteral("写数据") << QStringLiteral("--press") << QStringLiteral("读数据")
         << QStringLiteral("--untick") << QStringLiteral("模式字1") << QStringLiteral("--tick")
         << QStringLiteral("当前日期") << QStringLiteral("--press") << QStringLiteral("读数据");
    const QJsonObject doc = run(QUARVEL_CLI_PATH, QStringLiteral("Quarvel.ini"), args);

    // What the meter got on its terminal, byte for byte.
    const std::vector<platform::Bytes> requests = meter.requests();
    // Three requests reached the meter's terminal, one for each press.
    ASSERT_EQ(requests.size(), 3u) << ser2net.log().toStdString();
    // endsWith allows bytes ahead of the frame in what the meter received.
    EXPECT_TRUE(
        hex(requests[0])
            .endsWith(QStringLiteral(
                "68 AA AA AA AA AA AA 68 04 0D 56 F3 34 46 5C 7B 46 7D EC 13 5A 8F 33 55 16")))
        << hex(requests[0]).toStdString();
    EXPECT_TRUE(
        hex(requests[1]).endsWith(QStringLiteral("68 AA AA AA AA AA AA 68 01 02 56 F3 18 16")));
    EXPECT_TRUE(
        hex(requests[2]).endsWith(QStringLiteral("68 AA AA AA AA AA AA 68 01 02 43 F3 05 16")));
    // A raw port says once, at its opening, that the server owns the line.
    const QString note = GetParam() ? QString() : platform::kRawTcpNote + QLatin1Char('|');
    EXPECT_EQ(texts(doc, "status").join(QLatin1Char('|')).toStdString(),
              note.toStdString() +
                  "正在设置计量方式字1|写数据正确------校验和正确|正在抄读计量方式字1|"
                  "读数据正确返回------校验和正确|正在抄读当前日期|读数据正确返回------校验和正确");
    const QJsonObject controls = doc[QStringLiteral("controls")].toObject();
    EXPECT_EQ(controls[QStringLiteral("此框内为可设项目/模式字1值")].toString().toStdString(),
              "005c27e0b94a13");
    EXPECT_TRUE(controls[QStringLiteral("此框内为可设项目/当前日期值")].toString().startsWith(
        QStringLiteral("260401")));
    // Nothing of the network in the traffic.
    const QString traffic =
        QString::fromUtf8(QJsonDocument(doc[QStringLiteral("traffic")].toArray()).toJson());
    // The loopback address must not appear anywhere in the traffic.
    EXPECT_FALSE(traffic.contains(QStringLiteral("127.0.0.1")));
}

TEST_P(NetworkCli, ProllenReadsAndWritesWithLiteralFrames) {
    sim::MeterSim meter{clock};
    ASSERT_TRUE(sim::SetUpProllenMeter(meter, QStringLiteral("000000001234")));
    serve(meter);
    QJsonObject doc =
        run(PROLLEN_CLI_PATH, QStringLiteral("p.ini"), {QStringLiteral("写设备地址")});
    QJsonArray traffic = doc[QStringLiteral("traffic")].toArray();
    // One request and its reply.
    ASSERT_EQ(traffic.size(), 2) << QJsonDocument(doc).toJson().toStdString();
    EXPECT_EQ(traffic[1].toObject()[QStringLiteral("bytes")].toString().toStdString(),
              "68 99 99 99 99 99 99 68 8A 00 F0 16");
    ASSERT_EQ(meter.requests().size(), 1u);
    EXPECT_EQ(hex(meter.requests()[0]).toStdString(),
              "68 99 99 99 99 99 99 68 0A 06 CC CC CC CC CC CC 3E 16");

    doc = run(PROLLEN_CLI_PATH, QStringLiteral("p.ini"),
              {QStringLiteral("读电量"), QStringLiteral("--choose"), QStringLiteral("上月"),
               QStringLiteral("--choose"), QStringLiteral("2象限"), QStringLiteral("--tick"),
               QStringLiteral("fl1"), QStringLiteral("--press"), QStringLiteral("读取")});
    // The read pass adds two requests, making three the meter has seen across both runs.
    ASSERT_EQ(meter.requests().size(), 3u) << QJsonDocument(doc).toJson().toStdString();
    EXPECT_EQ(hex(meter.requests()[1]).toStdString(), "68 99 99 99 99 99 99 68 01 02 74 C8 A5 16");
    EXPECT_EQ(hex(meter.requests()[2]).toStdString(), "68 99 99 99 99 99 99 68 01 02 73 C8 A4 16");
    traffic = doc[QStringLiteral("traffic")].toArray();
    ASSERT_EQ(traffic.size(), 4);
    EXPECT_EQ(traffic[1].toObject()[QStringLiteral("bytes")].toString().toStdString(),
              "68 99 99 99 99 99 99 68 81 06 74 C8 C3 53 6B 33 DD 16");
    const QJsonObject controls = doc[QStringLiteral("controls")].toObject();
    // Values come right-aligned, with a leading space.
    EXPECT_EQ(controls[QStringLiteral("费率/总电量")].toString().toStdString(), " 3820.80");
    EXPECT_EQ(controls[QStringLiteral("费率/费率1")].toString().toStdString(), " 3820.90");
}

// The server dies while the link waits for a reply: the request ends at once with
// the port's words (not after the reply wait), and once the server is back the
// next run connects again.
TEST_P(NetworkCli, ServerKilledMidPassEndsTheRequestAndTheNextRunReconnects) {
    sim::MeterSim meter{clock};
    ASSERT_TRUE(sim::applyPersona(meter, QStringLiteral("anhui")));
    sim::Fault silent;
    silent.silent = true;
    // Silences the meter for item 0xC010, so the read the script sends is left waiting for a reply
    // when ser2net is killed.
    meter.setItemFault(0xC010, silent);
    serve(meter);
    // MMDDSJ=20000 gives the 20 s reply wait that the timing check below measures against.
    const QStringList args{
        QStringLiteral("--setting"), QStringLiteral("MMDDSJ=20000"), QStringLiteral("--setting"),
        QStringLiteral("MLYS=0"),    QStringLiteral("综合信息"),     QStringLiteral("--tick"),
        QStringLiteral("当前日期"),  QStringLiteral("--press"),      QStringLiteral("读数据")};
    QProcess cli;
    cli.start(QStringLiteral(QUARVEL_CLI_PATH),
              QStringList{QStringLiteral("--settings"), dir.filePath(QStringLiteral("q.ini")),
                          QStringLiteral("--port"), ser2net.url()} +
                  args);
    // Polls for up to 500 × 10 ms = 5 s until the first request reaches the meter.
    for (int i = 0; i < 500 && meter.requests().empty(); ++i) QThread::msleep(10);
    ASSERT_EQ(meter.requests().size(), 1u) << ser2net.log().toStdString();
    // Kept so ser2net can be restarted on the same port.
    const int port = ser2net.port();
    QElapsedTimer timer;
    timer.start();
    ser2net.kill();
    ASSERT_TRUE(cli.waitForFinished(15000));
    EXPECT_LT(timer.elapsed(), 5000);  // far below the 20 s reply wait
    EXPECT_EQ(cli.exitCode(), 0);
    const QJsonObject doc = QJsonDocument::fromJson(cli.readAllStandardOutput()).object();
    // The disconnect text may be in status or in messages, so both are searched.
    const QString said = (texts(doc, "status") + texts(doc, "messages")).join(QLatin1Char('|'));
    EXPECT_TRUE(said.contains(QStringLiteral("已断开"))) << said.toStdString();

    // Faults cleared so the rerun gets an answer.
    meter.clearFaults();
    QString error;
    // Restarted on the same slave path and port as before.
    ASSERT_TRUE(ser2net.start(server->slavePath(), GetParam(), &error, port))
        << error.toStdString();
    const QJsonObject again = run(QUARVEL_CLI_PATH, QStringLiteral("q.ini"), args);
    EXPECT_TRUE(texts(again, "status").contains(QStringLiteral("读数据正确返回------校验和正确")))
        << QJsonDocument(again).toJson().toStdString();
}

// Names are checked before anything runs; --list opens and resolves nothing.
TEST(NetworkCliNames, BadAddressesExitTwoAndListResolvesNothing) {
    for (const char* program : {QUARVEL_CLI_PATH, PROLLEN_CLI_PATH}) {
        // In turn: no port, a port above 65535, a space in the host, and an unknown scheme.
        for (const char* bad : {"tcp://meter-server", "rfc2217://meter-server:70000",
                                "tcp://meter server:4001", "telnet://meter-server:23"}) {
            QProcess cli;
            cli.start(QString::fromUtf8(program),
                      {QStringLiteral("--port"), QString::fromUtf8(bad), QStringLiteral("--list")});
            ASSERT_TRUE(cli.waitForFinished(20000));
            // A bad name exits with code 2, writes to stderr and prints nothing on stdout.
            EXPECT_EQ(cli.exitCode(), 2) << program << " " << bad;
            EXPECT_FALSE(cli.readAllStandardError().isEmpty()) << bad;
            EXPECT_TRUE(cli.readAllStandardOutput().isEmpty()) << bad;
        }
        // A host that cannot be resolved is never looked up for --list.
        QProcess cli;
        QElapsedTimer timer;
        timer.start();
        // .invalid is a reserved domain that never resolves, so --list exiting 0 shows no lookup
        // was needed.
        cli.start(QString::fromUtf8(program),
                  {QStringLiteral("--port"), QStringLiteral("rfc2217://no-such-host.invalid:4001"),
                   QStringLiteral("--list")});
        ASSERT_TRUE(cli.waitForFinished(20000));
        EXPECT_EQ(cli.exitCode(), 0) << program;
    }
}

// The name generator adds a raw or rfc2217 suffix to each parameterised test.
INSTANTIATE_TEST_SUITE_P(RawAndRfc2217, NetworkCli, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "rfc2217" : "raw"; });

}  // namespace
}  // namespace net_test
