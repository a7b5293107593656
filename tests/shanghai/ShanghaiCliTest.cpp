// The Shanghai screens through quarvel-cli with its built-in simulated meter.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace {

class ShanghaiCli : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QJsonObject run(const QStringList& args) {
        QStringList all{QStringLiteral("--demo"), QStringLiteral("--settings"),
                        dir.filePath(QStringLiteral("Quarvel.ini"))};
        for (const char* setting : {"RECEIVEDELAY=100", "MLYS=0", "ZJYS=1"})
            all << QStringLiteral("--setting") << QString::fromLatin1(setting);
        all << args;
        QProcess cli;
        cli.start(QStringLiteral(QUARVEL_CLI_PATH), all);
        EXPECT_TRUE(cli.waitForFinished(60000));
        EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
        return QJsonDocument::fromJson(cli.readAllStandardOutput()).object();
    }
    static QStringList sentLines(const QJsonObject& doc) {
        QStringList lines;
        for (const QJsonValue line : doc[QStringLiteral("traffic")].toArray())
            if (line[QStringLiteral("dir")].toString() == QStringLiteral("sent"))
                lines << line[QStringLiteral("bytes")].toString();
        return lines;
    }
    static QJsonObject controls(const QJsonObject& window) {
        return window[QStringLiteral("controls")].toObject();
    }

    QTemporaryDir dir;
};

TEST_F(ShanghaiCli, FirstScreenReadsTheAddressThenTheEnergyOfThatMeter) {
    const QJsonObject doc =
        run({QStringLiteral("上海协议"), QStringLiteral("--press"), QStringLiteral("读表址"),
             QStringLiteral("--choose"), QStringLiteral("地址选择/指定地址"),
             QStringLiteral("--press"), QStringLiteral("读电量")});
    EXPECT_EQ(sentLines(doc),
              (QStringList{"FE FE 68 FF FF FF FF FF FF 68 94 00 5E 16 16",
                           "FE FE 68 78 56 34 41 12 FF 68 99 00 BD 16 16"}));
    EXPECT_EQ(controls(doc)[QStringLiteral("地址选择/表地址")].toString(), "12A345678");
    EXPECT_EQ(controls(doc)[QStringLiteral("电量/平时段电量")].toString(), "00123456");
    EXPECT_EQ(controls(doc)[QStringLiteral("密码/密码")].toString(), "******");
}

}  // namespace
