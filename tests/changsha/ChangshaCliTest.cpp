// The Changsha screen and its two windows through quarvel-cli with its built-in
// simulated meter, in real time.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include "tests/support/QuarvelDemoCli.h"

namespace {

// Captions are Chinese, so literals are read explicitly as UTF-8.
QString U(const char* text) {
    return QString::fromUtf8(text);
}

// `run` puts the fixed arguments in front of each test's steps. The static helpers pick traffic,
// texts and control values out of the JSON the run returns.
class ChangshaCli : public testing_support::QuarvelDemoCli {
protected:
    // Runs quarvel-cli --demo --yes on the Changsha screen.
    QJsonObject run(const QStringList& steps) {
        return QuarvelDemoCli::run(QStringList{QStringLiteral("--yes"), U("长沙澄岭表规约")} + steps);
    }
    // Keeps, in order, the byte text of each traffic entry whose dir matches, such as "sent".
    static QStringList lines(const QJsonObject& doc, const char* direction) {
        QStringList out;
        for (const QJsonValue line : doc[QStringLiteral("traffic")].toArray())
            if (line[QStringLiteral("dir")].toString() == QLatin1String(direction))
                out << line[QStringLiteral("bytes")].toString();
        return out;
    }
    // Collects the text of each entry under key, such as "status" or "messages".
    static QStringList texts(const QJsonObject& doc, const char* key) {
        QStringList out;
        for (const QJsonValue line : doc[QLatin1String(key)].toArray())
            out << line[QStringLiteral("text")].toString();
        return out;
    }
    // Without a child name this returns the main screen's controls; with one, that child window's
    // entry under "children". Qt gives an empty object for a missing key, so a wrong name shows up
    // as empty values rather than a crash.
    static QJsonObject controls(const QJsonObject& doc, const char* child = nullptr) {
        if (!child) return doc[QStringLiteral("controls")].toObject();
        return doc[QStringLiteral("children")][U(child)][QStringLiteral("controls")].toObject();
    }
};

TEST_F(ChangshaCli, ReadsTheAddressThenTheMeterNumberFromIt) {
    // One press sends two frames: the address read, then the meter-number read sent to the address
    // that came back.
    const QJsonObject doc = run({QStringLiteral("--tick"), U("设备地址"), QStringLiteral("--tick"),
                                 U("表号"), QStringLiteral("--press"), U("通　信")});
    EXPECT_EQ(
        lines(doc, "sent"),
        (QStringList{QStringLiteral("FE FE FE FE 68 99 99 99 99 99 99 68 0D 00 73 16"),
                     QStringLiteral("FE FE FE FE 68 34 12 00 00 00 00 68 01 02 65 F3 71 16")}));
    // Both fields show 1234 padded on the left to twelve digits.
    EXPECT_EQ(controls(doc)[U("设备地址值")].toString(), "000000001234");
    EXPECT_EQ(controls(doc)[U("表号值")].toString(), "000000001234");
    // Index 1 is the second status line, the one after the address read.
    EXPECT_EQ(texts(doc, "status").at(1), U("抄读表地址成功！"));
}

// The rate change in the child window stores BAUD and re-opens the port; the read
// after it reaches the meter at its new rate.
TEST_F(ChangshaCli, RateChangeWindowReopensThePortAtTheNewRate) {
    // The baud change is written with the reopen box ticked. Then the mode turns to read, the baud
    // box is unticked and only the rate count is read.
    const QJsonObject doc = run({QStringLiteral("--set"),    U("设备地址值=1234"),
                                 QStringLiteral("--open"),   U("时区时段费率"),
                                 QStringLiteral("--tick"),   U("更改485波特率"),
                                 QStringLiteral("--choose"), QStringLiteral("9600"),
                                 QStringLiteral("--tick"),   U("更改成功后自动重新初始化串口"),
                                 QStringLiteral("--choose"), U("写"),
                                 QStringLiteral("--press"),  U("通信"),
                                 QStringLiteral("--choose"), U("读"),
                                 QStringLiteral("--untick"), U("更改485波特率"),
                                 QStringLiteral("--tick"),   U("费率数"),
                                 QStringLiteral("--press"),  U("通信")});
    // The second request only gets an answer if the port was reopened at the rate the meter now
    // hears.
    EXPECT_EQ(
        lines(doc, "sent"),
        (QStringList{QStringLiteral("FE FE FE FE 68 34 12 00 00 00 00 68 0C 01 73 96 16"),
                     QStringLiteral("FE FE FE FE 68 34 12 00 00 00 00 68 01 02 46 F6 55 16")}));
    EXPECT_EQ(texts(doc, "messages"), QStringList{U("用新波特率初始化串口成功")});
    EXPECT_EQ(controls(doc, "时区时段费率")[U("费率数值")].toString(), "04");
    // The settings file the run left in the test's directory must hold the new rate under
    // kvl485/BAUD.
    QSettings file(dir.filePath(QStringLiteral("Quarvel.ini")), QSettings::IniFormat);
    EXPECT_EQ(file.value(QStringLiteral("kvl485/BAUD")).toInt(), 9600);
}

TEST_F(ChangshaCli, EventWindowReadsARecordOfTheChosenKind) {
    const QJsonObject doc =
        run({QStringLiteral("--set"), U("设备地址值=1234"), QStringLiteral("--open"), U("事件扩展"),
             QStringLiteral("--choose"), U("开盖月日时分"), QStringLiteral("--tick"), U("前一次"),
             QStringLiteral("--press"), U("通    信"), QStringLiteral("--close")});
    // The chosen kind and the ticked record give exactly one request.
    EXPECT_EQ(lines(doc, "sent"),
              QStringList{QStringLiteral("FE FE FE FE 68 34 12 00 00 00 00 68 01 02 33 16 62 16")});
    EXPECT_EQ(controls(doc, "事件扩展")[U("前一次值")].toString(), "12190842   00021547");
}

}  // namespace
