/*
 * Tests the serial-settings screen CCommDlg1. opening loads its members from the kvl485 section of
 * a settings store, and OnConfirm checks them and writes the keys. ScreenDialog wraps the screen
 * in Qt widgets whose buttons are pressed by caption. Confirming maps list indexes to stored
 * values, a too-short command wait is replaced with a warning, and an out-of-range field is
 * refused before anything is written. Through the screen menu, closing a confirmed settings screen
 * reopens the port and reports the result in host messages.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include "common/platform/Clock.h"
#include "common/platform/MemoryLine.h"
#include "common/platform/SettingsStore.h"
#include "common/platform/Sound.h"
#include "common/screen_qt/ScreenDialog.h"
#include "quarvel/link/Communication.h"
#include "quarvel/shell/CommDlg1.h"
#include "quarvel/shell/QuarvelScreens.h"
#include "tests/support/GuiTestMain.h"
#include "tests/support/ScriptedGuiHost.h"

namespace {

const QString kSection = QStringLiteral("kvl485");

class CommDlg1Test : public ::testing::Test {
protected:
    // g_alarmBeep is global and OnConfirm writes it, so it is cleared on both sides of each test
    // to keep one test from leaking into the next.
    CommDlg1Test() { quarvel::g_alarmBeep = 0; }
    ~CommDlg1Test() override { quarvel::g_alarmBeep = 0; }

    // The -999 default tells a missing key apart from any value the dialog stores.
    int key(const char* name, int def = -999) {
        return settings.readInt(kSection, QString::fromLatin1(name), def);
    }
    // The dialog's widget for a control caption.
    QLineEdit* field(screenqt::ScreenDialog& dialog, quarvel::CCommDlg1& screen,
                     const QString& caption) {
        // Matches any control kind and returns nullptr on a miss without failing, and callers use
        // the result directly.
        const auto controls = screen.controls();
        for (int i = 0; i < static_cast<int>(controls.size()); ++i)
            if (controls[i].caption == caption) return qobject_cast<QLineEdit*>(dialog.editor(i));
        return nullptr;
    }

    platform::VirtualClock clock;
    platform::MemoryLine line{clock};
    platform::MemorySettingsStore settings;
    testing_support::ScriptedGuiHost host;
    platform::SilentSound sound{clock};
    quarvel::CCommunication comm{line.hostPort(), clock, settings, host, sound};
    quarvel::CommBinding binding{comm};
};

TEST_F(CommDlg1Test, FreshInstallationStoresTheDialogDefaults) {
    quarvel::CCommDlg1 dialog;
    dialog.opening();
    // An empty store gives these indexes. OnConfirm turns port -1 into COMPORT 0, baud 0 into 300,
    // data -1 into 5, stop 0 into 10 and check -1 into 0.
    EXPECT_EQ(dialog.m_port, -1);  // no port, 300 baud, no data bits, one stop bit, no parity
    EXPECT_EQ(dialog.m_baud, 0);
    EXPECT_EQ(dialog.m_data, -1);
    EXPECT_EQ(dialog.m_stop, 0);
    EXPECT_EQ(dialog.m_check, -1);
    dialog.OnConfirm();
    const std::vector<std::pair<const char*, int>> expected = {
        {"COMPORT", 0},        {"BAUD", 300},       {"DATA", 5},         {"STOP", 10},
        {"CHECK", 0},          {"DTRControl", 0},   {"RTSControl", 0},   {"DTRSend", 0},
        {"DTRReceive", 0},     {"RTSSend", 0},      {"RTSReceive", 0},   {"MMDDSJ", 2000},
        {"ZJYS", 10},          {"MLYS", 800},       {"COUNTFE", 4},      {"COUNT16", 0},
        {"RECEIVEDELAY", 500}, {"SUCCESSCOUNT", 1}, {"FAILURECOUNT", 1},
    };
    for (const auto& [name, value] : expected) EXPECT_EQ(key(name), value) << name;
    EXPECT_TRUE(host.messages.isEmpty());
    // No device differs from the conventional one: no port mapping is written.
    EXPECT_FALSE(settings.contains(kSection, QStringLiteral("COM1")));
    // The port then opened is COM1.
    EXPECT_TRUE(comm.OpenPort());
    EXPECT_EQ(line.openedDevice(), QStringLiteral("/dev/ttyS0"));
}

TEST_F(CommDlg1Test, ChoicesMapToTheirKeys) {
    quarvel::CCommDlg1 dialog;
    dialog.opening();
    dialog.m_port = 6;  // COM7
    dialog.m_baud = 5;  // 9600
    dialog.m_stop = 1;  // 1位半
    dialog.m_data = 2;  // 8位
    dialog.m_check = 4;
    dialog.m_alarmBeep = true;
    dialog.m_devices[2] = QStringLiteral(" /dev/ttyUSB0 ");
    // Worked mappings from the expected keys: port 6 stores 7, data 2 stores 8, stop 1 stores 15
    // and check 4 stores 5. Device slot 2 is saved under COM3 with its spaces trimmed.
    dialog.OnConfirm();
    EXPECT_EQ(key("COMPORT"), 7);
    EXPECT_EQ(key("BAUD"), 9600);
    EXPECT_EQ(key("STOP"), 15);
    EXPECT_EQ(key("DATA"), 8);
    EXPECT_EQ(key("CHECK"), 5);
    EXPECT_EQ(quarvel::g_alarmBeep, 1);
    EXPECT_EQ(settings.readText(kSection, QStringLiteral("COM3"), {}),
              QStringLiteral("/dev/ttyUSB0"));

    // Read back as stored; a baud rate the dialog does not offer shows 300.
    settings.writeInt(kSection, QStringLiteral("BAUD"), 19200);
    settings.writeInt(kSection, QStringLiteral("DTRSend"), 1);
    quarvel::CCommDlg1 again;
    again.opening();
    EXPECT_EQ(again.m_port, 6);
    // 19200 has no list entry, so the baud index falls back to 0, and confirming again overwrites
    // the stored 19200 with 300.
    EXPECT_EQ(again.m_baud, 0);
    EXPECT_EQ(again.m_stop, 1);
    EXPECT_EQ(again.m_dtrSend, 1);
    EXPECT_TRUE(again.m_alarmBeep);
    EXPECT_EQ(again.m_devices[2], QStringLiteral("/dev/ttyUSB0"));
    again.OnConfirm();
    EXPECT_EQ(key("BAUD"), 300);
}

TEST_F(CommDlg1Test, CommandWaitBelowOneSecondStoresTwoSeconds) {
    // 999 and 0 are below 1000, so 2000 is stored and one warning shown; exactly 1000 is kept
    // without a warning. The dialog counts as confirmed in each case.
    for (const auto& [entered, stored, warned] : std::vector<std::tuple<int, int, bool>>{
             {999, 2000, true}, {1000, 1000, false}, {0, 2000, true}}) {
        host.messages.clear();
        quarvel::CCommDlg1 dialog;
        dialog.opening();
        dialog.m_mmddsj = entered;
        dialog.OnConfirm();
        EXPECT_EQ(key("MMDDSJ"), stored) << entered;
        EXPECT_EQ(host.messages.size(), warned ? 1 : 0) << entered;
        if (warned) {
            EXPECT_EQ(host.messages.front(), QStringLiteral("命令等待时间不能小于1000毫秒"));
        }
        EXPECT_TRUE(dialog.confirmed());
    }
}

TEST_F(CommDlg1Test, ByteDelayOver1000IsRefusedAndNothingStored) {
    quarvel::CCommDlg1 screen;
    screenqt::ScreenDialog dialog(screen, host);
    dialog.prepare();
    dialog.show();
    // 1001 is one above the byte-delay limit. Confirming shows the range message, keeps the dialog
    // open and writes no key, not even COMPORT, so the check comes before any write.
    field(dialog, screen, QStringLiteral("字节延时"))->setText(QStringLiteral("1001"));
    dialog.press(QStringLiteral("重新初始化"));
    EXPECT_EQ(host.messages, QStringList{QStringLiteral("请输入一个介于 0 和 1000 之间的整数。")});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(screen.confirmed());
    EXPECT_FALSE(settings.contains(kSection, QStringLiteral("ZJYS")));
    EXPECT_FALSE(settings.contains(kSection, QStringLiteral("COMPORT")));
}

TEST_F(CommDlg1Test, DefaultsThenCancelStoresNothing) {
    quarvel::g_alarmBeep = 1;
    quarvel::CCommDlg1 screen;
    screenqt::ScreenDialog dialog(screen, host);
    dialog.prepare();
    dialog.show();
    // These button defaults differ from what a fresh store gets on confirm, for example MLYS 100
    // here against 800, and MMDDSJ 5000 against 2000.
    dialog.press(QStringLiteral("默认值"));
    EXPECT_EQ(field(dialog, screen, QStringLiteral("命令间延时"))->text(), QStringLiteral("100"));
    EXPECT_EQ(field(dialog, screen, QStringLiteral("命令等待时间"))->text(),
              QStringLiteral("5000"));
    EXPECT_EQ(field(dialog, screen, QStringLiteral("字节延时"))->text(), QStringLiteral("30"));
    EXPECT_EQ(field(dialog, screen, QStringLiteral("接收延时"))->text(), QStringLiteral("550"));
    EXPECT_EQ(field(dialog, screen, QStringLiteral("后置16个数"))->text(), QStringLiteral("1"));
    EXPECT_EQ(field(dialog, screen, QStringLiteral("前导FE个数"))->text(), QStringLiteral("0"));
    EXPECT_TRUE(screen.m_dtrEnable && screen.m_rtsEnable);
    EXPECT_EQ(screen.m_dtrReceive, 1);
    EXPECT_EQ(screen.m_rtsSend, 1);
    // Cancel closes even over a field that would be refused.
    field(dialog, screen, QStringLiteral("字节延时"))->setText(QStringLiteral("x"));
    // Cancel does not validate fields, stores no key and leaves g_alarmBeep as it was before the
    // dialog opened.
    dialog.press(QStringLiteral("取　消"));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(host.messages.isEmpty());
    EXPECT_FALSE(screen.confirmed());
    EXPECT_FALSE(settings.contains(kSection, QStringLiteral("MLYS")));
    EXPECT_EQ(quarvel::g_alarmBeep, 1);
}

TEST_F(CommDlg1Test, DefaultsResetFieldsThatHoldBadTextWithoutRefusing) {
    quarvel::CCommDlg1 screen;
    screenqt::ScreenDialog dialog(screen, host);
    dialog.prepare();
    dialog.show();
    QLineEdit* byteDelay = field(dialog, screen, QStringLiteral("字节延时"));
    QLineEdit* commandDelay = field(dialog, screen, QStringLiteral("命令间延时"));
    // Bad text and an out-of-range number are both overwritten by the default button without a
    // message, and nothing is stored until confirm.
    byteDelay->setText(QStringLiteral("x"));
    commandDelay->setText(QStringLiteral("70000"));
    ASSERT_TRUE(dialog.press(QStringLiteral("默认值")));
    EXPECT_TRUE(host.messages.isEmpty());
    EXPECT_EQ(byteDelay->text(), QStringLiteral("30"));
    EXPECT_EQ(commandDelay->text(), QStringLiteral("100"));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(settings.contains(kSection, QStringLiteral("ZJYS")));
    // Pressed again over new bad text, it resets the field again.
    byteDelay->setText(QStringLiteral("-"));
    ASSERT_TRUE(dialog.press(QStringLiteral("默认值")));
    EXPECT_EQ(byteDelay->text(), QStringLiteral("30"));
    // With the defaults back in the fields, confirming stores them, so ZJYS becomes 30 and MLYS
    // 100.
    ASSERT_TRUE(dialog.press(QStringLiteral("重新初始化")));
    EXPECT_TRUE(host.messages.isEmpty());
    EXPECT_EQ(key("ZJYS"), 30);
    EXPECT_EQ(key("MLYS"), 100);
}

TEST_F(CommDlg1Test, ConfirmFromTheMenuReopensThePortAndReports) {
    quarvel::QuarvelScreens screens;
    // Finds the settings entry by caption; open hands back the screen to cast, and closed is what
    // reopens the port.
    for (const screen::ScreenEntry& entry : screens.entries()) {
        if (entry.caption != quarvel::kSettingsCaption) continue;
        auto* dialog = static_cast<quarvel::CCommDlg1*>(entry.open());
        dialog->opening();
        dialog->m_port = 2;
        dialog->OnConfirm();
        // Closing after OnConfirm reopens the port: m_port 2 opens /dev/ttyS2 and the host gets
        // the success text.
        entry.closed(dialog);
        EXPECT_EQ(line.openedDevice(), QStringLiteral("/dev/ttyS2"));
        EXPECT_EQ(host.messages.back(), QStringLiteral("串口初始化成功！"));
        // Closing the same confirmed screen again while opens fail reports the failure text
        // instead.
        line.setOpenFails(true);
        entry.closed(dialog);
        EXPECT_EQ(host.messages.back(), QStringLiteral("串口初始化失败！"));
        // Closed without confirming: nothing happens.
        auto* cancelled = entry.open();
        const int before = line.openCount();
        // A screen closed without OnConfirm makes no open attempt, so the open count stays the
        // same.
        entry.closed(cancelled);
        EXPECT_EQ(line.openCount(), before);
        // Only the first settings entry is exercised; reaching the end without one fails the test.
        return;
    }
    FAIL() << "no settings entry";
}

}  // namespace
