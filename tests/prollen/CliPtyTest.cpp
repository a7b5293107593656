/*
 * Starts the prollen-cli executable as a separate process against MeterSim, which is served on a
 * pseudo-terminal and runs on the real clock, and reads the JSON the CLI prints. Every run gets
 * the same settings file in a temporary directory and the slave device path the server gave at
 * start, so settings saved by one run are read by the next. The test opens a screen by its menu
 * caption, then runs commands and checks messages, traffic and the meter's state.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "common/platform/Clock.h"
#include "sim/MeterSim.h"
#include "sim/PtyMeterServer.h"
#include "sim/prollen_meter.h"

namespace {

// prollen-cli against the simulated meter on a pseudo-terminal, in real time.
class CliPtyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(sim::SetUpProllenMeter(meter, QStringLiteral("000000001234")));
        QString error;
        // start fills slave with the pseudo-terminal path, or error with the reason it failed.
        ASSERT_TRUE(server.start(&slave, &error)) << error.toStdString();
    }

    // The shared settings file and port come first, then the caller's caption and options.
    QJsonObject run(QStringList args) {
        args = QStringList{QStringLiteral("--settings"), dir.filePath(QStringLiteral("p.ini")),
                           QStringLiteral("--port"), slave} +
               args;
        QProcess cli;
        cli.start(QStringLiteral(PROLLEN_CLI), args);
        // Each run may take up to 30 s; a non-zero exit prints the CLI's stderr.
        EXPECT_TRUE(cli.waitForFinished(30000));
        EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
        // Output that is not a JSON object yields an empty object, which fails the checks that
        // follow.
        return QJsonDocument::fromJson(cli.readAllStandardOutput()).object();
    }

    static QStringList messages(const QJsonObject& doc) {
        QStringList texts;
        for (const QJsonValue m : doc[QStringLiteral("messages")].toArray())
            texts << m[QStringLiteral("text")].toString();
        return texts;
    }

    QTemporaryDir dir;
    platform::SystemClock clock;
    // Members are built in declaration order, so the clock exists before the meter and the server
    // that take it.
    sim::MeterSim meter{clock};
    sim::PtyMeterServer server{meter, clock};
    QString slave;
};

TEST_F(CliPtyTest, SlaveSetupThenBasicCommandsByMenuCaption) {
    QJsonObject out =
        run({QStringLiteral("从站设置"), QStringLiteral("--set"), QStringLiteral("设备地址=1234"),
             QStringLiteral("--press"), QStringLiteral("确定")});
    EXPECT_EQ(out[QStringLiteral("controls")].toObject()[QStringLiteral("设备地址")].toString(),
              QStringLiteral("1234"));
    // Passwords never appear in clear.
    EXPECT_EQ(out[QStringLiteral("controls")].toObject()[QStringLiteral("编程密码")].toString(),
              QStringLiteral("******"));

    // A fresh process sees the address 1234 saved by the previous run through the shared settings
    // file.
    out = run({QStringLiteral("写设备地址")});
    EXPECT_EQ(messages(out), QStringList{QStringLiteral("写设备地址成功")});
    const QJsonArray traffic = out[QStringLiteral("traffic")].toArray();
    // Exactly two entries: the frame sent, then the meter's reply.
    ASSERT_EQ(traffic.size(), 2);
    EXPECT_EQ(traffic[0].toObject()[QStringLiteral("bytes")].toString(),
              QStringLiteral("68 99 99 99 99 99 99 68 0A 06 67 45 33 33 33 33 EE 16 00 00 00 00"));
    EXPECT_EQ(traffic[1].toObject()[QStringLiteral("bytes")].toString(),
              QStringLiteral("68 34 12 00 00 00 00 68 8A 00 A0 16"));

    out = run({QStringLiteral("--yes"), QStringLiteral("更改通讯速率"), QStringLiteral("--choose"),
               QStringLiteral("4800"), QStringLiteral("--press"), QStringLiteral("OK")});
    EXPECT_EQ(messages(out), QStringList{QStringLiteral("波特率更改成功")});
    EXPECT_EQ(meter.baudRate(), 4800);
}

}  // namespace
