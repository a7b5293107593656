// Both tool screens through quarvel-cli: with its built-in simulated devices
// (--demo), and on a pseudo-terminal served by metersim --device, in real time.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

namespace {

// Each test gets its own temporary directory, which holds the settings file and the simulator's
// link. TearDown ends any simulator still running.
class ToolsCli : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override {
        if (sim.state() != QProcess::NotRunning) {
            sim.terminate();
            if (!sim.waitForFinished(3000)) sim.kill();
        }
    }

    QString settingsFile() const { return dir.filePath(QStringLiteral("Quarvel.ini")); }

    // Runs quarvel-cli with short waits and returns its JSON document.
    QJsonObject run(const QStringList& args) {
        // Every run uses the temporary settings file, with two command-line settings placed ahead
        // of the test's own arguments. The JSON on standard output is the result, and a non-zero
        // exit code is reported together with standard error.
        QStringList all{QStringLiteral("--settings"), settingsFile()};
        for (const char* setting : {"MLYS=0", "ZJYS=1"})
            all << QStringLiteral("--setting") << QString::fromLatin1(setting);
        all << args;
        QProcess cli;
        cli.start(QStringLiteral(QUARVEL_CLI_PATH), all);
        EXPECT_TRUE(cli.waitForFinished(60000));
        EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
        return QJsonDocument::fromJson(cli.readAllStandardOutput()).object();
    }
    // Serves a simulated device on a pseudo-terminal; returns the path to open.
    QString serve(const char* device) {
        const QString link = dir.filePath(QStringLiteral("line"));
        sim.start(QStringLiteral(METERSIM_PATH),
                  {QStringLiteral("--device"), QString::fromLatin1(device),
                   QStringLiteral("--link"), link});
        EXPECT_TRUE(sim.waitForStarted(5000));
        // The link is polled every 20 ms, up to 100 times (about 2 s), because the simulator
        // creates it some time after it starts.
        for (int i = 0; i < 100 && !QFile::exists(link); ++i) QThread::msleep(20);
        EXPECT_TRUE(QFile::exists(link));
        return link;
    }
    // A control is looked up in the "controls" object by a "group/caption" path such as
    // 有功功率/有功总功率值.
    static QString control(const QJsonObject& doc, const char* path) {
        return doc[QStringLiteral("controls")].toObject()[QString::fromUtf8(path)].toString();
    }
    static QStringList texts(const QJsonObject& doc, const char* list) {
        QStringList out;
        for (const QJsonValue v : doc[QString::fromLatin1(list)].toArray())
            out << v[QStringLiteral("text")].toString();
        return out;
    }
    // Each traffic entry becomes its direction and bytes joined by a space, for example "sent 01
    // 03 04 33 00 02 35 34".
    static QStringList traffic(const QJsonObject& doc) {
        QStringList out;
        for (const QJsonValue v : doc[QStringLiteral("traffic")].toArray())
            out << v[QStringLiteral("dir")].toString() + QLatin1Char(' ') +
                       v[QStringLiteral("bytes")].toString();
        return out;
    }
    // The keys the run left in the settings file.
    QStringList storedKeys() {
        QSettings file(settingsFile(), QSettings::IniFormat);
        return file.allKeys();
    }

    QTemporaryDir dir;
    QProcess sim;
};

// The demo slave answers the one-item request, and status index 1 carries the CRC verdict.
TEST_F(ToolsCli, ModbusReaderReadsTheDemoSlave) {
    const QJsonObject doc =
        run({QStringLiteral("--demo"), QStringLiteral("埃塞俄比亚表"), QStringLiteral("--tick"),
             QStringLiteral("有功总功率"), QStringLiteral("--press"), QStringLiteral("抄  读")});
    EXPECT_EQ(traffic(doc).value(0), QStringLiteral("sent 01 03 04 33 00 02 35 34"));
    EXPECT_EQ(control(doc, "有功功率/有功总功率值"), QStringLiteral("3.875000"));
    EXPECT_EQ(texts(doc, "status").value(1), QStringLiteral("校验和正确!"));
}

// In demo mode the GPS screen sets only the program's own clock and leaves the settings file
// without keys. The first status says that no GPS port was chosen and port 1 was read.
TEST_F(ToolsCli, GpsSetsTheProgramsOwnClockInDemoModeAndStoresNothing) {
    const QJsonObject doc = run({QStringLiteral("--demo"), QStringLiteral("GPS对时"),
                                 QStringLiteral("--press"), QStringLiteral("对   时")});
    EXPECT_EQ(texts(doc, "messages"),
              (QStringList{QStringLiteral("对时成功"), QStringLiteral("已与卫星对准!"),
                           QStringLiteral("已恢复原来串口设置！")}));
    EXPECT_EQ(texts(doc, "status").value(0),
              QStringLiteral("未选择GPS串口，读取串口1（/dev/ttyS0）"));
    EXPECT_TRUE(storedKeys().isEmpty()) << storedKeys().join(' ').toStdString();
}

TEST_F(ToolsCli, ModbusReaderOnAPseudoTerminalTellsAnExceptionReplyApart) {
    const QString line = serve("modbus");
    // common holds the arguments both runs share: the pseudo-terminal, a receive delay of 50, the
    // screen and the ticked item.
    const QStringList common{QStringLiteral("--port"),       line,
                             QStringLiteral("--setting"),    QStringLiteral("RECEIVEDELAY=50"),
                             QStringLiteral("埃塞俄比亚表"), QStringLiteral("--tick"),
                             QStringLiteral("最大需量")};
    QJsonObject doc =
        run(common + QStringList{QStringLiteral("--press"), QStringLiteral("抄  读")});
    EXPECT_EQ(control(doc, "电量及需量/最大需量值"), QStringLiteral("4.125000"));
    // Each run is a new process, so the value read by the first run does not carry over. With
    // address F3 the simulator returns exception 04 and the value stays empty.
    doc = run(common + QStringList{QStringLiteral("--set"), QStringLiteral("表地址=F3"),
                                   QStringLiteral("--press"), QStringLiteral("抄  读")});
    EXPECT_EQ(texts(doc, "status").last(), QStringLiteral("Modbus异常应答：从站设备故障(04)"));
    EXPECT_EQ(control(doc, "电量及需量/最大需量值"), QString());
}

// The first run gets a usable record. The test then writes one byte through the link file itself
// and pauses 1.2 s before the second run, which refuses the record, gives the reason and still
// restores the port settings.
TEST_F(ToolsCli, GpsOnAPseudoTerminalSetsTheClockOnlyFromALockedRecord) {
    const QString line = serve("gps");
    const QStringList press{QStringLiteral("--port"), line, QStringLiteral("GPS对时"),
                            QStringLiteral("--press"), QStringLiteral("对   时")};
    QJsonObject doc = run(press);
    EXPECT_EQ(texts(doc, "messages").value(0), QStringLiteral("对时成功"));

    // The receiver loses the satellites: the record is refused, with the reason.
    {
        QFile port(line);
        ASSERT_TRUE(port.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
        ASSERT_EQ(port.write("U", 1), 1);
    }
    QThread::msleep(1200);
    doc = run(press);
    EXPECT_EQ(texts(doc, "messages").value(0),
              QStringLiteral("GPS接收机没有与卫星对准（第17字节不是“$”），时间不可靠，未对时"));
    EXPECT_EQ(texts(doc, "messages").value(1), QStringLiteral("已恢复原来串口设置！"));
    // Neither run leaves a key in the settings file.
    EXPECT_TRUE(storedKeys().isEmpty()) << storedKeys().join(' ').toStdString();
}

TEST_F(ToolsCli, SettingTheMachinesClockIsAnOptionOfItsOwn) {
    // Only accepted here: a run that sets the clock would set this machine's.
    QProcess cli;
    cli.start(
        QStringLiteral(QUARVEL_CLI_PATH),
        {QStringLiteral("--demo"), QStringLiteral("--set-system-clock"), QStringLiteral("--list")});
    ASSERT_TRUE(cli.waitForFinished(30000));
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    EXPECT_TRUE(QString::fromUtf8(cli.readAllStandardOutput()).contains(QStringLiteral("GPS对时")));
}

}  // namespace
