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
    EXPECT_EQ(sentLines(doc), (QStringList{"FE FE 68 FF FF FF FF FF FF 68 94 00 5E 16 16",
                                           "FE FE 68 78 56 34 41 12 FF 68 99 00 BD 16 16"}));
    EXPECT_EQ(controls(doc)[QStringLiteral("地址选择/表地址")].toString(), "12A345678");
    EXPECT_EQ(controls(doc)[QStringLiteral("电量/平时段电量")].toString(), "00123456");
    EXPECT_EQ(controls(doc)[QStringLiteral("密码/密码")].toString(), "******");
}

TEST_F(ShanghaiCli, SecondScreenReadsTheAddressAndTheClockThenWritesTheDisplayMode) {
    const QJsonObject doc = run(
        {QStringLiteral("上海协议2"), QStringLiteral("--tick"), QStringLiteral("地址选择/通信地址"),
         QStringLiteral("--tick"), QStringLiteral("时钟/时钟（时分秒）"), QStringLiteral("--press"),
         QStringLiteral("读数据"), QStringLiteral("--press"), QStringLiteral("全　清"),
         QStringLiteral("--tick"), QStringLiteral("其它/显示方式"), QStringLiteral("--tick"),
         QStringLiteral("其它/显示最大需量"), QStringLiteral("--press"), QStringLiteral("写数据"),
         QStringLiteral("--yes")});
    const QStringList sent = sentLines(doc);
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[0], "FE FE FE FE 68 FF FF FF FF FF FF 68 94 00 5E 16");
    EXPECT_EQ(sent[1], "FE FE FE FE 68 FF FF FF FF FF FF 68 93 00 5D 16");
    // Broadcast by default: the display write names the address before it goes.
    EXPECT_EQ(sent[2], "FE FE FE FE 68 FF FF FF FF FF FF 68 ED 04 4C A6 83 3B 6B 16");
    EXPECT_EQ(doc[QStringLiteral("confirmations")].toArray().size(), 1);
    EXPECT_EQ(controls(doc)[QStringLiteral("地址选择/通信地址值")].toString(), "12A345678");
    EXPECT_EQ(controls(doc)[QStringLiteral("密码/原密码")].toString(), "******");
}

}  // namespace
