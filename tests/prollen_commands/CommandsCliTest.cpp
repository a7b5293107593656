/*
 * Runs the command-line program in demo mode through the ProllenDemoCli helper and checks the JSON
 * it prints. Each run names a screen. --set fills a field by caption, --tick and --choose set tick
 * boxes and choices, and --press pushes a button. field() reads a field back from the output. One
 * test covers the single-phase meter screen, the other the free command screen's sum button and
 * its send.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "tests/support/ProllenDemoCli.h"

namespace {

// prollen-cli --demo: the single-phase screen and the free command once each.
class CommandsCliTest : public testing_support::ProllenDemoCli {};

TEST_F(CommandsCliTest, SinglePhaseMeterReadsAndWrites) {
    // The ticked reads fill the value fields beside them, and flag item 1 is written with 拉闸
    // chosen.
    const QJsonObject out = run(
        {QStringLiteral("单相表"), QStringLiteral("--set"), QStringLiteral("地址域=000000001234"),
         QStringLiteral("--tick"), QStringLiteral("读当前止码"), QStringLiteral("--tick"),
         QStringLiteral("读表计运行状态字"), QStringLiteral("--tick"), QStringLiteral("控制标识"),
         QStringLiteral("--choose"), QStringLiteral("拉闸"), QStringLiteral("--set"),
         QStringLiteral("数据项=1"), QStringLiteral("--press"), QStringLiteral("确定")});
    EXPECT_EQ(field(out, QStringLiteral("读当前止码值")), QStringLiteral(" 1234.56"));
    EXPECT_EQ(field(out, QStringLiteral("读表计运行状态字值")), QStringLiteral("5"));
    EXPECT_EQ(field(out, QStringLiteral("数据项")), QStringLiteral("1"));
    // The success message is searched for in the whole JSON text.
    EXPECT_TRUE(QJsonDocument(out).toJson().contains("写拉闸标识项成功"));
}

TEST_F(CommandsCliTest, FreeCommandAppendsTheSumAndSends) {
    // These twelve bytes sum to 0x6F mod 256, which 求累加和 appends followed by a space.
    const QString frame = QStringLiteral("68 99 99 99 99 99 99 68 01 02 43 C3");
    QJsonObject out = run({QStringLiteral("任意命令"), QStringLiteral("--set"),
                           QStringLiteral("通信命令=") + frame, QStringLiteral("--press"),
                           QStringLiteral("求累加和")});
    EXPECT_EQ(field(out, QStringLiteral("通信命令")), frame + QStringLiteral(" 6F "));

    // The second run sends the completed frame closed by 16. The traffic list holds the sent line,
    // then the demo meter's reply.
    out = run({QStringLiteral("任意命令"), QStringLiteral("--set"),
               QStringLiteral("通信命令=") + frame + QStringLiteral(" 6F 16"),
               QStringLiteral("--press"), QStringLiteral("发送命令")});
    // The demo meter's reply comes back as a received traffic line.
    const QJsonArray traffic = out[QStringLiteral("traffic")].toArray();
    ASSERT_EQ(traffic.size(), 2);
    EXPECT_EQ(traffic[0].toObject()[QStringLiteral("bytes")].toString(),
              frame + QStringLiteral(" 6F 16"));
    EXPECT_TRUE(traffic[1].toObject()[QStringLiteral("bytes")].toString().startsWith(
        QStringLiteral("68 99 99 99 99 99 99 68 81 06 43 C3")));
}

}  // namespace
