// Each Anhui reading window once through quarvel-cli with its built-in simulated
// meter, in real time, in one run.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace {

QString U(const char* text) {
    return QString::fromUtf8(text);
}

// One window's run: its steps and the press go to quarvel-cli, then its traffic and one control
// are checked.
struct WindowRun {
    const char* screen;
    std::vector<const char*> steps;  // before 抄  读
    const char* sent;                // the one request, as the traffic shows it
    const char* control;             // a field the reply fills ...
    const char* value;               // ... and its value
};

// Each expected frame is four FE bytes and then a read of one identifier at the wildcard address.
// Control paths are group/caption where the field belongs to a group.
const WindowRun kRuns[] = {
    {"有功信息",
     {"--tick", "总有功总指数"},
     "FE FE FE FE 68 AA AA AA AA AA AA 68 01 02 63 0A 3C 16",
     "总有功指数/总有功总指数值",
     "00550880"},
    {"无功信息",
     {"--choose", "上上月", "--tick", "第三象限无功指数/块抄"},
     "FE FE FE FE 68 AA AA AA AA AA AA 68 01 02 A2 CC 3D 16",
     "第三象限无功指数/谷值",
     "00392680"},
    {"最大需量信息",
     {"--choose", "上3月", "--tick", "正向有功需量/峰"},
     "FE FE FE FE 68 AA AA AA AA AA AA 68 01 02 02 07 D8 16",
     "正向有功需量/总值",
     "544790"},
    {"断相信息",
     {"--tick", "全断相次数"},
     "FE FE FE FE 68 AA AA AA AA AA AA 68 01 02 BE 0B 98 16",
     "全断相/全断相次数值",
     "4350"},
    {"断流信息",
     {"--tick", "C相断流次数"},
     "FE FE FE FE 68 AA AA AA AA AA AA 68 01 02 51 07 27 16",
     "断流次数/C相断流次数值",
     "3020"},
    {"电量清零记录",
     {"--choose", "第三次电量清零记录"},
     "FE FE FE FE 68 AA AA AA AA AA AA 68 01 02 72 07 48 16",
     "清零时间",
     "000000543350"},
    {"日时段费率表切换电量记录(R)",
     {},
     "FE FE FE FE 68 AA AA AA AA AA AA 68 01 02 42 07 18 16",
     "日时段费率表切换时间",
     "000000542870"},
    {"最大需量清零记录",
     {"--choose", "N=3", "--tick", "最近第 N 次需量清零时的数据块"},
     "FE FE FE FE 68 AA AA AA AA AA AA 68 01 02 D2 07 A8 16",
     "正向有功需量/总",
     "544310"},
    {"电压信息",
     {"--untick", "上月", "--untick", "上上月"},
     "FE FE FE FE 68 AA AA AA AA AA AA 68 01 02 72 0D 4E 16",
     "用电、欠压、过压时间/当前月用电时间",
     "558710"},
    {"电力瞬时量",
     {"--tick", "功率因数/总"},
     "FE FE FE FE 68 AA AA AA AA AA AA 68 01 02 83 E9 3B 16",
     "功率因数/总值",
     "0950"},
};

TEST(AnHuiReadingsCli, EveryWindowReadsItsItemAndShowsTheValue) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // --demo uses the built-in simulated meter, and the settings file lives in the temporary
    // directory, so the run writes nothing elsewhere.
    QStringList args{QStringLiteral("--demo"), QStringLiteral("--settings"),
                     dir.filePath(QStringLiteral("Quarvel.ini"))};
    for (const char* setting : {"RECEIVEDELAY=100", "MLYS=0", "ZJYS=1"})
        args << QStringLiteral("--setting") << QString::fromLatin1(setting);
    bool first = true;
    for (const WindowRun& run : kRuns) {
        // Screens are separated by --. Each starts with its name, then its steps, then the press
        // of 抄  读.
        if (!first) args << QStringLiteral("--");
        first = false;
        args << U(run.screen);
        for (const char* step : run.steps) args << U(step);
        args << QStringLiteral("--press") << QStringLiteral("抄  读");
    }
    QProcess cli;
    cli.start(QStringLiteral(QUARVEL_CLI_PATH), args);
    // All ten windows run in real time in one process, so the wait allows up to 120000 ms.
    ASSERT_TRUE(cli.waitForFinished(120000));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    // Standard output is one JSON object whose screens array is expected in the order of kRuns.
    const QJsonArray screens = QJsonDocument::fromJson(cli.readAllStandardOutput())
                                   .object()[QStringLiteral("screens")]
                                   .toArray();
    ASSERT_EQ(screens.size(), static_cast<qsizetype>(std::size(kRuns)));
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const WindowRun& run = kRuns[i];
        const QJsonObject doc = screens[i].toObject();
        // The menu entry 日时段费率表切换电量记录(R) keeps its "(R)"; the title does not.
        EXPECT_TRUE(U(run.screen).startsWith(doc[QStringLiteral("title")].toString()))
            << run.screen;
        QStringList sent;
        // Only traffic lines marked sent count, and there must be exactly one, equal to run.sent.
        for (const QJsonValue line : doc[QStringLiteral("traffic")].toArray())
            if (line[QStringLiteral("dir")].toString() == QStringLiteral("sent"))
                sent << line[QStringLiteral("bytes")].toString();
        EXPECT_EQ(sent, QStringList{U(run.sent)}) << run.screen;
        // controls maps each control path to its text after the read.
        EXPECT_EQ(doc[QStringLiteral("controls")].toObject()[U(run.control)].toString(),
                  U(run.value))
            << run.screen << " " << run.control;
    }
}

}  // namespace
