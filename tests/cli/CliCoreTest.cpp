#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextStream>

#include "cli/core/CliOptions.h"
#include "cli/core/CliRunner.h"
#include "cli/core/ControlLookup.h"
#include "common/platform/SettingsStore.h"
#include "common/platform/UserHost.h"

using cli::Action;
using screen::ButtonRole;
using screen::Control;
using screen::ControlKind;

namespace {

QStringList args(std::initializer_list<const char*> list) {
    QStringList out;
    for (const char* a : list) out << QString::fromUtf8(a);
    return out;
}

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
    ASSERT_EQ(o.settings.size(), 2u);
    EXPECT_EQ(o.settings[1].first, QStringLiteral("ZJYS"));
    EXPECT_EQ(o.port, QStringLiteral("COM3"));
    EXPECT_TRUE(o.yes);
    EXPECT_EQ(o.screen, QStringLiteral("综合信息(&Z)"));
    ASSERT_EQ(o.actions.size(), 7u);
    EXPECT_EQ(o.actions[0].kind, Action::Kind::Set);
    EXPECT_EQ(o.actions[0].caption, QStringLiteral("地址"));
    EXPECT_EQ(o.actions[0].text, QStringLiteral("1234"));
    EXPECT_EQ(o.actions[2].kind, Action::Kind::Untick);
    EXPECT_EQ(o.actions[5].text, QStringLiteral("5=6"));
    EXPECT_EQ(o.actions[6].kind, Action::Kind::Press);

    ASSERT_TRUE(cli::parseOptions(args({"--list"}), o, error));
    EXPECT_TRUE(o.list);
    EXPECT_FALSE(o.yes);  // --no is the default
}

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
    };
    for (const auto& [arguments, reason] : cases) {
        cli::Options o;
        QString error;
        EXPECT_FALSE(cli::parseOptions(arguments, o, error)) << arguments.join(' ').toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(reason))) << error.toStdString();
    }
}

// Two groups with equal captions inside, as the settings dialog has.
std::vector<Control> levelControls(int* send, int* receive, int* sendRts, bool* enable,
                                   QString* text) {
    const QStringList levels{QStringLiteral("高"), QStringLiteral("低")};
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
    const std::vector<ControlKind> text{ControlKind::Text, ControlKind::Integer};
    QString error;
    EXPECT_EQ(cli::findControl(controls, QStringLiteral("地址"), text, error), 4);
    EXPECT_EQ(cli::findControl(controls, QStringLiteral("地址(&D)"), text, error), 4);
    EXPECT_EQ(cli::findControl(controls, QStringLiteral("DTR控制/DTREnable"), {ControlKind::Check},
                               error),
              0);
    // Read-only fields cannot be set.
    EXPECT_EQ(cli::findControl(controls, QStringLiteral("结果/高"), text, error), -1);
    EXPECT_TRUE(error.contains(QStringLiteral("cannot be changed")));
    EXPECT_EQ(cli::findControl(controls, QStringLiteral("DTREnable"), text, error), -1);

    struct Case {
        const char* query;
        int control;
        int entry;
    };
    for (const Case& k : {Case{"DTR控制/发送时/低", 1, 1}, Case{"DTR控制/接收时/高", 2, 0},
                          Case{"RTS控制/高", 3, 0}, Case{"RTS控制/发送时/低", 3, 1}}) {
        const cli::Choice choice = cli::findChoice(controls, QString::fromUtf8(k.query), error);
        EXPECT_EQ(choice.control, k.control) << k.query << " " << error.toStdString();
        EXPECT_EQ(choice.entry, k.entry) << k.query;
    }
    for (const char* bad : {"高", "发送时/高", "DTR控制/低", "中"}) {
        error.clear();
        EXPECT_EQ(cli::findChoice(controls, QString::fromUtf8(bad), error).control, -1) << bad;
        EXPECT_FALSE(error.isEmpty());
    }
    cli::findChoice(controls, QStringLiteral("发送时/高"), error);
    EXPECT_TRUE(error.contains(QStringLiteral("\"DTR控制/发送时/高\"")) &&
                error.contains(QStringLiteral("\"RTS控制/发送时/高\"")))
        << error.toStdString();
}

TEST(ControlLookup, FindsScreensWithOrWithoutAccessKey) {
    std::vector<screen::ScreenEntry> entries{
        {.menu = QStringLiteral("安徽三相表(&A)"),
         .caption = QStringLiteral("综合信息(&Z)"),
         .open = [] { return static_cast<screen::Screen*>(nullptr); }},
        {.menu = QStringLiteral("通信协议(&T)"), .caption = QStringLiteral("浙江协议(单相表)(&Z)")},
    };
    QString error;
    EXPECT_EQ(cli::findScreen(entries, QStringLiteral("综合信息"), error), 0);
    EXPECT_EQ(cli::findScreen(entries, QStringLiteral("综合信息(&Z)"), error), 0);
    EXPECT_EQ(cli::findScreen(entries, QStringLiteral("安徽三相表/综合信息"), error), 0);
    EXPECT_EQ(cli::findScreen(entries, QStringLiteral("浙江协议(单相表)"), error), -1);
    EXPECT_TRUE(error.contains(QStringLiteral("not available")));
    EXPECT_EQ(cli::findScreen(entries, QStringLiteral("时段费率"), error), -1);
    EXPECT_TRUE(error.contains(QStringLiteral("no screen")));
}

// A screen whose read button reports through the host the run attached.
class EchoScreen final : public screen::Screen {
public:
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
        return {
            {.caption = QStringLiteral("读数据(&R)"),
             .handler =
                 [this] {
                     host->showStatus(QStringLiteral("正在抄读") + address);
                     host->traffic(false, {0x68, static_cast<std::uint8_t>(count)});
                     if (host->confirm(QStringLiteral("现在准备写数据，确定吗？")))
                         host->message(QStringLiteral("写了"));
                 }},
            {.caption = QStringLiteral("退出"), .role = ButtonRole::Close},
        };
    }
    platform::UserHost* host = nullptr;
    QString address;
    int count = 1;
    bool all = false;
    int rate = -1;
};

class EchoCatalog final : public screen::ScreenCatalog {
public:
    explicit EchoCatalog(EchoScreen& s) : m_screen(s) {}
    std::vector<screen::ScreenEntry> entries() override {
        return {{.menu = QStringLiteral("测试(&C)"),
                 .caption = QStringLiteral("回显(&E)"),
                 .open = [this] { return &m_screen; },
                 .closed = [this](screen::Screen*) { ++closings; }}};
    }
    int closings = 0;

private:
    EchoScreen& m_screen;
};

class CliRunTest : public ::testing::Test {
protected:
    int run(std::initializer_list<const char*> list) {
        QTemporaryDir dir;
        QStringList a{QStringLiteral("--settings"), dir.filePath(QStringLiteral("s.ini"))};
        a << args(list);
        cli::Program program{
            .name = QStringLiteral("test-cli"),
            .settingsName = QStringLiteral("Test"),
            .section = QStringLiteral("kvl485"),
            .attach =
                [this](cli::LinkSetup& setup, QString&) {
                    screen.host = &setup.host;
                    seenMlys = setup.settings.readInt(QStringLiteral("kvl485"),
                                                      QStringLiteral("MLYS"), 800);
                    return std::make_unique<cli::Attachment>();
                },
            .catalog = [this] { return std::make_unique<EchoCatalog>(screen); },
        };
        out.clear();
        err.clear();
        QTextStream o(&out), e(&err);
        const int code = cli::runCli(program, a, o, e);
        o.flush();
        e.flush();
        return code;
    }
    QJsonObject json() const { return QJsonDocument::fromJson(out.toUtf8()).object(); }

    EchoScreen screen;
    QString out, err;
    int seenMlys = 0;
};

TEST_F(CliRunTest, PrintsTheDocumentAfterActionsInOrder) {
    ASSERT_EQ(
        run({"--setting", "MLYS=0", "回显", "--set", "地址=12", "--set", "次数=3", "--tick", "全部",
             "--choose", "2400", "--press", "读数据", "--set", "地址=34", "--press", "读数据(&R)"}),
        0)
        << err.toStdString();
    EXPECT_EQ(seenMlys, 0);
    const QJsonObject doc = json();
    EXPECT_EQ(doc["controls"].toObject(),
              (QJsonObject{{"地址", "34"}, {"次数", 3}, {"全部", true}, {"速率", "2400"}}));
    EXPECT_EQ(doc["status"].toArray(), (QJsonArray{"正在抄读12", "正在抄读34"}));
    EXPECT_EQ(doc["messages"].toArray(), QJsonArray{});  // --no is the default
    ASSERT_EQ(doc["confirmations"].toArray().size(), 2);
    EXPECT_EQ(doc["confirmations"][0]["answer"].toBool(true), false);
    const QJsonArray traffic = doc["traffic"].toArray();
    ASSERT_EQ(traffic.size(), 2);
    EXPECT_EQ(traffic[0]["dir"].toString(), QStringLiteral("sent"));
    EXPECT_EQ(traffic[0]["bytes"].toString(), QStringLiteral("68 03"));
    EXPECT_TRUE(traffic[1]["t_ms"].isDouble());
    EXPECT_GE(traffic[1]["t_ms"].toInt(), traffic[0]["t_ms"].toInt());
}

TEST_F(CliRunTest, SetCallsTheEditHookBeforeTheNextAction) {
    ASSERT_EQ(run({"回显", "--set", "地址=ab", "--press", "读数据"}), 0) << err.toStdString();
    EXPECT_EQ(json()["status"].toArray(), QJsonArray{"正在抄读AB"});
    EXPECT_EQ(json()["controls"].toObject()["地址"].toString(), QStringLiteral("AB"));
}

TEST_F(CliRunTest, YesAnswersConfirmationsAndCloseRunsTheClosingStep) {
    ASSERT_EQ(run({"--yes", "回显(&E)", "--press", "读数据", "--press", "退出"}), 0);
    EXPECT_EQ(json()["messages"].toArray(), QJsonArray{"写了"});
}

TEST_F(CliRunTest, BadCaptionsAndValuesAreErrorsBeforeAnythingIsSent) {
    const std::vector<std::pair<std::vector<const char*>, const char*>> cases = {
        {{"回显", "--press", "读数据", "--set", "站号=1"}, "no such control"},
        {{"回显", "--press", "读数据", "--choose", "4800"}, "no radio button"},
        {{"回显", "--press", "读数据", "--tick", "地址"}, "no such control"},
        {{"回显", "--set", "次数=10", "--press", "读数据"}, "1 和 9"},
        {{"回显", "--set", "地址=12345", "--press", "读数据"}, "4"},
        {{"回显", "--press", "写数据"}, "no button"},
        {{"综合信息"}, "no screen"},
    };
    for (const auto& [list, reason] : cases) {
        QStringList a;
        for (const char* s : list) a << QString::fromUtf8(s);
        QTemporaryDir dir;
        a.prepend(dir.filePath(QStringLiteral("s.ini")));
        a.prepend(QStringLiteral("--settings"));
        cli::Program program{
            .name = QStringLiteral("test-cli"),
            .settingsName = QStringLiteral("Test"),
            .section = QStringLiteral("kvl485"),
            .attach = [this](cli::LinkSetup& setup, QString&) -> std::unique_ptr<cli::Attachment> {
                screen.host = &setup.host;
                return std::make_unique<cli::Attachment>();
            },
            .catalog = [this] { return std::make_unique<EchoCatalog>(screen); },
        };
        QString o, e;
        QTextStream os(&o), es(&e);
        EXPECT_EQ(cli::runCli(program, a, os, es), 2) << a.join(' ').toStdString();
        es.flush();
        os.flush();
        EXPECT_TRUE(e.contains(QString::fromUtf8(reason))) << e.toStdString();
        EXPECT_TRUE(o.isEmpty());
    }
}

TEST(CliPort, PortOverrideMapsComNumbersAndPaths) {
    platform::MemorySettingsStore base;
    platform::OverlaySettingsStore settings(base);
    QString error;
    const QString s = QStringLiteral("kvl485");
    ASSERT_TRUE(
        cli::overridePort(settings, s, QStringLiteral("COMPORT"), QStringLiteral("com4"), error));
    EXPECT_EQ(settings.readInt(s, QStringLiteral("COMPORT"), 0), 4);
    ASSERT_TRUE(cli::overridePort(settings, s, QStringLiteral("COMPORT"),
                                  QStringLiteral("/dev/pts/7"), error));
    EXPECT_EQ(settings.readInt(s, QStringLiteral("COMPORT"), 0), 1);
    EXPECT_EQ(settings.readText(s, QStringLiteral("COM1"), {}), QStringLiteral("/dev/pts/7"));
    EXPECT_FALSE(base.contains(s, QStringLiteral("COM1")));  // nothing stored for good
    EXPECT_FALSE(
        cli::overridePort(settings, s, QStringLiteral("COMPORT"), QStringLiteral("tty"), error));
}

}  // namespace
