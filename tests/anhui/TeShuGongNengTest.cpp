/*
 * Drives the Anhui special-functions screen through the fixture's ScreenDriver, simulated meter,
 * host and settings. Opening loads the address and default password, 保存退出 stores them, and 通  信
 * sends each ticked command. The tests compare the bytes written, the meter's resulting state, the
 * status lines, and the messages and confirmations the host recorded. Host records and written
 * bytes build up across presses, so passes drain them with host.clear(), takeWritten() or
 * meter.clearRequests().
 */
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include "AnHuiFixture.h"
#include "quarvel/anhui/AnHuiTeShuGongNeng.h"

namespace anhui_test {
namespace {

// Group caption used to pick the 一级 and 二级 password fields out from other controls.
const QString kPasswords = QStringLiteral("电表密码");

class TeShuGongNengTest : public AnHuiFixture {
protected:
    // Declared before `ui` so it is built first; the driver is bound to this screen.
    quarvel::CAnHuiTeShuGongNeng screen;
    ScreenDriver ui{screen};
};

// The window's side: remembers whether the screen asked to be closed.
class ClosingContext final : public screen::ScreenContext {
public:
    void showFields() override {}
    // Always succeeds, so the save path cannot be stopped by the window side.
    bool takeValues() override { return true; }
    // Recorded so the test can tell whether a save closed the window.
    void close() override { closed = true; }
    bool closed = false;
};

// 保存退出 that cannot save keeps the window open with the values typed and says
// why, naming the settings file; once the file can be written it saves and closes.
TEST_F(TeShuGongNengTest, SaveThatFailsKeepsTheWindowAndNamesTheFile) {
    // A plain file named not-a-folder blocks that path, so a settings file below it cannot be
    // created and the first save fails.
    QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("not-a-folder"));
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString path = blocker + QStringLiteral("/Quarvel.ini");
    // The store points under the blocking file. The expected message naming `path` shows that the
    // screen's save goes through the communication bound here.
    const auto store = platform::QtSettingsStore::fromFile(path);
    quarvel::CCommunication failing{line.hostPort(), clock, *store, host, sound};
    quarvel::CommBinding bound{failing};
    ClosingContext context;
    screen.setContext(&context);
    // Opened before typing, so the typed values are the ones the save must keep.
    screen.opening();
    ui.text(QStringLiteral("设备地址")) = QStringLiteral("2468");
    ui.text(QStringLiteral("一级"), kPasswords) = QStringLiteral("123456");
    ui.press(QStringLiteral("保存退出"));
    // The failed save leaves the window open and keeps both typed values.
    EXPECT_FALSE(context.closed);
    EXPECT_EQ(ui.text(QStringLiteral("设备地址")), "2468");
    EXPECT_EQ(ui.text(QStringLiteral("一级"), kPasswords), "123456");
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_TRUE(host.messages[0].contains(QStringLiteral("设置未能保存"))) << host.messages[0].toStdString();
    EXPECT_TRUE(host.messages[0].contains(path)) << host.messages[0].toStdString();

    // Removing the blocker lets the folder be created, so the second press can write and close.
    ASSERT_TRUE(QFile::remove(blocker));
    ui.press(QStringLiteral("保存退出"));
    EXPECT_TRUE(context.closed);
    // Read through a fresh store on the same path, so the value must have reached the file.
    EXPECT_EQ(platform::QtSettingsStore::fromFile(path)->readText(quarvel::kSection,
                                                                  QStringLiteral("AnHuiAddress"), {}),
              "2468");
    // Still one message: a save that succeeds adds none.
    EXPECT_EQ(host.messages.size(), 1);
    // The context lives on this test's stack, so the screen is detached before the context goes
    // away.
    screen.setContext(nullptr);
}

TEST_F(TeShuGongNengTest, ControlsAreAddressable) {
    ExpectAddressableControls(screen);
    EXPECT_EQ(screen.title(), "特殊功能(此窗口快捷键为“ALT + A”)");
}

TEST_F(TeShuGongNengTest, OpeningShowsTheSavedAddressAndTheDefaultPasswordInAllFourFields) {
    setText("AnHuiAddress", QStringLiteral("1234"));
    setText("AnHui1password", QStringLiteral("111111"));
    // Set before opening to show that opening resets the level to 0.
    ui.choice(QStringLiteral("新密码级别")) = 1;
    screen.opening();
    EXPECT_EQ(ui.text(QStringLiteral("设备地址")), "1234");
    for (const QString& field :
         {ui.text(QStringLiteral("一级"), kPasswords), ui.text(QStringLiteral("二级"), kPasswords),
          ui.text(QStringLiteral("原密码")), ui.text(QStringLiteral("新密码"))})
        EXPECT_EQ(field, "482913");
    EXPECT_EQ(ui.choice(QStringLiteral("新密码级别")), 0);
    EXPECT_EQ(ui.choice(QStringLiteral("原密码级别")), 0);
    // The old-password level is hidden and stays at 0.
    EXPECT_FALSE(ui.control(QStringLiteral("原密码级别")).visible);

    // 保存退出 (also Escape and the close box) stores; 取　消 only keeps the entries.
    EXPECT_EQ(screen.escapeButton(), "保存退出");
    ui.text(QStringLiteral("设备地址")) = QStringLiteral("2468");
    ui.text(QStringLiteral("一级"), kPasswords) = QStringLiteral("123456");
    ui.text(QStringLiteral("二级"), kPasswords) = QStringLiteral("654321");
    ui.press(QStringLiteral("保存退出"));
    EXPECT_EQ(text("AnHuiAddress"), "2468");
    EXPECT_EQ(text("AnHui1password"), "123456");
    EXPECT_EQ(text("AnHui2password"), "654321");
    EXPECT_EQ(screen.password1(), "123456");
    EXPECT_EQ(screen.password2(), "654321");

    ui.text(QStringLiteral("设备地址")) = QStringLiteral("9999");
    ui.press(QStringLiteral("取　消"));
    EXPECT_EQ(text("AnHuiAddress"), "2468");
    EXPECT_EQ(screen.address(), "9999");

    // Reopening reloads the saved address and puts both passwords back to the default, although
    // 123456 and 654321 were saved.
    screen.opening();
    EXPECT_EQ(screen.address(), "2468");
    EXPECT_EQ(screen.password1(), "482913");
    EXPECT_EQ(screen.password2(), "482913");
    // Opening, saving and cancelling never send anything to the meter.
    EXPECT_TRUE(takeWritten().empty());
}

TEST_F(TeShuGongNengTest, DefaultPasswordComesFromTheSettingsAndStoredTextsAreCutToTheirFields) {
    // The AnHuiDefaultPassword setting replaces the built-in default in every password field.
    setText("AnHuiDefaultPassword", QStringLiteral("000001"));
    setText("AnHuiAddress", QStringLiteral("12345678901234567890"));
    screen.opening();
    EXPECT_EQ(screen.password1(), "000001");
    EXPECT_EQ(ui.text(QStringLiteral("新密码")), "000001");
    // The 20-character stored address is cut to its first 12 characters.
    EXPECT_EQ(screen.address(), "123456789012");
}

TEST_F(TeShuGongNengTest, WriteAddressPadsWithZerosAndGoesToTheBroadcastAddress) {
    screen.opening();
    ui.text(QStringLiteral("设备地址")) = QStringLiteral("2468");
    ui.tick(QStringLiteral("写设备地址")) = true;
    ui.press(QStringLiteral("通  信"));
    EXPECT_EQ(takeWritten(),
              (Bytes{0xFE, 0xFE, 0xFE, 0xFE, 0x68, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99,
                     0x68, 0x0A, 0x06, 0x9B, 0x57, 0x33, 0x33, 0x33, 0x33, 0x34, 0x16}));
    // The meter takes the address and, as real meters, does not answer a broadcast.
    EXPECT_EQ(meter.address(), "000000002468");
    // No reply comes back, so the progress text is followed by 超时！.
    EXPECT_EQ(host.status, (QStringList{QStringLiteral("写设备地址"), QStringLiteral("超时！")}));
}

TEST_F(TeShuGongNengTest, BroadcastClockSendsBeijingTimeOfThePcClock) {
    screen.opening();
    ui.tick(QStringLiteral("广播校时")) = true;
    ui.press(QStringLiteral("通  信"));
    // 2026-03-31 17:30:05 UTC is 01:30:05 on 1 April in Beijing.
    EXPECT_EQ(takeWritten(),
              (Bytes{0xFE, 0xFE, 0xFE, 0xFE, 0x68, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99,
                     0x68, 0x08, 0x06, 0x38, 0x63, 0x34, 0x34, 0x37, 0x59, 0x07, 0x16}));
    // The meter's clock now holds the Beijing date, one day after the UTC date.
    EXPECT_EQ(meter.meterTime().date(), QDate(2026, 4, 1));
}

TEST_F(TeShuGongNengTest, RateChangeIsRefusedWithoutAChosenRateAndSendsTheRateCode) {
    screen.opening();
    ui.text(QStringLiteral("设备地址")) = QStringLiteral("1");
    ui.tick(QStringLiteral("更改通信速率为")) = true;
    ui.press(QStringLiteral("通  信"));
    // Without a chosen rate nothing is sent, and one message says why.
    EXPECT_TRUE(takeWritten().empty());
    EXPECT_EQ(host.messages, QStringList{QStringLiteral("请先选择通信速率")});

    ui.choice(QStringLiteral("通信速率")) = 3;  // 9600
    ui.press(QStringLiteral("通  信"));
    EXPECT_EQ(takeWritten(), (Bytes{0xFE, 0xFE, 0xFE, 0xFE, 0x68, 0x01, 0x00, 0x00, 0x00, 0x00,
                                    0x00, 0x68, 0x0C, 0x01, 0x73, 0x51, 0x16}));
    // The simulated meter switched to the chosen rate.
    EXPECT_EQ(meter.baudRate(), 9600);
    // One meter's address: nothing is asked.
    EXPECT_TRUE(host.confirmations.isEmpty());
}

TEST_F(TeShuGongNengTest, CommandsToAnAddressOfEveryMeterAskOnceNamingItBeforeTheWholePass) {
    // One case uses the broadcast address and the other a wildcard. "AA" is zero-padded to
    // 0000000000AA, ten zeros and then AA, before it is named in the question.
    const struct {
        const char* address;
        const char* question;
    } cases[] = {
        {"999999999999", "通信地址999999999999是广播地址，线上所有电表都将执行此命令！确定吗？"},
        {"AA", "通信地址0000000000AA含通配符AA，线上所有地址相符的电表都将执行此命令！确定吗？"},
    };
    for (const auto& c : cases) {
        screen.opening();
        ui.text(QStringLiteral("设备地址")) = QString::fromUtf8(c.address);
        ui.tick(QStringLiteral("广播校时")) = true;
        ui.tick(QStringLiteral("更改通信速率为")) = true;
        ui.choice(QStringLiteral("通信速率")) = 0;
        ui.tick(QStringLiteral("修改密码")) = true;

        // Cancel: not even the clock setting, which comes first, is sent.
        host.clear();
        // The first question is answered no.
        host.answers = {false};
        ui.press(QStringLiteral("通  信"));
        EXPECT_EQ(host.confirmations, QStringList{QString::fromUtf8(c.question)}) << c.address;
        EXPECT_TRUE(takeWritten().empty()) << c.address;

        // OK: one question covers the rate and the password change.
        host.clear();
        meter.clearRequests();
        // This press is answered yes, so the ticked commands run after one question.
        ui.press(QStringLiteral("通  信"));
        EXPECT_EQ(host.confirmations.size(), 1) << c.address;
        // Three requests, one for each ticked command: the clock, the rate and the password.
        EXPECT_EQ(meter.requests().size(), 3u) << c.address;
        // Drained so that the next case starts with nothing written.
        takeWritten();
    }

    // The broadcast commands alone ask nothing: they are broadcast by their nature.
    screen.opening();
    ui.text(QStringLiteral("设备地址")) = QStringLiteral("999999999999");
    ui.tick(QStringLiteral("更改通信速率为")) = false;
    ui.tick(QStringLiteral("修改密码")) = false;
    // Only broadcast commands are ticked, so even the broadcast address asks nothing.
    ui.tick(QStringLiteral("写设备地址")) = true;
    host.clear();
    ui.press(QStringLiteral("通  信"));
    EXPECT_TRUE(host.confirmations.isEmpty());
    EXPECT_FALSE(takeWritten().empty());
}

TEST_F(TeShuGongNengTest, PasswordChangePadsTheOldPasswordAndReportsTheMetersRefusal) {
    screen.opening();
    ui.text(QStringLiteral("设备地址")) = QStringLiteral("1");
    ui.tick(QStringLiteral("修改密码")) = true;
    // The two-digit old password is zero-padded to six digits, 000012, and the padded text is
    // written back to the field.
    ui.text(QStringLiteral("原密码")) = QStringLiteral("12");
    ui.text(QStringLiteral("新密码")) = QStringLiteral("654321");
    ui.choice(QStringLiteral("新密码级别")) = 1;
    ui.press(QStringLiteral("通  信"));
    EXPECT_EQ(takeWritten(),
              (Bytes{0xFE, 0xFE, 0xFE, 0xFE, 0x68, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x68,
                     0x0F, 0x08, 0x33, 0x45, 0x33, 0x33, 0x34, 0x54, 0x76, 0x98, 0x5C, 0x16}));
    EXPECT_EQ(ui.text(QStringLiteral("原密码")), "000012");
    // The meter refuses the padded old password, and its refusal is shown as the status.
    EXPECT_EQ(host.lastStatus(), "有错误信息返回------校验和正确    错误信息为：密码错");
    // A refused change leaves the stored level-2 password at the default.
    EXPECT_EQ(screen.password2(), "482913");
}

TEST_F(TeShuGongNengTest, PasswordChangeReplySetsTheFieldOfItsLevel) {
    // For level 0, password1 and 原密码 take the new password. For level 1 only password2 changes,
    // and 原密码 keeps the default 482913.
    const struct {
        int newLevel;
        const char* password1;
        const char* password2;
        const char* oldPassword;
    } cases[] = {
        {0, "135790", "482913", "135790"},
        {1, "482913", "135790", "482913"},
    };
    for (const auto& c : cases) {
        // Each pass resets the meter's level-0 password because the first pass changes it.
        meter.setPassword(0, QStringLiteral("482913"));
        screen.opening();
        ui.text(QStringLiteral("设备地址")) = QStringLiteral("1");
        ui.tick(QStringLiteral("修改密码")) = true;
        ui.text(QStringLiteral("新密码")) = QStringLiteral("135790");
        ui.choice(QStringLiteral("新密码级别")) = c.newLevel;
        ui.press(QStringLiteral("通  信"));
        EXPECT_EQ(host.lastStatus(), "修改密码成功");
        EXPECT_EQ(screen.password1(), c.password1) << c.newLevel;
        EXPECT_EQ(screen.password2(), c.password2) << c.newLevel;
        EXPECT_EQ(ui.text(QStringLiteral("原密码")), c.oldPassword) << c.newLevel;
        EXPECT_EQ(meter.password(c.newLevel), "135790");
    }
}

TEST_F(TeShuGongNengTest, ShortPasswordChangeReplyChangesNoField) {
    // Replaces the meter's answer to this command with a one-byte reply, too short to name a
    // level.
    meter.setCommandHandler(0x0F, [](sim::MeterSim&, const sim::Request&) {
        return std::optional<sim::Reply>(sim::Reply{0x8F, {0x01}});
    });
    screen.opening();
    ui.text(QStringLiteral("设备地址")) = QStringLiteral("1");
    ui.tick(QStringLiteral("修改密码")) = true;
    ui.text(QStringLiteral("新密码")) = QStringLiteral("135790");
    ui.press(QStringLiteral("通  信"));
    // The short reply still counts as success, but neither password field changes.
    EXPECT_EQ(host.lastStatus(), "修改密码成功");
    EXPECT_EQ(screen.password1(), "482913");
    EXPECT_EQ(screen.password2(), "482913");
}

TEST_F(TeShuGongNengTest, ReplyCodesShowTheScreensOwnTexts) {
    const struct {
        std::uint8_t control;
        const char* status;
    } cases[] = {
        {0x81, "写数据正确------校验和正确"},
        {0x84, "写数据正确------校验和正确"},
        {0x89, "清零成功！"},
        {0x8A, "设置通信地址成功！"},
        {0x8C, "更改通信速率为"},  // no text of its own: the progress text stays
    };
    screen.opening();
    ui.text(QStringLiteral("设备地址")) = QStringLiteral("1");
    ui.tick(QStringLiteral("更改通信速率为")) = true;
    ui.choice(QStringLiteral("通信速率")) = 0;
    for (const auto& c : cases) {
        const std::uint8_t control = c.control;
        // Each pass makes the rate command return that case's reply code with no data.
        meter.setCommandHandler(0x0C, [control](sim::MeterSim&, const sim::Request&) {
            return std::optional<sim::Reply>(sim::Reply{control, {}});
        });
        ui.press(QStringLiteral("通  信"));
        EXPECT_EQ(host.lastStatus(), QString::fromUtf8(c.status)) << int(c.control);
    }
}

// The boxes are ticked in reverse of the screen's order, so the request order shows that the
// screen's own table decides.
TEST_F(TeShuGongNengTest, TickedCommandsRunInTableOrder) {
    screen.opening();
    ui.text(QStringLiteral("设备地址")) = QStringLiteral("1");
    ui.choice(QStringLiteral("通信速率")) = 1;
    for (const char* box : {"修改密码", "更改通信速率为", "广播校时", "写设备地址"})
        ui.tick(QString::fromUtf8(box)) = true;
    ui.press(QStringLiteral("通  信"));
    std::vector<int> controls;
    // Takes the byte at index 8 of each request the meter recorded, so the order can be compared
    // as a list of numbers.
    for (const Bytes& request : meter.requests()) controls.push_back(request.at(8));
    EXPECT_EQ(controls, (std::vector<int>{0x0A, 0x08, 0x0C, 0x0F}));
    EXPECT_EQ(host.status.filter(QStringLiteral("超时！")).size(), 2);  // the two broadcasts
}

}  // namespace
}  // namespace anhui_test
