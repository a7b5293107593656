/*
 * Tests the command-line front end in three layers: option parsing into cli::Options, lookup of
 * controls, radio choices and screens by caption paths, and whole runs through cli::runCli against
 * test screens. The CliRunTest fixture builds a Program whose attach hook wires the run's host
 * into EchoScreen and returns a TestAttachment that counts port openings. Its catalog hook serves
 * EchoScreen and the FrameworkScreen and records each opening. Each run writes stdout and stderr
 * into strings; tests parse stdout as JSON and check exit codes 0, 2 or 130. The screen objects
 * are fixture members, so their state carries over between run() calls within one test.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextStream>
#include <csignal>
#include <functional>

#include "cli/core/CliOptions.h"
#include "cli/core/CliRunner.h"
#include "cli/core/ControlLookup.h"
#include "cli/core/Interrupt.h"
#include "common/platform/SettingsStore.h"
#include "common/platform/UserHost.h"
#include "common/screen/Controls.h"
#include "tests/support/FrameworkScreen.h"

using cli::Action;
using screen::ButtonRole;
using screen::Control;
using screen::ControlKind;

namespace {

// Builds a QStringList from UTF-8 literals in their given order, so the Chinese captions reach the
// parser unchanged.
QStringList args(std::initializer_list<const char*> list) {
    QStringList out;
    for (const char* a : list) out << QString::fromUtf8(a);
    return out;
}

// One call mixes both spellings of valued options, "--opt value" and "--opt=value". The first bare
// word becomes the screen, and every later step is an action on it.
TEST(CliOptions, AcceptsTheDocumentedForm) {
    cli::Options o;
    QString error;
    ASSERT_TRUE(cli::parseOptions(
        args({"--settings", "/tmp/q.ini", "--setting", "MLYS=0",       "--setting=ZJYS=1",
              "--port",     "COM3",       "--yes",     "综合信息(&Z)", "--set",
              "地址=1234",  "--tick",     "日期时间",  "--untick",     "A/B",
              "--choose",   "1200",       "--press",   "读数据",       "--set=地址=5=6",
              "--press",    "读数据"}),
        o, error))
        << error.toStdString();
    EXPECT_EQ(o.settingsFile, QStringLiteral("/tmp/q.ini"));
    // Both --setting forms are kept in order, so the second pair comes from "--setting=ZJYS=1".
    ASSERT_EQ(o.settings.size(), 2u);
    EXPECT_EQ(o.settings[1].first, QStringLiteral("ZJYS"));
    EXPECT_EQ(o.port, QStringLiteral("COM3"));
    EXPECT_TRUE(o.yes);
    EXPECT_EQ(o.screens[0].screen, QStringLiteral("综合信息(&Z)"));
    // Seven actions follow the screen: Set, Tick, Untick, Choose, Press, Set, Press, in the order
    // given.
    ASSERT_EQ(o.screens[0].actions.size(), 7u);
    EXPECT_EQ(o.screens[0].actions[0].kind, Action::Kind::Set);
    EXPECT_EQ(o.screens[0].actions[0].caption, QStringLiteral("地址"));
    EXPECT_EQ(o.screens[0].actions[0].text, QStringLiteral("1234"));
    EXPECT_EQ(o.screens[0].actions[2].kind, Action::Kind::Untick);
    // "--set=地址=5=6" splits at the first '=' only, so the caption is 地址 and the text keeps "5=6".
    EXPECT_EQ(o.screens[0].actions[5].text, QStringLiteral("5=6"));
    EXPECT_EQ(o.screens[0].actions[6].kind, Action::Kind::Press);

    // The same Options object is parsed again, so the false yes shows that the earlier --yes is
    // not carried into the new result.
    ASSERT_TRUE(cli::parseOptions(args({"--list"}), o, error));
    EXPECT_TRUE(o.list);
    EXPECT_FALSE(o.yes);  // --no is the default

    // Each --demo-address is one more simulated meter, padded to twelve digits.
    ASSERT_TRUE(cli::parseOptions(args({"--demo-address", "1234", "--demo-address=abcdef123456", "X"}), o, error));
    EXPECT_TRUE(o.demo);
    // "1234" is left-padded with zeros to twelve characters, and "abcdef123456" comes back
    // uppercased.
    EXPECT_EQ(o.demoAddresses, (QStringList{QStringLiteral("000000001234"), QStringLiteral("ABCDEF123456")}));
}

// Each case uses fresh Options. The error text only has to contain the listed phrase, so the
// wording around it may change without breaking the test.
TEST(CliOptions, RefusesBadForms) {
    const std::vector<std::pair<QStringList, const char*>> cases = {
        {args({}), "no screen"},
        {args({"--bogus", "X"}), "unknown option --bogus"},
        {args({"--press", "读数据", "X"}), "must come after the screen"},
        {args({"X", "--set", "地址"}), "NAME=VALUE"},
        {args({"X", "--set", "=1"}), "NAME=VALUE"},
        {args({"X", "--press"}), "needs a value"},
        {args({"--setting", "MLYS", "X"}), "NAME=VALUE"},
        {args({"X", "Y"}), "unexpected argument"},
        {args({"--list", "X"}), "--list takes no screen"},
        {args({"--demo", "--port", "COM1", "X"}), "exclude each other"},
        {args({"--yes=1", "X"}), "takes no value"},
        {args({"--demo-address", "12G4", "X"}), "up to 12 hexadecimal digits"},
        {args({"--demo-address", "1234567890123", "X"}), "up to 12 hexadecimal digits"},
        {args({"--demo-address", "1", "--port", "COM1", "X"}), "exclude each other"},
    };
    for (const auto& [arguments, reason] : cases) {
        cli::Options o;
        QString error;
        // The joined arguments are printed on failure so the failing case can be identified.
        EXPECT_FALSE(cli::parseOptions(arguments, o, error)) << arguments.join(' ').toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(reason))) << error.toStdString();
    }
}

// Two groups with equal captions inside, as the settings dialog has.
std::vector<Control> levelControls(int* send, int* receive, int* sendRts, bool* enable,
                                   QString* text) {
    // The choice names 高 and 低 are shared by every radio below. 高 is also the caption of the
    // read-only field in 结果, so lookups must tell choices from captions.
    const QStringList levels{QStringLiteral("高"), QStringLiteral("低")};
    // Index order matters to the tests: 0 check, 1 to 3 radios, 4 editable text, 5 read-only text.
    // The same text pointer backs both text controls.
    return {
        Control{.caption = QStringLiteral("DTREnable"),
                .group = QStringLiteral("DTR控制"),
                .kind = ControlKind::Check,
                .checked = enable},
        Control{.caption = QStringLiteral("发送时"),
                .group = QStringLiteral("DTR控制"),
                .kind = ControlKind::Radio,
                .number = send,
                .choices = levels},
        Control{.caption = QStringLiteral("接收时"),
                .group = QStringLiteral("DTR控制"),
                .kind = ControlKind::Radio,
                .number = receive,
                .choices = levels},
        Control{.caption = QStringLiteral("发送时"),
                .group = QStringLiteral("RTS控制"),
                .kind = ControlKind::Radio,
                .number = sendRts,
                .choices = levels},
        Control{.caption = QStringLiteral("地址(&D)"), .kind = ControlKind::Text, .text = text},
        Control{.caption = QStringLiteral("高"),
                .group = QStringLiteral("结果"),
                .kind = ControlKind::Text,
                .text = text,
                .readOnly = true},
    };
}

TEST(ControlLookup, FindsByCaptionOrGroupPath) {
    int a = -1, b = -1, c = -1;
    bool e = false;
    QString t;
    const auto controls = levelControls(&a, &b, &c, &e, &t);
    // Only controls of these kinds may answer a field query; other kinds are skipped even when
    // their caption matches.
    const std::vector<ControlKind> text{ControlKind::Text, ControlKind::Integer};
    QString error;
    // The access-key marker "(&D)" is optional in the query: both spellings resolve to index 4.
    EXPECT_EQ(cli::findControl(controls, QStringLiteral("地址"), text, error), 4);
    EXPECT_EQ(cli::findControl(controls, QStringLiteral("地址(&D)"), text, error), 4);
    EXPECT_EQ(cli::findControl(controls, QStringLiteral("DTR控制/DTREnable"), {ControlKind::Check},
                               error),
              0);
    // Read-only fields cannot be set.
    EXPECT_EQ(cli::findControl(controls, QStringLiteral("结果/高"), text, error), -1);
    EXPECT_TRUE(error.contains(QStringLiteral("cannot be changed")));
    // The caption exists, but as a Check, which the text kinds exclude, so the lookup fails.
    EXPECT_EQ(cli::findControl(controls, QStringLiteral("DTREnable"), text, error), -1);

    struct Case {
        const char* query;
        int control;
        int entry;
    };
    // A choice can be named as GROUP/CAPTION/CHOICE, or as GROUP/CHOICE when only one radio in
    // that group offers the choice. RTS控制 holds one radio, so "RTS控制/高" gives control 3, entry 0.
    for (const Case& k : {Case{"DTR控制/发送时/低", 1, 1}, Case{"DTR控制/接收时/高", 2, 0},
                          Case{"RTS控制/高", 3, 0}, Case{"RTS控制/发送时/低", 3, 1}}) {
        const cli::Choice choice = cli::findChoice(controls, QString::fromUtf8(k.query), error);
        EXPECT_EQ(choice.control, k.control) << k.query << " " << error.toStdString();
        EXPECT_EQ(choice.entry, k.entry) << k.query;
    }
    // 高 alone matches three radios, and "发送时/高" matches two. "DTR控制/低" matches both radios of that
    // group, and 中 matches none. Each must fail with a non-empty error.
    for (const char* bad : {"高", "发送时/高", "DTR控制/低", "中"}) {
        error.clear();
        EXPECT_EQ(cli::findChoice(controls, QString::fromUtf8(bad), error).control, -1) << bad;
        EXPECT_FALSE(error.isEmpty());
    }
    // For an ambiguous query, the error lists each candidate by its full path, so a user can copy
    // one of them.
    cli::findChoice(controls, QStringLiteral("发送时/高"), error);
    EXPECT_TRUE(error.contains(QStringLiteral("\"DTR控制/发送时/高\"")) &&
                error.contains(QStringLiteral("\"RTS控制/发送时/高\"")))
        << error.toStdString();
}

// Names stay unique and readable where captions repeat, and a hidden control is
// neither matched nor named in an ambiguity.
TEST(ControlLookup, NamesAreUniqueAndHiddenControlsAreNotMatched) {
    // The screen::check, radio and text helpers build controls with a group and, for most, a row
    // and column. Rows 0 to 2 of RS-485控制 place a check and a control side by side.
    bool dtr = false, rts = false, delay = false;
    int dtrLevel = -1, rtsLevel = -1, oldLevel = -1, newLevel = -1;
    QString delayText, a, b;
    const QStringList levels{QStringLiteral("高"), QStringLiteral("低")};
    const QStringList grades{QStringLiteral("一级"), QStringLiteral("二级")};
    const QString line = QStringLiteral("RS-485控制");
    const QString change = QStringLiteral("修改密码");
    std::vector<Control> controls{
        screen::check(QStringLiteral("使用DTR控制"), &dtr, line, 0, 0),
        screen::radio(QStringLiteral("发送时"), levels, &dtrLevel, line, 0, 1),
        screen::check(QStringLiteral("使用RTS控制"), &rts, line, 1, 0),
        screen::radio(QStringLiteral("发送时"), levels, &rtsLevel, line, 1, 1),
        screen::check(QStringLiteral("两条命令之间延时"), &delay, {}, 2, 0),
        screen::text(QStringLiteral("两条命令之间延时"), &delayText, 0, {}, 2, 1),
        screen::radio(QStringLiteral("原密码级别"), grades, &oldLevel, change),
        screen::radio(QStringLiteral("新密码级别"), grades, &newLevel, change),
        screen::text(QStringLiteral("备注"), &a, 0),
        screen::text(QStringLiteral("备注"), &b, 0),
    };
    // Hiding 原密码级别 must blank its name and take it out of every later lookup.
    controls[6].visible = false;
    QStringList names;
    // controlNames yields each control's name as path segments. Joining them with '/' gives the
    // form a user types.
    for (const QStringList& name : cli::controlNames(controls)) names << name.join('/');
    // A radio beside a check in the same row is named under that check. A field sharing its
    // caption with the check beside it gets the suffix 值. A second 备注 gets （第2个）. The hidden
    // radio's name is empty.
    EXPECT_EQ(names, (QStringList{"RS-485控制/使用DTR控制", "RS-485控制/使用DTR控制/发送时",
                                  "RS-485控制/使用RTS控制", "RS-485控制/使用RTS控制/发送时",
                                  "两条命令之间延时", "两条命令之间延时值", "",
                                  "修改密码/新密码级别", "备注", "备注（第2个）"}));

    QString error;
    const std::vector<ControlKind> fields{ControlKind::Text};
    EXPECT_EQ(cli::findControl(controls, QStringLiteral("两条命令之间延时值"), fields, error), 5);
    // The bare caption also finds the field at 5, because the Check at 4 is not among the
    // requested kinds. Asking for Check kind returns 4 instead.
    EXPECT_EQ(cli::findControl(controls, QStringLiteral("两条命令之间延时"), fields, error), 5);
    EXPECT_EQ(
        cli::findControl(controls, QStringLiteral("两条命令之间延时"), {ControlKind::Check}, error),
        4);
    EXPECT_EQ(cli::findControl(controls, QStringLiteral("备注（第2个）"), fields, error), 9);
    const cli::Choice rtsLow =
        cli::findChoice(controls, QStringLiteral("使用RTS控制/发送时/低"), error);
    EXPECT_EQ(rtsLow.control, 3);
    EXPECT_EQ(rtsLow.entry, 1);
    // 一级 appears in both radios of 修改密码, but the first is hidden, so the group path resolves to
    // the visible radio at 7.
    EXPECT_EQ(cli::findChoice(controls, QStringLiteral("修改密码/一级"), error).control, 7)
        << error.toStdString();
    // A hidden radio cannot be reached even by its own caption.
    EXPECT_EQ(cli::findChoice(controls, QStringLiteral("原密码级别/一级"), error).control, -1);
    EXPECT_EQ(cli::findChoice(controls, QStringLiteral("RS-485控制/发送时/高"), error).control, -1);
    EXPECT_TRUE(error.contains(QStringLiteral("\"RS-485控制/使用DTR控制/发送时/高\"")) &&
                error.contains(QStringLiteral("\"RS-485控制/使用RTS控制/发送时/高\"")))
        << error.toStdString();
    // The ambiguity message names only visible candidates, so the hidden radio's caption must not
    // appear.
    EXPECT_FALSE(error.contains(QStringLiteral("原密码级别")));
}

// A grid of tick boxes under row captions: every box is named by its row and its
// column, never after the box beside it.
TEST(ControlLookup, GridBoxesAreNamedByRowAndColumn) {
    // Each row adds one label and then a check and a text field for each of four columns. Each row
    // therefore takes nine controls, and the label names are empty.
    bool ticks[2][4] = {};
    QString values[2][4];
    const QString group = QStringLiteral("变量表");
    const QStringList rows{QStringLiteral("电流"), QStringLiteral("功率因数")};
    const QStringList columns{QStringLiteral("A相"), QStringLiteral("B相"), QStringLiteral("C相"),
                              QStringLiteral("总数")};
    std::vector<Control> controls;
    QStringList expected;
    for (int r = 0; r < 2; ++r) {
        Control label;
        label.kind = ControlKind::Label;
        label.caption = rows[r];
        label.group = group;
        label.row = r;
        label.column = 0;
        controls.push_back(label);
        expected << QString();
        for (int c = 0; c < 4; ++c) {
            // Checks sit in the odd columns 1, 3, 5, 7, and each field sits right after its check.
            // The helper takes the row and column last.
            controls.push_back(screen::check(columns[c], &ticks[r][c], group, r, 1 + 2 * c));
            Control field =
                screen::text(rows[r] + columns[c], &values[r][c], 0, group, r, 2 + 2 * c);
            // A field whose caption is not shown is named by its own caption joined as row plus
            // column, not after the check beside it.
            field.captionShown = false;
            controls.push_back(field);
            expected << group + '/' + rows[r] + '/' + columns[c]
                     << group + '/' + rows[r] + columns[c];
        }
    }
    QStringList names;
    for (const QStringList& name : cli::controlNames(controls)) names << name.join('/');
    EXPECT_EQ(names, expected);
    QString error;
    // Row 1 starts at index 9, and 总数 is column 3, so its check is at 9 + 1 + 2·3 = 16.
    EXPECT_EQ(cli::findControl(controls, QStringLiteral("变量表/功率因数/总数"),
                               {ControlKind::Check}, error),
              16)
        << error.toStdString();
}

TEST(ControlLookup, FindsScreensWithOrWithoutAccessKey) {
    // The second entry has no open function, so it is listed but cannot be run.
    std::vector<screen::ScreenEntry> entries{
        {.menu = QStringLiteral("安徽三相表(&A)"),
         .caption = QStringLiteral("综合信息(&Z)"),
         .open = [] { return static_cast<screen::Screen*>(nullptr); }},
        {.menu = QStringLiteral("通信协议(&T)"), .caption = QStringLiteral("浙江协议(单相表)(&Z)")},
    };
    QString error;
    EXPECT_EQ(cli::findScreen(entries, QStringLiteral("综合信息"), error), 0);
    EXPECT_EQ(cli::findScreen(entries, QStringLiteral("综合信息(&Z)"), error), 0);
    // A menu path works too; the access keys in both the menu and the caption are ignored.
    EXPECT_EQ(cli::findScreen(entries, QStringLiteral("安徽三相表/综合信息"), error), 0);
    // An entry with no open function is reported as not available rather than as unknown.
    EXPECT_EQ(cli::findScreen(entries, QStringLiteral("浙江协议(单相表)"), error), -1);
    EXPECT_TRUE(error.contains(QStringLiteral("not available")));
    EXPECT_EQ(cli::findScreen(entries, QStringLiteral("时段费率"), error), -1);
    EXPECT_TRUE(error.contains(QStringLiteral("no screen")));
}

// A screen whose read button reports through the host the run attached.
class EchoScreen final : public screen::Screen {
public:
    // A small screen whose four controls cover text, bounded integer, check and radio, and whose
    // buttons report through the attached host.
    QString title() const override { return QStringLiteral("回显"); }
    std::vector<Control> controls() override {
        return {
            Control{.caption = QStringLiteral("地址"),
                    .kind = ControlKind::Text,
                    .text = &address,
                    .maxLength = 4,
                    .edited = [this] { address = address.toUpper(); }},
            Control{.caption = QStringLiteral("次数"),
                    .kind = ControlKind::Integer,
                    .number = &count,
                    .minimum = 1,
                    .maximum = 9},
            Control{.caption = QStringLiteral("全部"), .kind = ControlKind::Check, .checked = &all},
            Control{.caption = QStringLiteral("速率"),
                    .kind = ControlKind::Radio,
                    .number = &rate,
                    .choices = {QStringLiteral("1200"), QStringLiteral("2400")}},
        };
    }
    std::vector<screen::Button> buttons() override {
        // The read button's caption carries the access key (&R); the CLI lists it as 读数据 and
        // accepts either form when pressing.
        return {
            {.caption = QStringLiteral("读数据(&R)"),
             .handler =
                 [this] {
                     // The status text includes the current address, so tests can see which --set
                     // was in effect when the press happened.
                     host->showStatus(QStringLiteral("正在抄读") + address);
                     if (onRead) onRead();
                     // Reported as one record with dir "sent", whose second byte is the current
                     // count; with count 3 the bytes print as "68 03".
                     host->traffic(false, {0x68, static_cast<std::uint8_t>(count)});
                     // The message is only shown when the confirmation is answered yes, so it
                     // appears only under --yes.
                     if (host->confirm(QStringLiteral("现在准备写数据，确定吗？")))
                         host->message(QStringLiteral("写了"));
                 }},
            {.caption = QStringLiteral("全选"),
             .liveCaption = &selectCaption,
             .talksToMeter = false,
             .handler =
                 [this] {
                     // Pressing while the caption reads 全选 sets all to true and changes the
                     // caption to 全清; pressing again restores both.
                     all = selectCaption == QStringLiteral("全选");
                     selectCaption = all ? QStringLiteral("全清") : QStringLiteral("全选");
                 }},
            {.caption = QStringLiteral("退出"), .role = ButtonRole::Close},
        };
    }
    // liveCaption points here, so the CLI lists and matches this button by its current caption.
    QString selectCaption = QStringLiteral("全选");
    // Stays null until the run's attach hook sets it; the read handler dereferences it.
    platform::UserHost* host = nullptr;
    // Optional hook called in the middle of a read, which the interrupt test uses to raise the
    // signal during a pass.
    std::function<void()> onRead;
    QString address;
    int count = 1;
    bool all = false;
    int rate = -1;
};

// The echo screen, the framework's test screen and a hand-over between them: the
// address the framework screen closes with is the echo screen's at its opening.
class TestCatalog final : public screen::ScreenCatalog {
public:
    // Keeps references only; the fixture owns both screens and outlives each run.
    TestCatalog(EchoScreen& echo, testing_support::FrameworkScreen& framework)
        : m_echo(echo), m_framework(framework) {}
    std::vector<screen::ScreenEntry> entries() override {
        return {{.menu = QStringLiteral("测试(&C)"),
                 .caption = QStringLiteral("回显(&E)"),
                 .open =
                     [this] {
                         // The echo screen starts from the address handed over by the framework
                         // screen's last closing. When nothing was handed, it keeps its own
                         // address.
                         if (!handed.isEmpty()) m_echo.address = handed;
                         return &m_echo;
                     },
                 .closed = [this](screen::Screen*) { ++closings; },
                 .persona = QStringLiteral("echo")},
                {.menu = QStringLiteral("测试(&C)"),
                 .caption = QStringLiteral("框架测试(&K)"),
                 .open = [this] { return &m_framework; },
                 .closed = [this](screen::Screen*) { handed = m_framework.m_address; }}};
    }
    int closings = 0;
    QString handed;

private:
    EchoScreen& m_echo;
    testing_support::FrameworkScreen& m_framework;
};

// A line whose port opens (or fails to) when the run asks for it.
class TestAttachment final : public cli::Attachment {
public:
    TestAttachment(platform::UserHost& host, int& opened, bool fails)
        : m_host(host), m_opened(opened), m_fails(fails) {}
    // Each call counts one opening in the fixture's counter. When set to fail, it writes a trace
    // through the host first, so the trace is printed in the run's document.
    bool openLine(QString& error) override {
        ++m_opened;
        if (!m_fails) return true;
        m_host.trace(QStringLiteral("Set dcb error"));
        error = QStringLiteral("/dev/ttyS9 is not a serial port");
        return false;
    }

private:
    platform::UserHost& m_host;
    int& m_opened;
    bool m_fails;
};

class CliRunTest : public ::testing::Test {
protected:
    int run(std::initializer_list<const char*> list) { return run(args(list)); }
    int run(const QStringList& list) {
        // Every run gets a settings file inside the temporary directory, placed ahead of the
        // test's own arguments.
        QStringList a{QStringLiteral("--settings"), dir.filePath(QStringLiteral("s.ini"))};
        a << list;
        cli::Program program{
            .name = QStringLiteral("test-cli"),
            .settingsName = QStringLiteral("Test"),
            .section = QStringLiteral("kvl485"),
            .attach = [this](cli::LinkSetup& setup, QString&) -> std::unique_ptr<cli::Attachment> {
                // The echo screen and the fixture both keep the run's host so that handlers and
                // tests can reach it. It is replaced on every run.
                screen.host = &setup.host;
                host = &setup.host;
                // Reads MLYS with a default of 800. Seeing 0 proves that a --setting override
                // reached the settings the link is given.
                seenMlys =
                    setup.settings.readInt(QStringLiteral("kvl485"), QStringLiteral("MLYS"), 800);
                return std::make_unique<TestAttachment>(setup.host, portOpenings, portFails);
            },
            .catalog =
                [this] {
                    auto catalog = std::make_unique<TestCatalog>(screen, framework);
                    // Records each opening by its caption without the access key, so tests can
                    // check the order in which screens opened.
                    catalog->beforeOpen = [this](const screen::ScreenEntry& entry) {
                        openings << screen::stripAccessKey(entry.caption);
                    };
                    return catalog;
                },
            .soleCommand = nullptr,
        };
        // out and err are cleared per run. Unlike the screens, they do not carry state between
        // runs.
        out.clear();
        err.clear();
        QTextStream o(&out), e(&err);
        const int code = cli::runCli(program, a, o, e);
        // The streams are flushed before the strings are read, so no buffered output is missed.
        o.flush();
        e.flush();
        return code;
    }
    // Parses stdout as one JSON document; output that is not JSON gives an empty object.
    QJsonObject json() const { return QJsonDocument::fromJson(out.toUtf8()).object(); }
    // Collects the "text" of each record in an array such as status or trace, keeping their order.
    static QStringList texts(const QJsonValue& list) {
        QStringList out;
        for (const QJsonValue item : list.toArray()) out << item["text"].toString();
        return out;
    }

    QTemporaryDir dir;
    EchoScreen screen;
    testing_support::FrameworkScreen framework;
    platform::UserHost* host = nullptr;
    QString out, err;
    int seenMlys = 0;
    int portOpenings = 0;
    bool portFails = false;
    QStringList openings;
};

// Two presses with a --set between them show that each action sees the values set before it.
TEST_F(CliRunTest, PrintsTheDocumentAfterActionsInOrder) {
    ASSERT_EQ(
        run({"--setting", "MLYS=0", "回显", "--set", "地址=12", "--set", "次数=3", "--tick", "全部",
             "--choose", "2400", "--press", "读数据", "--set", "地址=34", "--press", "读数据(&R)"}),
        0)
        << err.toStdString();
    // The --setting override reached the attach hook, replacing the default of 800.
    EXPECT_EQ(seenMlys, 0);
    const QJsonObject doc = json();
    EXPECT_EQ(doc["screen"].toString(), QStringLiteral("回显"));
    EXPECT_EQ(doc["title"].toString(), QStringLiteral("回显"));
    EXPECT_EQ(doc["controls"].toObject(),
              (QJsonObject{{"地址", "34"}, {"次数", 3}, {"全部", true}, {"速率", "2400"}}));
    // Buttons are printed without their access keys.
    EXPECT_EQ(doc["buttons"].toArray(), (QJsonArray{"读数据", "全选", "退出"}));
    EXPECT_EQ(texts(doc["status"]), (QStringList{"正在抄读12", "正在抄读34"}));
    EXPECT_EQ(doc["messages"].toArray(), QJsonArray{});  // --no is the default
    // Each press asked one question and got no for an answer, so no message followed.
    ASSERT_EQ(doc["confirmations"].toArray().size(), 2);
    EXPECT_EQ(doc["confirmations"][0][QStringLiteral("answer")].toBool(true), false);
    EXPECT_EQ(doc["confirmations"][0][QStringLiteral("icon")].toString(),
              QStringLiteral("question"));
    EXPECT_EQ(doc["panes"].toArray(), QJsonArray{});
    EXPECT_EQ(doc["trace"].toArray(), QJsonArray{});
    // A single-screen run prints its fields at the top level; the "screens" array appears only
    // when several screens ran.
    EXPECT_FALSE(doc.contains("error") || doc.contains("interrupted") || doc.contains("screens"));
    const QJsonArray traffic = doc["traffic"].toArray();
    ASSERT_EQ(traffic.size(), 2);
    EXPECT_EQ(traffic[0][QStringLiteral("dir")].toString(), QStringLiteral("sent"));
    // The first press ran after 次数=3, so its second byte is 03.
    EXPECT_EQ(traffic[0][QStringLiteral("bytes")].toString(), QStringLiteral("68 03"));
    // Every record carries its time from the start of the run.
    for (const char* key : {"status", "confirmations", "traffic"})
        for (const QJsonValue item : doc[key].toArray())
            EXPECT_TRUE(item["t_ms"].isDouble()) << key;
    EXPECT_GE(traffic[1][QStringLiteral("t_ms")].toInt(),
              traffic[0][QStringLiteral("t_ms")].toInt());
    EXPECT_GE(doc["status"][1][QStringLiteral("t_ms")].toInt(),
              doc["status"][0][QStringLiteral("t_ms")].toInt());
}

// The second run finds 全清 because the fixture's echo screen kept the caption the first run left.
TEST_F(CliRunTest, ButtonsAreListedAndPressedByTheirCurrentCaption) {
    ASSERT_EQ(run({"回显", "--press", "全选"}), 0) << err.toStdString();
    EXPECT_EQ(json()["buttons"].toArray(), (QJsonArray{"读数据", "全清", "退出"}));
    EXPECT_TRUE(json()["controls"].toObject()["全部"].toBool());
    ASSERT_EQ(run({"回显", "--press", "全清"}), 0) << err.toStdString();
    EXPECT_EQ(json()["buttons"].toArray(), (QJsonArray{"读数据", "全选", "退出"}));
    EXPECT_FALSE(json()["controls"].toObject()["全部"].toBool(true));
    EXPECT_EQ(portOpenings, 0);  // moving values needs no port
}

// The edit hook runs before the press, so the status shows AB, not ab.
TEST_F(CliRunTest, SetCallsTheEditHookBeforeTheNextAction) {
    ASSERT_EQ(run({"回显", "--set", "地址=ab", "--press", "读数据"}), 0) << err.toStdString();
    EXPECT_EQ(texts(json()[QStringLiteral("status")]), QStringList{"正在抄读AB"});
    EXPECT_EQ(json()[QStringLiteral("controls")].toObject()[QStringLiteral("地址")].toString(),
              QStringLiteral("AB"));
}

// The Close-role button 退出 ends the screen without an error, so the run still exits 0.
TEST_F(CliRunTest, YesAnswersConfirmationsAndCloseRunsTheClosingStep) {
    ASSERT_EQ(run({"--yes", "回显(&E)", "--press", "读数据", "--press", "退出"}), 0);
    const QJsonArray messages = json()[QStringLiteral("messages")].toArray();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0][QStringLiteral("text")].toString(), QStringLiteral("写了"));
    EXPECT_EQ(messages[0][QStringLiteral("icon")].toString(), QStringLiteral("information"));
    EXPECT_TRUE(messages[0][QStringLiteral("t_ms")].isDouble());
}

// Every case must exit with 2, print nothing on stdout and leave the framework screen's run count
// at 0, so all checks come before any step runs.
TEST_F(CliRunTest, BadCaptionsAndValuesAreErrorsBeforeAnythingIsSent) {
    const std::vector<std::pair<QStringList, const char*>> cases = {
        {args({"回显", "--press", "读数据", "--set", "站号=1"}), "no such control"},
        {args({"回显", "--press", "读数据", "--choose", "4800"}), "no radio button"},
        {args({"回显", "--press", "读数据", "--tick", "地址"}), "no such control"},
        {args({"回显", "--set", "次数=10", "--press", "读数据"}), "1 和 9"},
        {args({"回显", "--set", "地址=12345", "--press", "读数据"}), "4"},
        {args({"回显", "--press", "写数据"}), "no button"},
        {args({"综合信息"}), "no screen"},
        // A later screen's steps are checked before the first screen runs.
        {args({"回显", "--press", "读数据", "--", "框架测试", "--set", "时钟=12"}), "时钟"},
        {args({"回显", "--press", "读数据", "--", "框架测试", "--set", "表地址=XYZ"}), "十六进制"},
        {args({"回显", "--press", "读数据", "--", "框架测试", "--set", "时钟=12345678901234a"}),
         "时钟"},
        {args({"回显", "--press", "读数据", "--", "框架", "--press", "运行"}), "no screen"},
        {args({"--port", "tty", "回显"}), "COMn or a device path"},
        {args({"框架测试", "--set", "状态/记录=x"}), "shown only"},
    };
    for (const auto& [arguments, reason] : cases) {
        EXPECT_EQ(run(arguments), 2) << arguments.join(' ').toStdString();
        EXPECT_TRUE(err.contains(QString::fromUtf8(reason))) << err.toStdString();
        EXPECT_TRUE(out.isEmpty()) << out.toStdString();
        EXPECT_EQ(framework.m_runs, 0);
    }
    // No case got far enough to open the port.
    EXPECT_EQ(portOpenings, 0);
}

// The expected values come from FrameworkScreen's hooks, which run as each step is applied; the
// printed controls show their effects.
TEST_F(CliRunTest, HooksOfTickBoxesRadiosAndListsRunAndTheirChangesArePrinted) {
    ASSERT_EQ(run({"框架测试", "--tick", "正向", "--tick", "反向", "--choose", "自动", "--choose",
                   "月份/上月", "--untick", "费率/二月/平"}),
              0)
        << err.toStdString();
    const QJsonObject controls = json()[QStringLiteral("controls")].toObject();
    EXPECT_FALSE(controls["方向/正向"].toBool(true));  // ticking 反向 unticked it
    EXPECT_TRUE(controls["方向/反向"].toBool());
    EXPECT_EQ(controls["月份说明"].toString(), QStringLiteral("第1月"));
    // The mode radio re-ticked the grid's first row; cells are GROUP/ROW/COLUMN.
    for (const char* cell : {"费率/一月/尖", "费率/一月/峰", "费率/一月/平", "费率/一月/谷"})
        EXPECT_TRUE(controls[cell].toBool()) << cell;
    EXPECT_FALSE(controls["费率/二月/平"].toBool(true));
    // Printed keys use readable GROUP/ROW/COLUMN paths. No key contains '#'.
    for (const QString& key : controls.keys()) EXPECT_FALSE(key.contains('#')) << key.toStdString();
    EXPECT_EQ(controls.size(), 26);
}

// Field input is normalised as typed: the hexadecimal address and the code are uppercased.
TEST_F(CliRunTest, FieldsAreConvertedAndCheckedAsTypedAndDisabledOnesRefused) {
    ASSERT_EQ(run({"框架测试", "--set", "表地址=12ab", "--set", "代码=ab-1", "--set",
                   "时钟=20260401120000", "--tick", "允许备注", "--set", "备注=可写"}),
              0)
        << err.toStdString();
    QJsonObject controls = json()[QStringLiteral("controls")].toObject();
    EXPECT_EQ(controls["字段/表地址"].toString(), QStringLiteral("12AB"));
    EXPECT_EQ(controls["字段/代码"].toString(), QStringLiteral("AB-1"));
    EXPECT_EQ(controls["字段/备注"].toString(), QStringLiteral("可写"));

    // 备注 is enabled only while 允许备注 is ticked: known only when the step runs.
    framework.m_noteEnabled = false;
    // Whether 备注 is enabled is only known when the step runs. The run fails with 2 but still
    // prints its document with the error.
    EXPECT_EQ(run({"框架测试", "--press", "运行", "--set", "备注=不可写"}), 2);
    EXPECT_TRUE(err.contains(QStringLiteral("disabled"))) << err.toStdString();
    // The JSON error equals the stderr text after its first ": " prefix.
    EXPECT_EQ(json()[QStringLiteral("error")].toString(), err.section(": ", 1).trimmed());
    // The framework object persists, so 备注 still holds the value the first run wrote.
    EXPECT_EQ(json()[QStringLiteral("controls")].toObject()[QStringLiteral("字段/备注")].toString(),
              QStringLiteral("可写"));
}

TEST_F(CliRunTest, IndicatorsMultiLineTextAndSecrets) {
    // A value may contain a newline, and the field keeps it.
    ASSERT_EQ(run({"框架测试", "--set", "密码=135790", "--set", "说明=第一行\n第二行", "--press",
                   "运行", "--press", "运行", "--press", "运行"}),
              0)
        << err.toStdString();
    QJsonObject controls = json()[QStringLiteral("controls")].toObject();
    EXPECT_EQ(controls["状态/状态"].toObject(), (QJsonObject{{"text", "运行中"}, {"lit", true}}));
    // Three presses of 运行 add three lines to the read-only log.
    EXPECT_EQ(controls["状态/记录"].toString(), QStringLiteral("第1次\n第2次\n第3次\n"));
    EXPECT_EQ(controls["状态/说明"].toString(), QStringLiteral("第一行\n第二行"));
    // The secret prints as six asterisks for its six characters unless --show-secrets is given.
    EXPECT_EQ(controls["字段/密码"].toString(), QStringLiteral("******"));
    EXPECT_EQ(controls["字段/代码"].toString(), QString());  // empty is printed empty

    ASSERT_EQ(run({"--show-secrets", "框架测试", "--press", "运行"}), 0);
    controls = json()[QStringLiteral("controls")].toObject();
    EXPECT_EQ(controls["字段/密码"].toString(), QStringLiteral("135790"));
    // This fourth press on the same framework object expects the indicator to read 已停止 and to be
    // unlit.
    EXPECT_EQ(controls["状态/状态"].toObject(), (QJsonObject{{"text", "已停止"}, {"lit", false}}));
}

// --open enters the child, later steps act on it, --close returns to the parent, and the next
// press acts on the parent again.
TEST_F(CliRunTest, ChildWindowOpensOverItsParentAndHandsItsValuesBack) {
    ASSERT_EQ(run({"框架测试", "--set", "表地址=12ab", "--open", "子窗口", "--set", "备注=x",
                   "--press", "标记", "--close", "--press", "写入"}),
              0)
        << err.toStdString();
    QJsonObject doc = json();
    // The child got the address when it opened and its note went back when it closed.
    EXPECT_EQ(framework.m_childNote, QStringLiteral("已标记12AB"));
    const QJsonObject child = doc["children"][QStringLiteral("子窗口")].toObject();
    EXPECT_EQ(child["title"].toString(), QStringLiteral("子窗口"));
    EXPECT_EQ(child["controls"].toObject(),
              (QJsonObject{{"地址头", "12AB"}, {"备注", "已标记12AB"}}));
    EXPECT_EQ(child["buttons"].toArray(), (QJsonArray{"标记", "关闭"}));
    EXPECT_EQ(doc["controls"][QStringLiteral("字段/表地址")].toString(),
              QStringLiteral("12AB"));  // the parent's

    // The child's own close button returns as well; a child still open at the end
    // is shown open, nested under its button.
    framework.m_childNote.clear();
    // Pressing the child's button opens it the same way, and its own 关闭 button returns to the
    // parent. The child opened afterwards stays open at the end.
    ASSERT_EQ(run({"框架测试", "--press", "子窗口", "--press", "标记", "--press", "关闭", "--press",
                   "运行", "--open", "子窗口", "--set", "备注=还开着"}),
              0)
        << err.toStdString();
    doc = json();
    EXPECT_EQ(framework.m_childNote, QStringLiteral("已标记12AB"));
    // 运行 was pressed once in this test's fixture, so the count is 1.
    EXPECT_EQ(framework.m_runs, 1);
    EXPECT_EQ(
        doc["children"][QStringLiteral("子窗口")]["controls"][QStringLiteral("备注")].toString(),
        QStringLiteral("还开着"));

    // --close needs an open child. --open needs a button that opens one. A button of the parent
    // cannot be pressed while the child is open.
    const std::vector<std::pair<QStringList, const char*>> refused = {
        {args({"框架测试", "--press", "运行", "--close"}), "no child window is open"},
        {args({"框架测试", "--open", "运行"}), "opens no child window"},
        {args({"框架测试", "--open", "子窗口", "--press", "写入"}), "no button"},
    };
    for (const auto& [arguments, reason] : refused) {
        EXPECT_EQ(run(arguments), 2) << arguments.join(' ').toStdString();
        EXPECT_TRUE(err.contains(QString::fromUtf8(reason))) << err.toStdString();
    }
}

// "--" starts the next screen. With two screens, each gets its own document inside the "screens"
// array.
TEST_F(CliRunTest, ScreensRunInOrderWithTheHandOversOfClosing) {
    ASSERT_EQ(run({"框架测试", "--set", "表地址=12ab", "--open", "子窗口", "--", "回显", "--press",
                   "读数据"}),
              0)
        << err.toStdString();
    const QJsonObject doc = json();
    const QJsonArray screens = doc["screens"].toArray();
    ASSERT_EQ(screens.size(), 2);
    EXPECT_EQ(screens[0][QStringLiteral("screen")].toString(), QStringLiteral("框架测试"));
    EXPECT_EQ(screens[1][QStringLiteral("screen")].toString(), QStringLiteral("回显"));
    // The open child closed first (its close button), then the screen (退出), and
    // the catalog handed the address to the next screen.
    EXPECT_EQ(framework.m_childNote, QString());
    EXPECT_TRUE(screens[0][QStringLiteral("children")]["子窗口"].isObject());
    // The echo screen reports the address the framework screen closed with, handed over by the
    // catalog.
    EXPECT_EQ(texts(screens[1][QStringLiteral("status")]), QStringList{"正在抄读12AB"});
    EXPECT_TRUE(screens[0][QStringLiteral("status")].toArray().isEmpty());
    // Both screens are opened twice, in this order. Steps of later screens are checked before the
    // first screen runs.
    EXPECT_EQ(openings, (QStringList{"框架测试", "回显", "框架测试", "回显"}));
}

TEST_F(CliRunTest, PortOpensOnlyForTheFirstPassThatTalksToTheMeter) {
    // --list prints control names in their path form and marks buttons that open a child window.
    ASSERT_EQ(run({"--list"}), 0);
    EXPECT_TRUE(out.contains(QStringLiteral("费率/一月/尖")));
    EXPECT_TRUE(out.contains(QStringLiteral("子窗口  (opens a child window)")));
    // Setting fields and moving through a child window does not need the port.
    ASSERT_EQ(run({"框架测试", "--set", "表地址=1", "--open", "子窗口", "--close"}), 0);
    EXPECT_EQ(portOpenings, 0);
    ASSERT_EQ(run({"回显", "--press", "读数据", "--press", "读数据", "--press", "退出"}), 0);
    // Two reads in one run open the port once.
    EXPECT_EQ(portOpenings, 1);

    // A port that does not open ends the run with exit code 2 and the link's traces.
    portFails = true;
    portOpenings = 0;
    // The port is tried before the first read, so the failing opening is counted once and neither
    // read runs.
    EXPECT_EQ(run({"回显", "--set", "地址=7", "--press", "读数据", "--press", "读数据"}), 2);
    EXPECT_EQ(portOpenings, 1);
    EXPECT_TRUE(err.contains(QStringLiteral("cannot open the port: /dev/ttyS9")))
        << err.toStdString();
    const QJsonObject doc = json();
    // The attachment's trace written before the failure is kept in the document.
    EXPECT_EQ(texts(doc["trace"]), QStringList{"Set dcb error"});
    EXPECT_TRUE(doc["error"].toString().contains(QStringLiteral("/dev/ttyS9")));
    EXPECT_TRUE(doc["status"].toArray().isEmpty());  // no pass ran
}

TEST_F(CliRunTest, InterruptEndsTheRunAfterThePassWithWhatWasGathered) {
    bool stopSeen = false;
    // Calls the signal handler directly from inside the read, so the stop arrives while the pass
    // is running.
    screen.onRead = [&] {
        cli::onInterruptSignal(SIGINT);  // as if Ctrl-C came during the pass
        stopSeen = host->stopRequested();
    };
    EXPECT_EQ(run({"回显", "--press", "读数据", "--set", "地址=99", "--press", "读数据", "--",
                   "框架测试", "--press", "运行"}),
              130);
    EXPECT_TRUE(stopSeen);
    const QJsonObject doc = json();
    EXPECT_TRUE(doc["interrupted"].toBool());
    const QJsonArray screens = doc["screens"].toArray();
    // Only the first screen is reported. The --set, the second press and the framework screen
    // never run.
    ASSERT_EQ(screens.size(), 1);
    // The pass's own text, then that it was stopped.
    EXPECT_EQ(texts(screens[0][QStringLiteral("status")]), (QStringList{"正在抄读", "已停止"}));
    EXPECT_EQ(framework.m_runs, 0);
    // The next run starts afresh: its host sees no stop during its pass.
    stopSeen = true;
    // stopSeen starts true, so only a real read that sees no stop can clear it.
    screen.onRead = [&] { stopSeen = host->stopRequested(); };
    EXPECT_EQ(run({"回显", "--press", "读数据"}), 0);
    EXPECT_FALSE(stopSeen);
}

TEST_F(CliRunTest, SettingsFileThatIsNoSettingsFileIsRefusedAndLeftAlone) {
    QFile letter(dir.filePath(QStringLiteral("letter.txt")));
    ASSERT_TRUE(letter.open(QIODevice::WriteOnly));
    letter.write("Dear meter,\nplease answer.\n");
    letter.close();
    // A directory, a plain text file and /dev/null are each refused as a settings file.
    for (const QString& path : {dir.path(), letter.fileName(), QStringLiteral("/dev/null")}) {
        QStringList a{QStringLiteral("--settings"), path, QStringLiteral("--setting"),
                      QStringLiteral("MLYS=0"), QStringLiteral("--list")};
        cli::Program program{.name = QStringLiteral("test-cli"),
                             .attach = [](cli::LinkSetup&, QString&) {
                                 ADD_FAILURE() << "attached";
                                 return std::make_unique<cli::Attachment>();
                             }};
        QString o, e;
        QTextStream os(&o), es(&e);
        // Exit code 2, with the offending path named in stderr.
        EXPECT_EQ(cli::runCli(program, a, os, es), 2) << path.toStdString();
        es.flush();
        EXPECT_TRUE(e.contains(path)) << e.toStdString();
    }
    ASSERT_TRUE(letter.open(QIODevice::ReadOnly));
    // The --setting override must not have written into the refused file.
    EXPECT_EQ(letter.readAll(), QByteArray("Dear meter,\nplease answer.\n"));
}

TEST(CliPort, PortOverrideMapsComNumbersAndPaths) {
    platform::MemorySettingsStore base;
    // Writes go to the overlay over base, so the port choice lasts only as long as the overlay.
    platform::OverlaySettingsStore settings(base);
    QString error;
    const QString s = QStringLiteral("kvl485");
    ASSERT_TRUE(
        cli::overridePort(settings, s, QStringLiteral("COMPORT"), QStringLiteral("com4"), error));
    EXPECT_EQ(settings.readInt(s, QStringLiteral("COMPORT"), 0), 4);
    ASSERT_TRUE(cli::overridePort(settings, s, QStringLiteral("COMPORT"),
                                  QStringLiteral("/dev/pts/7"), error));
    // A device path selects port 1 and stores the path under the COM1 key.
    EXPECT_EQ(settings.readInt(s, QStringLiteral("COMPORT"), 0), 1);
    EXPECT_EQ(settings.readText(s, QStringLiteral("COM1"), {}), QStringLiteral("/dev/pts/7"));
    EXPECT_FALSE(base.contains(s, QStringLiteral("COM1")));  // nothing stored for good
    EXPECT_FALSE(
        cli::overridePort(settings, s, QStringLiteral("COMPORT"), QStringLiteral("tty"), error));
}

}  // namespace
