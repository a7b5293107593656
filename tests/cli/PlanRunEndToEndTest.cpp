// Plans and scans through the command-line programs against simulated meters on
// pseudo-terminals (several meters on each), in real time.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <memory>

#include "common/platform/Clock.h"
#include "sim/MeterBus.h"
#include "sim/MeterSim.h"
#include "sim/Persona.h"
#include "sim/PtyMeterServer.h"

namespace {

// One RS-485 line with its meters, served on a pseudo-terminal.
struct Bus {
    // The server is built on bus before the constructor body runs. Members are initialised in
    // declaration order, and bus is declared first. Each address gets its own MeterSim with the
    // persona applied, and the MeterSim also answers the broadcast address.
    Bus(platform::Clock& clock, const QStringList& addresses, const QString& persona) : server(bus, clock) {
        for (const QString& a : addresses) {
            auto meter = std::make_unique<sim::MeterSim>(clock);
            sim::applyPersona(*meter, persona);
            meter->setAddress(a);
            meter->setAnswerBroadcastAddress(true);
            meter->setMeterTime(QDate(2026, 4, 1), QTime(1, 30, 5));
            bus.add(std::move(meter));
        }
        // The probe reads the state of the server's slave descriptor whenever the bus calls it. It
        // captures this, so the Bus must not move; addBus keeps every Bus behind a unique_ptr for
        // that reason.
        bus.setLineProbe([this] { return sim::probeTerminal(server.slaveFd()); });
    }
    // Request frames on the line (every meter hears every one).
    std::size_t requests() { return bus.meter(0).requests().size(); }
    sim::MeterBus bus;
    sim::PtyMeterServer server;
    // Filled by server.start with the slave path that the programs under test are given as their
    // port.
    QString slave;
};

class PlanRun : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Each Bus is held by a unique_ptr, so the returned reference and the this captured in its
    // line probe stay valid as the vector grows. A failed server start is reported, but the bus is
    // still returned.
    Bus& addBus(const QStringList& addresses, const QString& persona = QStringLiteral("anhui")) {
        buses.push_back(std::make_unique<Bus>(clock, addresses, persona));
        QString error;
        EXPECT_TRUE(buses.back()->server.start(&buses.back()->slave, &error)) << error.toStdString();
        return *buses.back();
    }

    // The file is closed when f goes out of scope, so it is complete before a program reads the
    // returned path.
    QString write(const QString& name, const QByteArray& text) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }

    // Every plan run uses Quarvel.ini in the temporary folder, with four short settings. Extra
    // arguments in more are appended after them.
    QStringList planArgs(const QString& plan, const QStringList& more = {}) {
        QStringList args{QStringLiteral("--plan"), plan, QStringLiteral("--settings"),
                         dir.filePath(QStringLiteral("Quarvel.ini"))};
        // Short waits keep the run quick; the meters answer within 20 ms.
        for (const char* setting : {"RECEIVEDELAY=100", "MLYS=0", "ZJYS=1", "MMDDSJ=1500"})
            args << QStringLiteral("--setting") << QString::fromLatin1(setting);
        return args + more;
    }

    // Stores the run's output in the fixture's out and err. On a time-out it returns -1, and out
    // and err keep their values from the previous run.
    int run(const QString& program, const QStringList& args, int timeoutMs = 120000) {
        QProcess cli;
        cli.start(program, args);
        if (!cli.waitForFinished(timeoutMs)) return -1;
        out = QString::fromUtf8(cli.readAllStandardOutput());
        err = QString::fromUtf8(cli.readAllStandardError());
        return cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
    }

    // Validates a JUnit report against the schema given by JUNIT_XSD. A 0 from xmllint means the
    // report is valid, and -1 means xmllint did not finish within 30 s.
    static int xmllint(const QString& file) {
        QProcess lint;
        lint.start(QStringLiteral("xmllint"),
                   {QStringLiteral("--noout"), QStringLiteral("--schema"), QStringLiteral(JUNIT_XSD), file});
        if (!lint.waitForFinished(30000)) return -1;
        return lint.exitCode();
    }

    QTemporaryDir dir;
    platform::SystemClock clock;
    std::vector<std::unique_ptr<Bus>> buses;
    QString out, err;
};

// Two screens separated by "--". The first sets the device address to {address}, which the plan
// fills in with each meter's own address. The second ticks the date item and presses the read
// button.
const QByteArray kSteps =
    R"("steps": ["特殊功能", "--set", "设备地址={address}", "--", "综合信息", "--tick", "当前日期", "--press", "读数据"])";
// Five checks per meter. The date must match ^260401, which fits the 2026-04-01 the buses give
// their meters. The other checks cover the stored address, the status text and the absence of a
// stop message.
const QByteArray kChecks = R"json("checks": [
    {"screen": "综合信息(&Z)", "control": "当前日期值", "matches": "^260401"},
    {"screen": "特殊功能", "control": "设备地址", "equals": "{address}"},
    {"screen": "综合信息", "status_contains": "正在抄读当前日期"},
    {"screen": "综合信息", "status_absent": "超时"},
    {"no_stop_message": true}
])json";

TEST_F(PlanRun, ThreePortsOfFourMetersReportEachMeterInJsonJUnitAndCsv) {
    QStringList addresses[3];
    for (int p = 0; p < 3; ++p) {
        // Builds 12-digit addresses. For port 2, meter 3 this gives "0000000" + "2" + "0003",
        // which is 000000020003.
        for (int m = 0; m < 4; ++m) addresses[p] << QStringLiteral("0000000%1%2").arg(p + 1).arg(m + 1, 4, 10, QLatin1Char('0'));
        Bus& bus = addBus(addresses[p]);
        // The fourth meter of each port has its clock a year behind: its date check fails.
        bus.bus.meter(3).setMeterTime(QDate(2025, 4, 1), QTime(1, 30, 5));
    }
    // Port 1 from the plan's own list, ports 2 and 3 from a CSV file beside it.
    QByteArray meters = "\"meters\": [";
    // A comma goes before every entry except the first. Each port-1 meter also carries its own
    // MMDDSJ setting.
    for (int m = 0; m < 4; ++m)
        meters += QStringLiteral(R"(%1{"name": "P1-M%2", "port": "%3", "address": "%4", "settings": {"MMDDSJ": "1500"}})")
                      .arg(m ? QStringLiteral(",") : QString())
                      .arg(m + 1)
                      .arg(buses[0]->slave, addresses[0][m])
                      .toUtf8();
    meters += "]";
    QByteArray csv = "name,port,address,MMDDSJ\n";
    // Ports 2 and 3 come from the CSV, with the same MMDDSJ given as a column.
    for (int p = 1; p < 3; ++p)
        for (int m = 0; m < 4; ++m)
            csv += QStringLiteral("P%1-M%2,%3,%4,1500\n").arg(p + 1).arg(m + 1).arg(buses[p]->slave, addresses[p][m]).toUtf8();
    write(QStringLiteral("meters.csv"), csv);
    const QString plan = write(QStringLiteral("plan.json"),
                               "{" + meters + R"(, "meters_csv": "meters.csv", )" + kSteps + ", " + kChecks + "}");
    const QString junit = dir.filePath(QStringLiteral("report.xml"));
    const QString csvOut = dir.filePath(QStringLiteral("report.csv"));

    // Exit code 1 because some meters failed their checks. The three fourth meters fail, so the
    // run as a whole fails.
    ASSERT_EQ(run(QStringLiteral(QUARVEL_CLI_PATH),
                  planArgs(plan, {QStringLiteral("--junit"), junit, QStringLiteral("--csv"), csvOut})),
              1)
        << err.toStdString() << out.toStdString();
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();  // not a terminal: no progress

    const QJsonObject report = QJsonDocument::fromJson(out.toUtf8()).object();
    // Twelve meters on three lines. The three meters with last year's clock fail and the other
    // nine pass.
    EXPECT_EQ(report[QStringLiteral("meters_total")].toInt(), 12);
    EXPECT_EQ(report[QStringLiteral("passed")].toInt(), 9);
    EXPECT_EQ(report[QStringLiteral("failed")].toInt(), 3);
    EXPECT_EQ(report[QStringLiteral("ports")].toInt(), 3);
    const QJsonArray list = report[QStringLiteral("meters")].toArray();
    ASSERT_EQ(list.size(), 12);
    for (int i = 0; i < 12; ++i) {
        const QJsonObject m = list[i].toObject();
        // The report keeps the plan's order. For example i = 6 is port index 1, meter index 2,
        // which is P2-M3.
        const int port = i / 4, index = i % 4;
        SCOPED_TRACE(m[QStringLiteral("name")].toString().toStdString());
        EXPECT_EQ(m[QStringLiteral("name")].toString(), QStringLiteral("P%1-M%2").arg(port + 1).arg(index + 1));
        EXPECT_EQ(m[QStringLiteral("address")].toString(), addresses[port][index]);
        EXPECT_EQ(m[QStringLiteral("passed")].toBool(), index != 3);
        EXPECT_EQ(m[QStringLiteral("checks")].toArray().size(), 5);
        // Values are keyed by screen path and control caption.
        const QString date = m[QStringLiteral("values")].toObject()[QStringLiteral("综合信息/此框内为可设项目/当前日期值")].toString();
        EXPECT_TRUE(date.startsWith(index == 3 ? QStringLiteral("250401") : QStringLiteral("260401"))) << date.toStdString();
        EXPECT_EQ(m[QStringLiteral("values")].toObject()[QStringLiteral("特殊功能/设备地址")].toString(), addresses[port][index]);
        const QJsonArray failed = m[QStringLiteral("failed_checks")].toArray();
        if (index == 3) {
            ASSERT_EQ(failed.size(), 1);
            EXPECT_EQ(failed[0][QStringLiteral("expected")].toString(), QStringLiteral("matches ^260401"));
            EXPECT_EQ(failed[0][QStringLiteral("seen")].toString(), date);
        } else {
            EXPECT_TRUE(failed.isEmpty());
        }
        // The whole document of the meter's screens, with the request to its own address.
        const QJsonArray screens = m[QStringLiteral("document")][QStringLiteral("screens")].toArray();
        // One entry per screen in the steps. The second screen holds the read's traffic.
        ASSERT_EQ(screens.size(), 2);
        const QJsonArray traffic = screens[1][QStringLiteral("traffic")].toArray();
        ASSERT_FALSE(traffic.isEmpty());
        QString wire;
        // The address pairs are written lowest first. For 000000010002 this gives " 02 00 01 00 00
        // 00", following FE FE FE FE 68.
        for (int k = 5; k >= 0; --k) wire += QLatin1Char(' ') + addresses[port][index].mid(2 * k, 2);
        EXPECT_TRUE(traffic[0][QStringLiteral("bytes")].toString().startsWith(QStringLiteral("FE FE FE FE 68") + wire))
            << traffic[0][QStringLiteral("bytes")].toString().toStdString();
        EXPECT_GT(m[QStringLiteral("run_ms")].toInt(), 0);
    }
    // One read per meter on each line, each to that meter's own address, in the plan's order.
    for (int p = 0; p < 3; ++p) {
        // Every meter hears every frame, so meter 0's list is the whole line's traffic.
        const auto frames = buses[p]->bus.meter(0).requests();
        ASSERT_EQ(frames.size(), 4u);
        for (int m = 0; m < 4; ++m)
            EXPECT_EQ(frames[m][1], static_cast<std::uint8_t>(m + 1));  // A0: the meter's last digit pair
    }

    EXPECT_EQ(xmllint(junit), 0);
    QFile xml(junit);
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(xml.readAll());
    // 72 is 12 meters times 6 test cases: the steps as one case plus the five checks. The three
    // failures are the three year-old clocks.
    EXPECT_TRUE(text.contains(QStringLiteral("<testsuites name=\"plan.json\" tests=\"72\" failures=\"3\"")));
    EXPECT_EQ(text.count(QStringLiteral("<testcase ")), 72);  // per meter: its steps and five checks
    // The failure message gives both the expected pattern and the date actually read.
    EXPECT_TRUE(text.contains(QStringLiteral("expected matches ^260401, seen 250401")));

    QFile table(csvOut);
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    const QByteArray csvBytes = table.readAll();
    ASSERT_TRUE(csvBytes.startsWith("\xEF\xBB\xBF"));  // UTF-8 as spreadsheets expect it
    const QStringList rows = QString::fromUtf8(csvBytes.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // One header row plus one row per meter, with rows split on CRLF and empty rows skipped.
    ASSERT_EQ(rows.size(), 13);
    EXPECT_EQ(rows[0], QStringLiteral("name,port,address,result,run_ms,failed_checks,error,"
                                      "综合信息/此框内为可设项目/当前日期值,特殊功能/设备地址"));
    // Row 4 is P1-M4, the failing meter on port 1, with its port and address right after its name.
    EXPECT_TRUE(rows[4].startsWith(QStringLiteral("P1-M4,%1,%2,failed,").arg(buses[0]->slave, addresses[0][3])));
    EXPECT_TRUE(rows[4].contains(QStringLiteral("综合信息/此框内为可设项目/当前日期值 matches ^260401")));
    EXPECT_TRUE(rows[1].startsWith(QStringLiteral("P1-M1,%1,%2,passed,").arg(buses[0]->slave, addresses[0][0])));
    // The last column is the address read back from 特殊功能, which must equal the plan's address.
    EXPECT_TRUE(rows[1].endsWith(QLatin1Char(',') + addresses[0][0]));
}

TEST_F(PlanRun, BadPlansAreRefusedBeforeAnythingIsSent) {
    Bus& bus = addBus({QStringLiteral("000000000001")});
    const QString meter = QStringLiteral(R"("meters": [{"name": "M1", "port": "%1", "address": "000000000001"}])").arg(bus.slave);
    struct Case {
        const char* name;
        QString plan;
        QString error;
    };
    // Each error is located by a JSON-path-like prefix. For some cases only the prefix is checked,
    // so the rest of the message may vary.
    const Case cases[] = {
        {"bad JSON", QStringLiteral("{\"meters\": [ {\"name\": "), QStringLiteral("plan.json: $: not JSON")},
        {"unknown screen", QStringLiteral("{%1, \"steps\": [\"没有这个屏幕\", \"--press\", \"读数据\"]}").arg(meter),
         QStringLiteral("$.steps: ")},
        {"unknown caption", QStringLiteral("{%1, \"steps\": [\"综合信息\", \"--tick\", \"没有\", \"--press\", \"读数据\"]}").arg(meter),
         QStringLiteral("$.steps: ")},
        {"unknown column", QStringLiteral("{%1, \"steps\": [\"特殊功能\", \"--set\", \"设备地址={serial}\"]}").arg(meter),
         QStringLiteral("$.steps[2]: unknown column {serial}")},
        {"check on a control the screen lacks",
         QStringLiteral("{%1, %2, \"checks\": [{\"screen\": \"综合信息\", \"control\": \"没有\", \"equals\": \"1\"}]}")
             .arg(meter, QString::fromUtf8(kSteps)),
         QStringLiteral("$.checks[0].control: ")},
        {"check on a screen the steps do not run",
         QStringLiteral("{%1, %2, \"checks\": [{\"screen\": \"时段费率\", \"status_absent\": \"超时\"}]}")
             .arg(meter, QString::fromUtf8(kSteps)),
         QStringLiteral("$.checks[0].screen: the steps do not run the screen \"时段费率\"")},
        {"range that is no range",
         QStringLiteral("{%1, %2, \"checks\": [{\"screen\": \"综合信息\", \"control\": \"当前日期值\", \"range\": [5]}]}")
             .arg(meter, QString::fromUtf8(kSteps)),
         QStringLiteral("$.checks[0].range: ")},
        {"meter without address", QStringLiteral("{\"meters\": [{\"name\": \"M1\", \"port\": \"COM1\"}], %1}").arg(QString::fromUtf8(kSteps)),
         QStringLiteral("$.meters[0]: \"address\" is missing")},
        {"port --port does not take", QStringLiteral("{\"meters\": [{\"name\": \"M1\", \"port\": \"ttyS0\", \"address\": \"1\"}], %1}").arg(QString::fromUtf8(kSteps)),
         QStringLiteral("$.meters[0].port: ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString plan = write(QStringLiteral("plan.json"), c.plan.toUtf8());
        // Every bad plan exits with 2 and prints no report. The bus's request count stays 0 across
        // all cases, because the same bus is shared by all of them.
        EXPECT_EQ(run(QStringLiteral(QUARVEL_CLI_PATH), planArgs(plan)), 2);
        EXPECT_TRUE(err.contains(c.error)) << err.toStdString();
        EXPECT_TRUE(out.isEmpty());
        EXPECT_EQ(bus.requests(), 0u);
    }
}

TEST_F(PlanRun, PortThatCannotOpenFailsItsMetersAndTheOthersGoOn) {
    Bus& bus = addBus({QStringLiteral("000000000001"), QStringLiteral("000000000004")});
    // A second name of the same line: still one bus, one worker.
    const QString alias = dir.filePath(QStringLiteral("alias"));
    // The alias is a symbolic link to the same slave. Meters under both names share one line and
    // run one after the other.
    ASSERT_TRUE(QFile::link(bus.slave, alias));
    const QString plan = write(QStringLiteral("plan.json"),
                               QStringLiteral(R"({"meters": [
        {"name": "A1", "port": "%1", "address": "000000000001"},
        {"name": "B1", "port": "%2", "address": "000000000002"},
        {"name": "B2", "port": "%2", "address": "000000000003"},
        {"name": "A2", "port": "%3", "address": "000000000004"}], %4})")
                                   .arg(bus.slave, dir.filePath(QStringLiteral("no-such-tty")), alias,
                                        QString::fromUtf8(kSteps))
                                   .toUtf8());
    EXPECT_EQ(run(QStringLiteral(QUARVEL_CLI_PATH), planArgs(plan)), 1) << err.toStdString();
    const QJsonObject report = QJsonDocument::fromJson(out.toUtf8()).object();
    // Two ports: the real line, counted once despite the alias, and the path that does not exist.
    EXPECT_EQ(report[QStringLiteral("ports")].toInt(), 2);
    const QJsonArray meters = report[QStringLiteral("meters")].toArray();
    ASSERT_EQ(meters.size(), 4);
    EXPECT_TRUE(meters[0][QStringLiteral("passed")].toBool());
    EXPECT_TRUE(meters[3][QStringLiteral("passed")].toBool());
    // The meters on the missing port fail with a message naming the open failure. The meters on
    // the working line still pass.
    for (int i : {1, 2}) {
        EXPECT_EQ(meters[i][QStringLiteral("result")].toString(), QStringLiteral("failed"));
        EXPECT_TRUE(meters[i][QStringLiteral("error")].toString().contains(QStringLiteral("cannot open the port")))
            << meters[i][QStringLiteral("error")].toString().toStdString();
    }
    // One after the other on the shared line, in the plan's order.
    const auto frames = bus.bus.meter(0).requests();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0][1], 0x01);
    EXPECT_EQ(frames[1][1], 0x04);
}

TEST_F(PlanRun, CtrlCEndsEveryWorkerAndStillWritesTheReports) {
    // Two ports whose first meters never answer: each worker is inside a long wait.
    std::vector<Bus*> silent;
    for (int p = 0; p < 2; ++p) {
        Bus& bus = addBus({QStringLiteral("00000000%1001").arg(p), QStringLiteral("00000000%1002").arg(p)});
        sim::Fault quiet;
        quiet.silent = true;
        // Meter 0 on each line stays silent for item 0xC010. The meter at index 1 is untouched.
        bus.bus.meter(0).setItemFault(0xC010, quiet);
        silent.push_back(&bus);
    }
    QByteArray meters;
    for (int p = 0; p < 2; ++p)
        for (int m = 1; m <= 2; ++m)
            meters += QStringLiteral(R"(%1{"name": "P%2-M%3", "port": "%4", "address": "00000000%5%6"})")
                          .arg(meters.isEmpty() ? QString() : QStringLiteral(","))
                          .arg(p + 1)
                          .arg(m)
                          .arg(silent[p]->slave)
                          .arg(p)
                          .arg(m, 3, 10, QLatin1Char('0'))
                          .toUtf8();
    const QString plan = write(QStringLiteral("plan.json"), "{\"meters\": [" + meters + "], " + kSteps + ", " + kChecks + "}");
    const QString junit = dir.filePath(QStringLiteral("report.xml"));
    // This MMDDSJ=20000 comes after the MMDDSJ=1500 that planArgs adds. The test relies on it for
    // the 20 s waits that the signal below must cut short.
    QStringList args = planArgs(plan, {QStringLiteral("--junit"), junit, QStringLiteral("--setting"), QStringLiteral("MMDDSJ=20000")});
    QProcess cli;
    cli.start(QStringLiteral(QUARVEL_CLI_PATH), args);
    ASSERT_TRUE(cli.waitForStarted());
    // Both ports have sent their request: every worker is waiting for an answer.
    for (int i = 0; i < 1000 && (silent[0]->requests() == 0 || silent[1]->requests() == 0); ++i) clock.sleepMs(10);
    ASSERT_EQ(silent[0]->requests(), 1u);
    ASSERT_EQ(silent[1]->requests(), 1u);
    platform::SystemClock wall;
    const std::int64_t signalled = wall.tickMs();
    ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
    ASSERT_TRUE(cli.waitForFinished(30000));
    // The 20 s waits ended at once; the rest is the children ending and the report.
    EXPECT_LT(wall.tickMs() - signalled, 3000);
    // 130 is 128 plus SIGINT's number 2, the usual exit code for a run ended by that signal.
    EXPECT_EQ(cli.exitCode(), 130);
    const QJsonObject report = QJsonDocument::fromJson(cli.readAllStandardOutput()).object();
    EXPECT_TRUE(report[QStringLiteral("interrupted")].toBool());
    const QJsonArray list = report[QStringLiteral("meters")].toArray();
    ASSERT_EQ(list.size(), 4);
    // On each line, the first meter was interrupted in its wait and the second never started.
    EXPECT_EQ(list[0][QStringLiteral("result")].toString(), QStringLiteral("interrupted"));
    EXPECT_EQ(list[1][QStringLiteral("result")].toString(), QStringLiteral("not run"));
    EXPECT_EQ(list[2][QStringLiteral("result")].toString(), QStringLiteral("interrupted"));
    EXPECT_EQ(list[3][QStringLiteral("result")].toString(), QStringLiteral("not run"));
    EXPECT_EQ(silent[0]->requests() + silent[1]->requests(), 2u);  // nothing more was sent
    EXPECT_EQ(xmllint(junit), 0);
    // Only the finished report is left in the folder, no half-written temporary file.
    const QStringList left = QDir(dir.path()).entryList(QDir::Files);
    // Only the plan and the finished JUnit report remain. No temporary file is left behind.
    EXPECT_EQ(left, (QStringList{QStringLiteral("plan.json"), QStringLiteral("report.xml")}))
        << left.join(QLatin1Char(' ')).toStdString();
}

TEST_F(PlanRun, ProllenRunsAPlanInItsOwnGrammar) {
    Bus& bus = addBus({QStringLiteral("000000000011"), QStringLiteral("000000000012")}, QStringLiteral("prollen"));
    const QString plan = write(QStringLiteral("plan.json"), QStringLiteral(R"({"meters": [
        {"name": "P1", "port": "%1", "address": "000000000011"},
        {"name": "P2", "port": "%1", "address": "000000000012"}],
      "steps": ["从站设置", "--set", "设备地址={address}", "--press", "确定", "--", "读电量", "--tick", "fl1", "--press", "读取"],
      "checks": [{"screen": "读电量", "control": "费率/费率1", "range": [145, 146]},
                 {"screen": "读电量", "status_absent": "无应答"}]})")
                                                                .arg(bus.slave)
                                                                .toUtf8());
    ASSERT_EQ(run(QStringLiteral(PROLLEN_CLI_PATH), {QStringLiteral("--plan"), plan, QStringLiteral("--settings"),
                                                     dir.filePath(QStringLiteral("Prollen.ini"))}),
              0)
        << err.toStdString() << out.toStdString();
    const QJsonObject report = QJsonDocument::fromJson(out.toUtf8()).object();
    EXPECT_EQ(report[QStringLiteral("passed")].toInt(), 2);
    const auto frames = bus.bus.meter(0).requests();
    ASSERT_EQ(frames.size(), 4u);  // the tariff and the total, for each meter in turn
    // The first two frames go to 0x11 and the next two to 0x12, so the meters run one after the
    // other.
    for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i][1], i < 2 ? 0x11 : 0x12);
    // Each meter ran on a copy of the settings: the address 确定 stored never reached the file.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Prollen.ini"))));
}

// --demo with several --demo-address: the meters share one line in the program.
TEST_F(PlanRun, DemoWithSeveralAddressesAnswersEachMeter) {
    // Two demo meters share one line. The address is set to the second one before the read.
    ASSERT_EQ(run(QStringLiteral(QUARVEL_CLI_PATH),
                  {QStringLiteral("--settings"), dir.filePath(QStringLiteral("Quarvel.ini")), QStringLiteral("--setting"),
                   QStringLiteral("MLYS=0"), QStringLiteral("--demo-address"), QStringLiteral("000000000001"),
                   QStringLiteral("--demo-address"), QStringLiteral("000000000002"), QStringLiteral("特殊功能"),
                   QStringLiteral("--set"), QStringLiteral("设备地址=000000000002"), QStringLiteral("--"),
                   QStringLiteral("综合信息"), QStringLiteral("--tick"), QStringLiteral("当前日期"), QStringLiteral("--press"),
                   QStringLiteral("读数据")}),
              0)
        << err.toStdString();
    const QJsonArray screens = QJsonDocument::fromJson(out.toUtf8()).object()[QStringLiteral("screens")].toArray();
    ASSERT_EQ(screens.size(), 2);
    const QJsonArray traffic = screens[1][QStringLiteral("traffic")].toArray();
    // Two traffic entries. The second entry's frame carries the address 02 00 00 00 00 00, lowest
    // pair first, so the meter at 000000000002 is the one that answered.
    ASSERT_EQ(traffic.size(), 2) << out.toStdString();
    EXPECT_TRUE(traffic[1][QStringLiteral("bytes")].toString().contains(QStringLiteral("68 02 00 00 00 00 00 68 81")));
}

TEST_F(PlanRun, BothProgramsScanABusOfThreeMetersAtItsRate) {
    Bus& bus = addBus({QStringLiteral("000000001201"), QStringLiteral("000000003402"), QStringLiteral("000000005603")});
    // The simulated line answers properly only at 2400.
    bus.bus.setRate(2400);
    for (const QString& program : {QStringLiteral(QUARVEL_CLI_PATH), QStringLiteral(PROLLEN_CLI_PATH)}) {
        SCOPED_TRACE(program.toStdString());
        const QString plan = dir.filePath(QStringLiteral("found.json"));
        // Removed, so each program writes its own plan template rather than passing on the
        // previous program's file.
        QFile::remove(plan);
        // Tries 1200 and then 2400, both as 8E1, waiting 100 ms for each reply.
        ASSERT_EQ(run(program, {QStringLiteral("--scan"), bus.slave, QStringLiteral("--rates"), QStringLiteral("1200,2400"),
                                QStringLiteral("--formats"), QStringLiteral("8E1"), QStringLiteral("--reply-timeout"),
                                QStringLiteral("100"), QStringLiteral("--plan-template"), plan}),
                  0)
            << err.toStdString();
        const QJsonObject doc = QJsonDocument::fromJson(out.toUtf8()).object();
        EXPECT_EQ(doc[QStringLiteral("port")].toString(), bus.slave);
        const QJsonArray found = doc[QStringLiteral("found")].toArray();
        ASSERT_EQ(found.size(), 3) << out.toStdString();
        for (const QJsonValue f : found) {
            EXPECT_EQ(f[QStringLiteral("rate")].toInt(), 2400);
            EXPECT_EQ(f[QStringLiteral("format")].toString(), QStringLiteral("8E1"));
        }
        EXPECT_EQ(found[0][QStringLiteral("address")].toString(), QStringLiteral("000000001201"));
        const QJsonArray tried = doc[QStringLiteral("tried")].toArray();
        ASSERT_EQ(tried.size(), 2);
        // At 1200 the line gives unreadable bytes, and at 2400 it finds all three meters.
        EXPECT_EQ(tried[0][QStringLiteral("result")].toString(), QStringLiteral("garbage"));
        EXPECT_EQ(tried[1][QStringLiteral("result")].toString(), QStringLiteral("meters"));
        QFile file(plan);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QJsonArray meters = QJsonDocument::fromJson(file.readAll()).object()[QStringLiteral("meters")].toArray();
        ASSERT_EQ(meters.size(), 3);
        EXPECT_EQ(meters[2][QStringLiteral("address")].toString(), QStringLiteral("000000005603"));
        // The template stores the rate it found as each meter's BAUD setting.
        EXPECT_EQ(meters[2][QStringLiteral("settings")][QStringLiteral("BAUD")].toString(), QStringLiteral("2400"));
    }
    // The scan only read.
    for (std::size_t i = 0; i < bus.bus.size(); ++i)
        for (const auto& frame : bus.bus.meter(i).requests()) EXPECT_EQ(frame[8], 0x01);
}

}  // namespace
