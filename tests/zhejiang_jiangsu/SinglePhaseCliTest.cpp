// The four Zhejiang and Jiangsu windows through quarvel-cli with its built-in
// simulated meter, in real time.
#include <QJsonArray>

#include "tests/support/QuarvelDemoCli.h"

namespace {

// The fixture runs quarvel-cli and returns its JSON document; sentLines and controls read that
// document.
class SinglePhaseCli : public testing_support::QuarvelDemoCli {};

TEST_F(SinglePhaseCli, ZhejiangReadsTheNumberThenItsEventRecords) {
    const QJsonObject doc = run(
        {QStringLiteral("浙江协议(单相表)"), QStringLiteral("--tick"), QStringLiteral("电表/表号"),
         QStringLiteral("--tick"), QStringLiteral("当月有功电量/总电量"), QStringLiteral("--press"),
         QStringLiteral("通　信"), QStringLiteral("--open"), QStringLiteral("事件记录"),
         QStringLiteral("--choose"), QStringLiteral("记录类型/掉电事件记录（10条）"),
         QStringLiteral("--press"), QStringLiteral("抄  读"), QStringLiteral("--close")});
    const QStringList sent = sentLines(doc);
    // Twelve frames in all; the first reads the meter number at the broadcast address, which the
    // Zhejiang meter answers.
    ASSERT_EQ(sent.size(), 12);
    EXPECT_EQ(sent[0], "FE FE FE FE 68 99 99 99 99 99 99 68 01 02 65 F3 C1 16");
    EXPECT_EQ(sent[1], "FE FE FE FE 68 01 00 00 00 00 00 68 01 02 43 C3 DA 16");
    EXPECT_EQ(sent[2], "FE FE FE FE 68 01 00 00 00 00 00 68 01 02 E3 13 CA 16");
    EXPECT_EQ(controls(doc)[QStringLiteral("电表/表号值")].toString(), "000000000001");
    EXPECT_EQ(controls(doc)[QStringLiteral("当月有功电量/总电量值")].toString(), "00341200");
    // A child window's controls are reported under children, keyed by the child's name.
    const QJsonObject events =
        doc[QStringLiteral("children")].toObject()[QStringLiteral("事件记录")].toObject();
    EXPECT_EQ(controls(events)[QStringLiteral("事件记录/10:")].toString(),
              "掉电时的时钟为：00575290");
}

// --setting comes before the first screen name, and -- starts the next screen, so two screens run
// in one invocation.
TEST_F(SinglePhaseCli, JiangsuReadsTheRunStatusAndTheDisplayWindowBroadcastsOnce) {
    const QJsonObject doc = run(
        {QStringLiteral("--setting"), QStringLiteral("FAILURECOUNT=3"),
         QStringLiteral("江苏协议(单相表)"), QStringLiteral("--set"),
         QStringLiteral("电表/表地址=000000000001"), QStringLiteral("--tick"),
         QStringLiteral("数据项/运行状态字"), QStringLiteral("--press"), QStringLiteral("通　信"),
         QStringLiteral("--"), QStringLiteral("江苏显示扩展"), QStringLiteral("--choose"),
         QStringLiteral("显示项目/清零次数"), QStringLiteral("--press"), QStringLiteral("通  信")});
    // Several screens: one document per screen, each with its own traffic.
    const QJsonArray screens = doc[QStringLiteral("screens")].toArray();
    // With two screens, the document holds a screens array with one entry per screen, in
    // command-line order.
    ASSERT_EQ(screens.size(), 2);
    const QJsonObject jiangsu = screens[0].toObject();
    EXPECT_EQ(sentLines(jiangsu),
              QStringList{"FE FE FE FE 68 01 00 00 00 00 00 68 01 02 53 F3 1A 16"});
    EXPECT_EQ(sentLines(screens[1].toObject()),
              QStringList{"FE FE FE FE 68 99 99 99 99 99 99 68 0F 01 47 BD 16"});
    EXPECT_EQ(controls(jiangsu)[QStringLiteral("数据项/运行状态字值")].toString(), "60");
    EXPECT_EQ(controls(jiangsu)[QStringLiteral("运行状态/时段")]
                  .toObject()[QStringLiteral("text")]
                  .toString(),
              "峰时段");
    // Masked fields are reported as asterisks, one for each of the six characters.
    EXPECT_EQ(controls(jiangsu)[QStringLiteral("清零密码/清零密码")].toString(), "******");
}

}  // namespace
