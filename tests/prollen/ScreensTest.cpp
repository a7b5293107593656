/*
 * Drives each Prollen settings screen and the startup routine against the simulated meter, then
 * checks what they leave in the "test" settings section, on the line and in the recording host.
 * Every screen is used the same way. opening() loads stored values into its public m_ fields, the
 * test edits those fields, and confirm() writes them back. confirm() often asks the host a
 * question, whose answer is taken from host.answers. The device-less test builds its own link over
 * the system line instead of the fixture, so the open failure comes from a path that does not
 * exist.
 */
#include <QTemporaryDir>

#include "SimFixture.h"
#include "prollen/app/screens/MenuCommands.h"
#include "prollen/app/screens/OptionsSetup.h"
#include "prollen/app/screens/PasswordChange.h"
#include "prollen/app/screens/PortSettings.h"
#include "prollen/app/screens/ProllenCatalog.h"
#include "prollen/app/screens/ProllenLink.h"
#include "prollen/app/screens/RateChange.h"
#include "prollen/app/screens/SlaveSetup.h"
#include "prollen/app/screens/Startup.h"

namespace prollen_test {
namespace {

// A screen's controls shown by caption, as the command line and tests name them.
const screen::Control* control(std::vector<screen::Control>& controls, const QString& caption,
                               screen::ControlKind kind) {
    // Returns a pointer into the caller's vector, so it stays valid only while that vector lives
    // and is not resized. A caption shared by two controls is told apart by kind, and no match
    // gives nullptr.
    for (const auto& c : controls)
        if (c.caption == caption && c.kind == kind) return &c;
    return nullptr;
}

TEST_F(SimFixture, FirstStartSwitchesTheWaitsOnOnceAndOpensCom1) {
    // The fixture opens the port in SetUp; closing it first makes this a start from a closed port.
    comm.ClosePort();
    // On a profile with none of the three switches stored, startup ticks the waits and fills their
    // texts with 3000, 10 and 1 before opening the port.
    EXPECT_TRUE(prollen::RunStartup(comm));
    EXPECT_EQ(number("CMLDDSJ"), 1);
    EXPECT_EQ(text("MLDDSJ"), QStringLiteral("3000"));
    EXPECT_EQ(number("CZJYS"), 1);
    EXPECT_EQ(text("ZJYS"), QStringLiteral("10"));
    EXPECT_EQ(number("CFSZJYS"), 1);
    EXPECT_EQ(text("FSZJYS"), QStringLiteral("1"));
    // The stored port name COM1 is opened as /dev/ttyS0 with 1200 baud, 5 data bits, even parity
    // and one stop bit, as the next checks require.
    EXPECT_EQ(line.openedDevice(), QStringLiteral("/dev/ttyS0"));
    const auto settings = line.lineSettings();
    EXPECT_EQ(settings.baud, 1200);
    EXPECT_EQ(settings.dataBits, 5);
    EXPECT_EQ(settings.parity, platform::Parity::Even);
    EXPECT_EQ(settings.stopBits, platform::StopBits::One);
    EXPECT_EQ(host.panes,
              (QStringList{QStringLiteral("1:岚溪电子"), QStringLiteral("2:端口  COM1:就绪")}));
    EXPECT_EQ(host.messages, QStringList{QStringLiteral("通讯端口初始化成功")});
    EXPECT_EQ(host.captions, QStringList{QStringLiteral("系统提示")});

    // Later starts keep what the user chose; a port that will not open is reported.
    set("ZJYS", QStringLiteral("25"));
    // ZJYS was changed after the first start, and a second start must not reset it to 10, so the
    // defaults are only written while the switches are absent.
    host.clear();
    line.setOpenFails(true);
    // With the open made to fail, RunStartup returns false and the message carries the line's own
    // reason behind the old failure text.
    EXPECT_FALSE(prollen::RunStartup(comm));
    EXPECT_EQ(text("ZJYS"), QStringLiteral("25"));
    // The old text first, then the port's reason.
    EXPECT_EQ(host.messages, QStringList{QStringLiteral("通讯端口初始化失败\ncannot open /dev/ttyS0")});
}

// Without its device: the texts of old, then which device, why and where to choose
// another (Prollen's own settings screen, never Quarvel's); the pane shows the
// port is not open, at start and at each read that cannot be sent.
TEST(ProllenWithoutDevice, MessagesNameTheDeviceTheReasonAndProllensOwnSettings) {
    // The device file is named inside a fresh temporary directory, so it cannot exist.
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("ttyUSB9"));
    platform::VirtualClock clock;
    platform::MemorySettingsStore store;
    // COM1 in the Prollen section points at the missing path, and the link reads that entry when
    // it opens the port.
    store.writeText(prollen::kSection, QStringLiteral("COM1"), missing);
    testing_support::RecordingHost host;
    prollen::ProllenLink link(prollen::ProllenLink::Line::System, store, host, clock);
    EXPECT_FALSE(prollen::RunStartup(link.comm()));
    ASSERT_EQ(host.messages.size(), 1);
    const QString message = host.messages[0];
    EXPECT_TRUE(message.startsWith(QStringLiteral("通讯端口初始化失败\n"))) << message.toStdString();
    // Each part must appear: the missing path followed by "不存在", the menu route to Prollen's own
    // port settings, and the --demo switch.
    for (const QString& part : {missing + QStringLiteral(" 不存在"),
                                QStringLiteral("“通讯功能 → 端口设置”"), QStringLiteral("--demo")})
        EXPECT_TRUE(message.contains(part)) << message.toStdString();
    // 通信设置 belongs to another program's settings screen and must not be offered here.
    EXPECT_FALSE(message.contains(QStringLiteral("通信设置")));
    EXPECT_EQ(host.panes.back(), QStringLiteral("2:端口  COM1:关闭"));
    EXPECT_TRUE(host.lastStatus().startsWith(QStringLiteral("初始化通信端口失败:无效的端口：")));

    host.clear();
    Bytes out;
    // A read on the closed port fails at once; the status then names the missing device and the
    // pane again shows COM1 as closed.
    EXPECT_FALSE(link.comm().ReadData(0x901F, 4, out));
    EXPECT_TRUE(host.lastStatus().startsWith(QStringLiteral("通迅错误：")));
    EXPECT_TRUE(host.lastStatus().contains(missing)) << host.lastStatus().toStdString();
    EXPECT_EQ(host.panes, QStringList{QStringLiteral("2:端口  COM1:关闭")});
}

TEST_F(SimFixture, PortSettingsPreselectAndStore) {
    prollen::CPortSettings screen(comm);
    struct Case {
        int stop, baud, port;
        int stopIndex, baudIndex, portIndex;
    };
    // Each row gives stored STOP, BAUD and COMPORT and the expected indexes. Stop 10, 20 and 15
    // become 0, 1 and 2; baud 110 is 0, 1200 is 3 and 19200 is 7; ports 3 and 4 give 2 and 3,
    // while 9 and 0 both give 0. A value not in a list, stop 12 or baud 1000, gives -1.
    const Case cases[] = {{20, 19200, 3, 1, 7, 2},
                          {15, 110, 4, 2, 0, 3},
                          {10, 1200, 9, 0, 3, 0},
                          {12, 1000, 0, -1, -1, 0}};
    for (const auto& c : cases) {
        set("STOP", c.stop);
        set("BAUD", c.baud);
        set("COMPORT", c.port);
        screen.opening();
        EXPECT_EQ(screen.m_stopBits, c.stopIndex) << c.stop;
        EXPECT_EQ(screen.m_baud, c.baudIndex) << c.baud;
        EXPECT_EQ(screen.m_port, c.portIndex) << c.port;
    }

    // No rate button chosen: BAUD is left as stored. Declining the question keeps the port.
    screen.m_port = 1;
    screen.m_stopBits = 2;
    screen.m_parity = 1;
    screen.m_dataBits = 3;
    const int opens = line.openCount();
    // The one queued answer declines the reinitialise question, so the line is not reopened even
    // though the new values are stored.
    host.answers = {false};
    screen.confirm();
    EXPECT_EQ(number("COMPORT"), 2);
    EXPECT_EQ(number("STOP"), 15);
    EXPECT_EQ(number("CHECK"), 2);
    EXPECT_EQ(number("DATA"), 8);
    // m_baud is still -1 from the last case, which leaves the stored 1000 untouched.
    EXPECT_EQ(number("BAUD"), 1000);
    EXPECT_EQ(host.confirmations,
              QStringList{QStringLiteral("需要按当前设置重新初始化通信端口吗？")});
    EXPECT_EQ(line.openCount(), opens);

    // Index 6 stands for 9600. With no false queued any more, the port is reopened once at the new
    // rate and success is reported.
    screen.m_baud = 6;
    host.clear();
    screen.confirm();
    EXPECT_EQ(line.openCount(), opens + 1);
    EXPECT_EQ(line.lineSettings().baud, 9600);
    EXPECT_EQ(host.messages, QStringList{QStringLiteral("初始化通信端口成功")});
}

TEST_F(SimFixture, SlaveSetupPadsTheAddressWithZeros) {
    // PASSWORD2 is stored and read back by opening(), while passwords 1 and 3 come out as the
    // preset values checked below.
    store.writeText(QStringLiteral("test"), QStringLiteral("DEVICE"), QString());
    store.writeText(QStringLiteral("test"), QStringLiteral("PASSWORD2"), QStringLiteral("123456"));
    prollen::CSlaveSetup screen(comm);
    screen.opening();
    EXPECT_EQ(screen.m_password1, QStringLiteral("507319"));
    EXPECT_EQ(screen.m_password2, QStringLiteral("123456"));
    EXPECT_EQ(screen.m_password3, QStringLiteral("718264"));
    // Four digits are left-padded with eight zeros to the twelve-digit address, which is stored
    // under both DEVICE and DZY.
    screen.m_address = QStringLiteral("1234");
    screen.confirm();
    EXPECT_EQ(text("DEVICE"), QStringLiteral("000000001234"));
    EXPECT_EQ(text("DZY"), QStringLiteral("000000001234"));
    EXPECT_EQ(text("PASSWORD3"), QStringLiteral("718264"));

    // With a fresh profile the broadcast address is preset.
    platform::MemorySettingsStore fresh;
    // This is a second link over the same line but with an empty store, so no DEVICE exists and
    // opening() presets twelve nines.
    prollen::CProllenComm other(line.hostPort(), clock, fresh, host);
    prollen::CSlaveSetup second(other);
    second.opening();
    EXPECT_EQ(second.m_address, QStringLiteral("999999999999"));
}

TEST_F(SimFixture, OptionsStoreSwitchesAndShowWhatWasStored) {
    set("CMLDDSJ", 1);
    set("MLDDSJ", QStringLiteral("500"));
    // m_delays[1] is the CMLDDSJ/MLDDSJ reply wait and m_delays[0] the CMLYS/MLYS wait. With the
    // switch stored on, the link's reply wait already reads 500.
    prollen::COptionsSetup screen(comm);
    screen.opening();
    EXPECT_TRUE(screen.m_delays[1].enabled);
    EXPECT_EQ(screen.m_delays[1].text, QStringLiteral("500"));
    EXPECT_FALSE(screen.m_delays[0].enabled);
    EXPECT_EQ(screen.m_delays[0].text, QString());
    EXPECT_EQ(comm.replyWaitMs(), 500);

    screen.m_delays[1].enabled = false;
    screen.m_delays[0].enabled = true;
    screen.m_delays[0].text = QStringLiteral("250");
    screen.m_useDtr = true;
    screen.m_dtrLevel = 1;
    screen.m_useRts = false;
    screen.m_rtsLevel = 1;
    // After confirm, the unticked wait keeps its stored text 500 but the link falls back to 3000.
    // An unticked RTS stores level -1 whatever m_rtsLevel held.
    screen.confirm();
    EXPECT_EQ(number("CMLDDSJ"), 0);
    EXPECT_EQ(text("MLDDSJ"), QStringLiteral("500"));
    EXPECT_EQ(comm.replyWaitMs(), 3000);
    EXPECT_EQ(number("CMLYS"), 1);
    EXPECT_EQ(text("MLYS"), QStringLiteral("250"));
    EXPECT_EQ(number("CDTR"), 1);
    EXPECT_EQ(number("RSETDTR"), 1);
    EXPECT_EQ(number("CRTS"), 0);
    EXPECT_EQ(number("RSETRTS"), -1);
    // The screen now shows the stored state: the unticked wait's field is empty.
    EXPECT_EQ(screen.m_delays[1].text, QString());
    EXPECT_EQ(screen.m_rtsLevel, -1);

    // Both the tick box and its field answer to the caption, by kind.
    auto controls = screen.controls();
    const QString caption = QStringLiteral("命令等待超时时间");
    // controls is a local copy, so the pointers the helper returns stay valid for these checks.
    ASSERT_NE(control(controls, caption, screen::ControlKind::Check), nullptr);
    ASSERT_NE(control(controls, caption, screen::ControlKind::Text), nullptr);
}

TEST_F(SimFixture, RateScreenStoresTheRateAndAsksBeforeSending) {
    set("BAUD", 4800);
    // BAUD 4800 preselects index 4; 19200 selects index 2, which the comment pairs with 1200.
    prollen::CRateChange screen(comm);
    screen.opening();
    EXPECT_EQ(screen.m_rate, 4);
    set("BAUD", 19200);
    screen.opening();
    EXPECT_EQ(screen.m_rate, 2);  // 1200

    // Index 5 stores NEWBAUD 9600 before asking. Declining means nothing is sent and no message is
    // shown.
    screen.m_rate = 5;
    host.answers = {false};
    screen.confirm();
    EXPECT_EQ(number("NEWBAUD"), 9600);
    EXPECT_TRUE(line.hostWritten().empty());
    EXPECT_TRUE(host.messages.isEmpty());

    // Index 3 with no queued answer left sends the change, and only a confirmed change moves BAUD
    // to 2400.
    screen.m_rate = 3;
    screen.confirm();
    EXPECT_EQ(number("BAUD"), 2400);
    EXPECT_EQ(host.messages, QStringList{QStringLiteral("波特率更改成功")});

    // A meter that stays silent: the rate stays.
    meter.setNextFault(silentFault());
    host.clear();
    // Index 0 against a silent meter leaves BAUD at 2400 and shows the failure message.
    screen.m_rate = 0;
    screen.confirm();
    EXPECT_EQ(number("BAUD"), 2400);
    EXPECT_EQ(host.messages, QStringList{QStringLiteral("波特率更改失败")});
}

TEST_F(SimFixture, PasswordScreenChangesTheChosenClass) {
    // The meter holds 836147 as its class-0 password, which the screen must send as the superior
    // password.
    ASSERT_TRUE(meter.setPassword(0, QStringLiteral("836147")));
    prollen::CPasswordChange screen(comm);
    screen.opening();
    EXPECT_EQ(screen.m_class, 0);
    EXPECT_TRUE(screen.m_superior.isEmpty());
    screen.m_superior = QStringLiteral("836147");
    screen.m_newPassword = QStringLiteral("246810");
    // Class 1 changes the second password. On success PASSWORD2, PASSCLASS and SURPERPASS are all
    // stored.
    screen.m_class = 1;
    screen.confirm();
    EXPECT_EQ(host.messages, QStringList{QStringLiteral("密码更改成功")});
    EXPECT_EQ(text("PASSWORD2"), QStringLiteral("246810"));
    EXPECT_EQ(number("PASSCLASS"), 1);
    EXPECT_EQ(text("SURPERPASS"), QStringLiteral("836147"));

    host.clear();
    // A wrong superior password makes the meter refuse the change, and the failure message
    // replaces the success one.
    screen.m_superior = QStringLiteral("1");
    screen.confirm();
    EXPECT_EQ(host.messages, QStringList{QStringLiteral("密码更改失败")});
}

TEST_F(SimFixture, MenuCommandsRunFromTheCatalog) {
    prollen::ProllenCatalog catalog(comm);
    // entries() is held in a local, so the pointers find returns point into this copy.
    auto entries = catalog.entries();
    auto find = [&](const QString& caption) -> screen::ScreenEntry* {
        for (auto& e : entries)
            if (e.caption == caption) return &e;
        return nullptr;
    };
    ASSERT_NE(find(QStringLiteral("负荷记录数据（配变表）")), nullptr);
    // This entry is listed but not available to open.
    EXPECT_FALSE(find(QStringLiteral("负荷记录数据（配变表）"))->available());
    EXPECT_EQ(find(QStringLiteral("更改通讯速率"))->prompt,
              QStringLiteral(" 请求用1200bps以外的速率通讯"));

    // The meter starts at another address; the write command sets it to the fixture's DEVICE value
    // 112233445566.
    ASSERT_TRUE(meter.setAddress(QStringLiteral("000000000001")));
    screen::Screen* write = find(QStringLiteral("写设备地址"))->open();
    ASSERT_NE(write, nullptr);
    auto buttons = write->buttons();
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0].caption, QStringLiteral("写设备地址"));
    buttons[0].handler();
    EXPECT_EQ(host.messages, QStringList{QStringLiteral("写设备地址成功")});
    EXPECT_EQ(meter.address(), QStringLiteral("112233445566"));

    meter.setNextFault(silentFault());
    host.clear();
    // command() runs the same action by caption without opening a screen; a silent meter makes it
    // report failure.
    catalog.command(QStringLiteral("写设备地址"))();
    EXPECT_EQ(host.messages, QStringList{QStringLiteral("写设备地址失败")});
}

}  // namespace
}  // namespace prollen_test
