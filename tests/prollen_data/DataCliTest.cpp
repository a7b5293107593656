/*
 * Runs prollen-cli in its demo mode once per data screen. Each case names the screen first, then
 * gives the --choose, --tick and --press steps to take on it. The test then compares one field of
 * the JSON object that run returns, addressed by a slash-separated path, with the text expected
 * from the simulated meter.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "tests/support/ProllenDemoCli.h"

namespace {

// prollen-cli --demo: each data screen once against its simulated meter.
class DataCliTest : public testing_support::ProllenDemoCli {};

TEST_F(DataCliTest, EachDataScreenReadsFromTheDemoMeter) {
    // Each case holds the command-line arguments, the field path to look up in the output and the
    // exact text that field must hold.
    struct Case {
        QStringList args;
        QString field;
        QString text;
    };
    // Texts are compared exactly, so leading spaces, such as the one in " 3790.40", are part of
    // the expected value.
    const Case cases[] = {
        {{QStringLiteral("读电量"), QStringLiteral("--choose"), QStringLiteral("上月"),
          QStringLiteral("--press"), QStringLiteral("读取")},
         QStringLiteral("费率/总电量"), QStringLiteral(" 3790.40")},
        {{QStringLiteral("读最大需量"), QStringLiteral("--tick"), QStringLiteral("fl2"),
          QStringLiteral("--press"), QStringLiteral("读取")},
         QStringLiteral("费率/费率2"), QStringLiteral("3.5000")},
        {{QStringLiteral("读取发生时间"), QStringLiteral("--press"), QStringLiteral("读取")},
         QStringLiteral("费率/总需量"), QStringLiteral("03150930")},
        {{QStringLiteral("读写变量表"), QStringLiteral("--press"), QStringLiteral("全部选定"),
          QStringLiteral("--press"), QStringLiteral("读取")},
         QStringLiteral("变量表/电压A相"), QStringLiteral("220")},
        {{QStringLiteral("读自定义数据"), QStringLiteral("--choose"),
          QStringLiteral("校时月日时分及校前月日时分"), QStringLiteral("--tick"),
          QStringLiteral("前三次"), QStringLiteral("--press"), QStringLiteral("读取")},
         QStringLiteral("事件记录/前三次数据"), QStringLiteral("00016031")},
        {{QStringLiteral("读负荷记录数据"), QStringLiteral("--choose"), QStringLiteral("读当前数据块"),
          QStringLiteral("--press"), QStringLiteral("读取")},
         QStringLiteral("选项/给定月日时分"), QStringLiteral("03181300")},
        {{QStringLiteral("负荷数据（西宁表一）"), QStringLiteral("--tick"), QStringLiteral("中线性电流"),
          QStringLiteral("--press"), QStringLiteral("读取")},
         QStringLiteral("单项数据/中线性电流值"), QStringLiteral("56.80")},
        {{QStringLiteral("负荷数据（西宁表二）"), QStringLiteral("--press"), QStringLiteral("读取")},
         QStringLiteral("0点至11点/0点/A相"), QStringLiteral("5860")},
    };
    for (const auto& c : cases) {
        const QJsonObject out = run(c.args);
        // The first argument, the screen name, is attached to a failure so the failing case can be
        // told apart.
        EXPECT_EQ(field(out, c.field), c.text) << c.args.first().toStdString();
    }
}

}  // namespace
