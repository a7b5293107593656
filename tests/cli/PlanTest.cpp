// The plan's own pieces: column substitution, the CSV reader and the checks on a
// document, as pure functions.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli/core/Plan.h"

namespace {

// Builds a fresh meter on each call, so no case can alter another's columns. The columns mirror
// name and address and add a non-ASCII key, "相位", which the substitution cases refer to by name.
cli::PlanMeter meter() {
    cli::PlanMeter m;
    m.name = QStringLiteral("M1");
    m.address = QStringLiteral("000000001234");
    m.columns = {{QStringLiteral("name"), m.name}, {QStringLiteral("address"), m.address},
                 {QStringLiteral("相位"), QStringLiteral("A")}};
    return m;
}

TEST(PlanColumns, SubstitutesColumnsAndLeavesRegularExpressionRepetitionsAlone) {
    struct Case {
        QString text;
        QString out;
        // An empty value means substitute must return true and write the result to out. Otherwise
        // it must return false and report this column name in unknown.
        QString unknown;  // empty: substituted
    } cases[] = {
        {QStringLiteral("设备地址={address}"), QStringLiteral("设备地址=000000001234"), {}},
        {QStringLiteral("{name}-{相位}-{name}"), QStringLiteral("M1-A-M1"), {}},
        {QStringLiteral("^[0-9]{8}$"), QStringLiteral("^[0-9]{8}$"), {}},
        {QStringLiteral("^a{2,4}b{,3}$"), QStringLiteral("^a{2,4}b{,3}$"), {}},
        {QStringLiteral("{address"), QStringLiteral("{address"), {}},
        {QStringLiteral("x={serial}"), {}, QStringLiteral("serial")},
    };
    // Brace groups that name no column, such as the regular-expression repetitions {8}, {2,4} and
    // {,3}, and an unclosed "{address", must come through unchanged. Only a name matching a column
    // key is replaced, however often it appears.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QString out, unknown;
        EXPECT_EQ(cli::substitute(c.text, meter().columns, out, unknown), c.unknown.isEmpty());
        if (c.unknown.isEmpty())
            EXPECT_EQ(out, c.out);
        else
            EXPECT_EQ(unknown, c.unknown);
    }
}

TEST(PlanCsv, ReadsQuotedCellsLineBreaksAndBlankLines) {
    const auto records = cli::parseCsv(QStringLiteral("name,port,address\r\n\"M,1\",\"/dev/a\"\"b\",1\n\n"
                                                      "M2,\"two\nlines\",2"));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1].first, 2);
    EXPECT_EQ(records[1].second, (QStringList{QStringLiteral("M,1"), QStringLiteral("/dev/a\"b"), QStringLiteral("1")}));
    EXPECT_EQ(records[2].first, 4);
    EXPECT_EQ(records[2].second[1], QStringLiteral("two\nlines"));
    // A cell with a comma or quote is wrapped in quotes and its quotes are doubled, so a,"b"
    // becomes "a,""b""". A plain cell stays bare.
    EXPECT_EQ(cli::csvCell(QStringLiteral("a,\"b\"")), QStringLiteral("\"a,\"\"b\"\"\""));
    EXPECT_EQ(cli::csvCell(QStringLiteral("plain")), QStringLiteral("plain"));
}

TEST(PlanChecks, JudgeTheDocumentAndSayWhatTheySaw) {
    // Each screen entry carries its controls as name-to-text pairs, timed status lines and
    // messages with an icon. The checks look up screens and controls by these names.
    const QJsonObject doc = QJsonDocument::fromJson(R"json({"screens": [
        {"screen": "特殊功能", "controls": {"设备地址": "000000001234"}, "status": [], "messages": []},
        {"screen": "综合信息", "controls": {"组/电压": "  231.5", "组/日期": "260401", "组/空": ""},
         "status": [{"t_ms": 5, "text": "读数据正确返回"}],
         "messages": [{"text": "通讯超时", "icon": "stop"}]}]})json")
                                .object();
    using K = cli::PlanCheck::Kind;
    // The expected seen is the raw text the check reports. For a missing control or screen it is
    // an explanation instead of a value.
    struct Case {
        K kind;
        QString screen, control, text;
        double low, high;
        bool passed;
        QString seen;
    } cases[] = {
        {K::Equals, QStringLiteral("特殊功能"), QStringLiteral("设备地址"), QStringLiteral("{address}"), 0, 0, true,
         QStringLiteral("000000001234")},
        {K::Equals, QStringLiteral("特殊功能"), QStringLiteral("设备地址"), QStringLiteral("1234"), 0, 0, false,
         QStringLiteral("000000001234")},
        {K::Matches, QStringLiteral("综合信息"), QStringLiteral("组/日期"), QStringLiteral("^[0-9]{6}$"), 0, 0, true,
         QStringLiteral("260401")},
        {K::Range, QStringLiteral("综合信息"), QStringLiteral("组/电压"), {}, 200, 260, true, QStringLiteral("  231.5")},
        {K::Range, QStringLiteral("综合信息"), QStringLiteral("组/电压"), {}, 240, 260, false, QStringLiteral("  231.5")},
        {K::Range, QStringLiteral("综合信息"), QStringLiteral("组/空"), {}, 0, 1, false, QString()},
        {K::Equals, QStringLiteral("综合信息"), QStringLiteral("组/无"), {}, 0, 0, false,
         QStringLiteral("the screen shows no control \"组/无\"")},
        {K::StatusContains, QStringLiteral("综合信息"), {}, QStringLiteral("正确返回"), 0, 0, true,
         QStringLiteral("读数据正确返回")},
        {K::StatusAbsent, QStringLiteral("综合信息"), {}, QStringLiteral("正确"), 0, 0, false,
         QStringLiteral("读数据正确返回")},
        {K::StatusAbsent, QStringLiteral("读电量"), {}, QStringLiteral("x"), 0, 0, false,
         QStringLiteral("the screen did not run")},
        {K::NoStopMessage, {}, {}, {}, 0, 0, false, QStringLiteral("通讯超时")},
    };
    for (const Case& c : cases) {
        cli::PlanCheck check;
        check.kind = c.kind;
        check.screen = c.screen;
        check.control = c.control;
        check.text = c.text;
        check.low = c.low;
        check.high = c.high;
        // The cases show how evaluateCheck decides. "{address}" is filled from the meter's columns
        // before comparing, and Equals wants the whole text, so "1234" fails. Range reads "
        // 231.5" as 231.5 despite the spaces but reports the text untrimmed. An empty control
        // fails Range. A screen that did not run fails StatusAbsent. A message with the "stop"
        // icon fails NoStopMessage.
        const cli::CheckResult r = cli::evaluateCheck(check, meter(), doc);
        // The trace uses the name the result gives itself, so a failure names the check rather
        // than a loop index.
        SCOPED_TRACE(r.name.toStdString());
        EXPECT_EQ(r.passed, c.passed);
        EXPECT_EQ(r.seen, c.seen);
    }
}

}  // namespace
