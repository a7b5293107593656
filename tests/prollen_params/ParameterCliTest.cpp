/*
 * Runs the command-line front end in demo mode through the ProllenDemoCli fixture. Its run() takes
 * a list of switches and returns a JSON object holding the final control texts, the frames sent
 * ("traffic"), the messages shown and the confirmations asked. The first test writes on the
 * parameter screen and one child window, then starts a second run to check that entries persist
 * across runs. The second test checks that a failed validation stops a write before any frame goes
 * out or any question is asked.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "tests/support/ProllenDemoCli.h"

namespace {

// prollen-cli --demo: 读写参量表 and its child windows against the demo meter.
class ParameterCliTest : public testing_support::ProllenDemoCli {};

TEST_F(ParameterCliTest, CalendarAndFirstChildWriteReadAndKeepTheirEntries) {
    // Child window controls are found by the window caption. Their keys join the group and the
    // item caption with a slash and end in 值 for the entry or 读出 for the read-out.
    const QString child = QStringLiteral("其他参数(一)");
    const QString mode = QStringLiteral("计量方式/计量方式1(写入)值");
    // The demo meter takes the programming password the settings hold.
    QJsonObject out = run({QStringLiteral("--setting"),
                           QStringLiteral("PASSWORD2=123456"),
                           QStringLiteral("读写参量表"),
                           QStringLiteral("--tick"),
                           QStringLiteral("费率数"),
                           QStringLiteral("--set"),
                           QStringLiteral("费率数=3"),
                           QStringLiteral("--press"),
                           QStringLiteral("写入"),
                           QStringLiteral("--open"),
                           child,
                           QStringLiteral("--tick"),
                           QStringLiteral("计量方式1(写入)"),
                           QStringLiteral("--set"),
                           QStringLiteral("计量方式1(写入)=1a2b"),
                           QStringLiteral("--press"),
                           QStringLiteral("写入"),
                           QStringLiteral("--press"),
                           QStringLiteral("读出"),
                           QStringLiteral("--close")});
    // controls(out) with no window name reads the main screen.
    EXPECT_EQ(controls(out)[QStringLiteral("数目/费率数值")].toString(), QStringLiteral("3"));
    const QJsonArray traffic = out[QStringLiteral("traffic")].toArray();
    ASSERT_FALSE(traffic.isEmpty());
    // 费率数 (C313) with class 01 and the password 12 34 56, each byte +0x33.
    EXPECT_TRUE(traffic[0].toObject()[QStringLiteral("bytes")].toString().contains(
        QStringLiteral("68 04 07 46 F6 34 45 67 89 36")));
    // The masked entry is never printed in clear; the read-out beside it is.
    EXPECT_EQ(controls(out, child)[mode].toString(), QStringLiteral("******"));
    EXPECT_EQ(controls(out, child)[QStringLiteral("计量方式/计量方式1(写入)读出")].toString(),
              QStringLiteral("00000000001A2B"));

    // The next opening shows the kept entries; --show-secrets prints the masked one.
    out = run({QStringLiteral("--show-secrets"), QStringLiteral("读写参量表"),
               QStringLiteral("--open"), child});
    // This run ticks and presses nothing, so the traffic list stays empty while the kept entries
    // still appear.
    EXPECT_EQ(controls(out)[QStringLiteral("数目/费率数值")].toString(), QStringLiteral("3"));
    // The kept text is the one typed, in lower case, not the upper-case read-out of the first run.
    EXPECT_EQ(controls(out, child)[mode].toString(), QStringLiteral("1a2b"));
    EXPECT_TRUE(out[QStringLiteral("traffic")].toArray().isEmpty());
}

TEST_F(ParameterCliTest, SelectAllOnAFreshProfileIsRefusedBeforeAnythingIsSent) {
    // --yes would accept a question, yet none is asked because the empty 合格上限 field is refused
    // first.
    const QJsonObject out =
        run({QStringLiteral("--yes"), QStringLiteral("读写参量表"), QStringLiteral("--open"),
             QStringLiteral("其他参数(二)"), QStringLiteral("--press"), QStringLiteral("全部选定"),
             QStringLiteral("--press"), QStringLiteral("写入")});
    const QJsonArray messages = out[QStringLiteral("messages")].toArray();
    // Only the first empty field of the selection is reported.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].toObject()[QStringLiteral("text")].toString(),
              QStringLiteral("“电压合格、考核范围/合格上限”不能为空。"));
    EXPECT_TRUE(out[QStringLiteral("traffic")].toArray().isEmpty());
    EXPECT_TRUE(out[QStringLiteral("confirmations")].toArray().isEmpty());
}

}  // namespace
