/*
 * Drives the command-line tool in demo mode through the fixture's run(), which passes arguments
 * that tick items, choose list entries and press 读取 on the transformer load screen. The test then
 * compares named fields of the JSON the tool returns.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "tests/support/ProllenDemoCli.h"

namespace {

// prollen-cli --demo: the transformer load screen against its simulated meter.
class TransformerCli : public testing_support::ProllenDemoCli {};

TEST_F(TransformerCli, ReadsDayRecordLoadKindAndDeviation) {
    const QJsonObject out =
        run({QStringLiteral("负荷数据（配变表）"), QStringLiteral("--tick"),
             QStringLiteral("日负荷数据"), QStringLiteral("--choose"), QStringLiteral("上2日"),
             QStringLiteral("--tick"), QStringLiteral("负荷数据"), QStringLiteral("--choose"),
             QStringLiteral("上1月电流负荷率"), QStringLiteral("--tick"),
             QStringLiteral("电压偏差B相"), QStringLiteral("--press"), QStringLiteral("读取")});
    // Among the single items only 电压偏差B相 is ticked, so the A deviation field stays empty, and the
    // signed B value keeps its space-padded form.
    const std::pair<const char*, const char*> expected[] = {
        {"最大值/电压/A相", "238"},
        {"最大值/电压/A相时间", "1002"},
        {"最大值/有功功率/总电流", "6.37"},
        {"负荷数据/供电可靠率", " 99.97"},
        {"单项数据/电压偏差B相值", "-  2.05"},
        {"单项数据/电压偏差A相值", ""},
    };
    for (const auto& [name, text] : expected)
        EXPECT_EQ(field(out, QString::fromUtf8(name)), QString::fromUtf8(text)) << name;
}

}  // namespace
