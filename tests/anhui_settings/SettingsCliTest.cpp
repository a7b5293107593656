// The four windows through quarvel-cli with its built-in simulated meter, in real time.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "tests/support/QuarvelDemoCli.h"

namespace {

// Each test starts the command-line tool with its own simulated meter and inspects the JSON
// document it prints.
class SettingsCli : public testing_support::QuarvelDemoCli {
protected:
    // Runs quarvel-cli --demo --yes with the demo meter's clock `clockOffset` seconds
    // off, and returns the JSON document of the last screen.
    QJsonObject run(const QStringList& args, int clockOffset = 0) {
        // Starts from the system environment so the child process keeps everything else; only the
        // clock offset is added, 0 by default.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("METERSIM_CLOCK_OFFSET"), QString::number(clockOffset));
        const QJsonObject doc = QuarvelDemoCli::run(QStringList{QStringLiteral("--yes")} + args, env);
        // Several screens: the last one's document.
        const QJsonArray screens = doc[QStringLiteral("screens")].toArray();
        // A run that opens several screens nests their documents under screens, and only the last
        // one is returned; a run of one screen returns the document itself.
        return screens.isEmpty() ? doc : screens.last().toObject();
    }
    // Control paths join captions with '/'. A missing path yields an undefined QJsonValue, which
    // reads as an empty string or false.
    static QJsonValue control(const QJsonObject& doc, const char* path) {
        return doc[QStringLiteral("controls")].toObject()[QString::fromUtf8(path)];
    }
    static QString lastStatus(const QJsonObject& doc) {
        // Gives an empty string when there was no status at all.
        const QJsonArray status = doc[QStringLiteral("status")].toArray();
        return status.isEmpty() ? QString() : status.last()[QStringLiteral("text")].toString();
    }
};

// The address kept by 特殊功能 is handed over; the day table written reads back.
TEST_F(SettingsCli, TariffDayTableRoundTrip) {
    // The arguments after -- open a second screen in the same run, which takes over the address
    // set on 特殊功能; the third day table is chosen and its block ticked.
    QStringList args = {QStringLiteral("特殊功能"),
                        QStringLiteral("--set"),
                        QStringLiteral("设备地址=000000000001"),
                        QStringLiteral("--"),
                        QStringLiteral("时段费率"),
                        QStringLiteral("--choose"),
                        QStringLiteral("日时段表号/第3日时段表"),
                        QStringLiteral("--tick"),
                        QStringLiteral("日时段表时段起始数据块")};
    // The trailing 0 entries are written as 000000, as the check on 时段4 shows.
    const char* const periods[] = {"063001", "080002", "100003", "0", "0", "0", "0", "0", "0", "0"};
    for (int p = 0; p < 10; ++p)
        args << QStringLiteral("--set")
             << QStringLiteral("时段%1=%2").arg(p + 1).arg(QString::fromLatin1(periods[p]));
    // 时段1 is cleared between the write and the read, so its value afterwards can only come from
    // the meter's reply.
    args << QStringLiteral("--press") << QStringLiteral("写数据") << QStringLiteral("--set")
         << QStringLiteral("时段1=") << QStringLiteral("--press") << QStringLiteral("读数据");
    const QJsonObject doc = run(args);
    const QStringList sent = sentLines(doc);
    // One write and one read request.
    ASSERT_EQ(sent.size(), 2);
    // Only the start of the write is compared, because the period data follows it.
    EXPECT_TRUE(
        sent[0].startsWith(QStringLiteral("FE FE FE FE 68 01 00 00 00 00 00 68 04 24 A2 F6")))
        << sent[0].toStdString();
    EXPECT_EQ(sent[1], QStringLiteral("FE FE FE FE 68 01 00 00 00 00 00 68 01 02 A2 F6 6C 16"));
    EXPECT_EQ(control(doc, "日时段表(hhmmNN:时分费率号)/时段1").toString(),
              QStringLiteral("063001"));
    EXPECT_EQ(control(doc, "日时段表(hhmmNN:时分费率号)/时段4").toString(),
              QStringLiteral("000000"));
}

TEST_F(SettingsCli, DisplayItemsOfTheKeySteppedList) {
    const QJsonObject doc =
        run({QStringLiteral("手动、自动选择显示数据域"), QStringLiteral("--choose"),
             QStringLiteral("按键显示"), QStringLiteral("--press"), QStringLiteral("全选"),
             QStringLiteral("--press"), QStringLiteral("抄  读")});
    // This run sets no address, so the single request goes to the AA address.
    EXPECT_EQ(sentLines(doc),
              QStringList{QStringLiteral("FE FE FE FE 68 AA AA AA AA AA AA 68 01 02 34 07 0A 16")});
    // After the read, the boxes mirror the meter's list: listed items are ticked and the others
    // are cleared.
    EXPECT_TRUE(control(doc, "断相断流/断相次数/A相").toBool());
    EXPECT_TRUE(control(doc, "单项数据/时间").toBool());
    EXPECT_FALSE(control(doc, "单项数据/资产条形码").toBool());
    EXPECT_FALSE(control(doc, "第二十一到三十节假日采用的日时段表号/三十").toBool());
}

TEST_F(SettingsCli, NameplateModelRoundTrip) {
    // Sets model and accuracy, writes them, then changes both on screen before reading, so the
    // read has to bring back the written values.
    const QJsonObject doc = run(
        {QStringLiteral("产品条形码"), QStringLiteral("--set"), QStringLiteral("电表型号=ab12"),
         QStringLiteral("--choose"), QStringLiteral("有功精度等级/0.5S"), QStringLiteral("--press"),
         QStringLiteral("设  置"), QStringLiteral("--set"), QStringLiteral("电表型号="),
         QStringLiteral("--choose"), QStringLiteral("有功精度等级/2.0"), QStringLiteral("--press"),
         QStringLiteral("抄  读")});
    // ab12 comes back padded with zeros to ten characters and in upper case.
    EXPECT_EQ(control(doc, "电表型号").toString(), QStringLiteral("000000AB12"));
    EXPECT_EQ(control(doc, "有功精度等级").toString(), QStringLiteral("0.5S"));
    EXPECT_EQ(control(doc, "厂家名称").toString(), QStringLiteral("KZMORVEL"));
    // The read shows the wiring text in its box, recorded as any message box.
    const QJsonArray messages = doc[QStringLiteral("messages")].toArray();
    // Exactly one message box is recorded for the whole run.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].toObject()[QStringLiteral("text")].toString(), QStringLiteral("3P4W"));
    EXPECT_EQ(messages[0].toObject()[QStringLiteral("caption")].toString(),
              QStringLiteral("产品条形码"));
}

TEST_F(SettingsCli, ClockComparisonFindsTheOffset) {
    const QJsonObject doc =
        run({QStringLiteral("比较时钟"), QStringLiteral("--set"), QStringLiteral("表地址=1"),
             QStringLiteral("--set"), QStringLiteral("抄读次数=2"), QStringLiteral("--press"),
             QStringLiteral("开  始")},
            5);
    // Two reads were asked for, so two requests were sent.
    EXPECT_EQ(sentLines(doc).size(), 2);
    // Whole seconds on both sides: 5, or 4 when a second turns between the two samples.
    const double average = control(doc, "差值平均").toString().toDouble();
    // The offset of 5 s can show as 4 when a second turns between the two samples, so a range is
    // accepted.
    EXPECT_GE(average, 4.0);
    EXPECT_LE(average, 5.0);
    EXPECT_EQ(lastStatus(doc), QStringLiteral("读数据正确返回------校验和正确"));
}

}  // namespace
