/*
 * Runs the Quarvel application in demo mode inside a GUI test. Each fixture builds a CQuarvelApp
 * with a twelve-digit demo meter address and a settings file in its own temporary directory, then
 * calls InitInstance(false). Tests reach the running app through g_comm, document(), mainFrame()
 * and link(). They cover the settings dialog's device lists, refusing a file that is not a traffic
 * log, the traffic history window, and screens opened from menu actions. Modal screens are driven
 * by a zero-delay timer queued before the action is triggered, and results are read after
 * trigger() returns.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "common/platform/NetworkPortName.h"
#include "common/platform/PortNames.h"
#include "common/platform/SettingsStore.h"
#include "common/screen_qt/ScreenDialog.h"
#include "common/screen_qt/TrafficHistory.h"
#include "common/screen_qt/TrafficHistoryWindow.h"
#include "quarvel/link/CommandCycle.h"
#include "quarvel/link/Communication.h"
#include "quarvel/shell/CommDlg1.h"
#include "quarvel/shell/MainFrm.h"
#include "quarvel/shell/Quarvel.h"
#include "quarvel/shell/QuarvelDoc.h"
#include "quarvel/shell/QuarvelLink.h"
#include "quarvel/shell/QuarvelScreens.h"
#include "quarvel/shell/QuarvelView.h"
#include "sim/MeterSim.h"
#include "tests/support/GuiTestMain.h"

namespace {

class QuarvelDesktop : public ::testing::Test {
protected:
    // app(options()) relies on dir being declared before app: members are built in declaration
    // order, and options() uses dir.
    QuarvelDesktop() : app(options()) { app.InitInstance(false); }
    quarvel::AppOptions options() {
        quarvel::AppOptions o;
        o.demo = true;
        o.demoAddress = QStringLiteral("112233445566");
        o.settingsFile = dir.filePath(QStringLiteral("Quarvel.ini"));
        return o;
    }
    QTemporaryDir dir;
    quarvel::CQuarvelApp app;
};

TEST_F(QuarvelDesktop, SettingsOfferThePresentDevicesAndMarkAMissingOne) {
    const QString missing = dir.filePath(QStringLiteral("ttyUSB9"));
    // Section kvl485, key COM3; the path is never created.
    quarvel::g_comm->settings().writeText(QStringLiteral("kvl485"), QStringLiteral("COM3"),
                                          missing);
    quarvel::CCommDlg1 dialog;
    dialog.opening();
    // m_devices is zero-based, so COM3 is at index 2.
    EXPECT_EQ(dialog.m_devices[2], missing);
    int devices = 0;
    for (const screen::Control& c : dialog.controls()) {
        if (c.group != QStringLiteral("串口设备")) continue;
        ++devices;
        EXPECT_EQ(c.choices,
                  platform::presentSerialDevices() + QStringList{platform::kNetworkPortChoice})
            << c.caption.toStdString();
        if (c.caption == QStringLiteral("COM3")) {
            EXPECT_EQ(c.unit, QStringLiteral("(不存在)"));
        }
    }
    // There must be exactly one device control per port, kPorts in all.
    EXPECT_EQ(devices, quarvel::CCommDlg1::kPorts);
}

TEST_F(QuarvelDesktop, AFileThatIsNoTrafficLogIsRefusedAndTheViewKeepsItsLines) {
    quarvel::CQuarvelDoc& doc = app.document();
    // The view's earlier contents, which a refused open must leave untouched.
    doc.setLines({QStringLiteral("0 68 01")});
    const QString other = dir.filePath(QStringLiteral("notes.txt"));
    QFile file(other);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Plain ini text: readable, but not a traffic log.
    file.write("[kvl485]\nCOMPORT=2\n");
    file.close();
    QString error;
    EXPECT_FALSE(doc.open(other, &error));
    EXPECT_EQ(error, QStringLiteral("不是通信记录文件"));
    EXPECT_EQ(doc.lines(), QStringList{QStringLiteral("0 68 01")});

    // An empty file is an empty log.
    const QString empty = dir.filePath(QStringLiteral("empty.txt"));
    QFile blank(empty);
    ASSERT_TRUE(blank.open(QIODevice::WriteOnly));
    blank.close();
    // A zero-byte file opens as a log with no lines.
    EXPECT_TRUE(doc.open(empty, &error)) << error.toStdString();
}

TEST_F(QuarvelDesktop, EveryFrameOfTheRunReachesTheHistoryWindowFromTheViewMenu) {
    const quarvel::Bytes header = quarvel::BuildAddressHeader(QStringLiteral("AAAAAAAAAAAA"));
    ASSERT_TRUE(quarvel::g_comm->SendFrame(
        quarvel::BuildRequest(header, 0x01, {0x10, 0x90}, quarvel::CycleSettings{})));
    // The request goes to the demo meter and CheckReply takes the answer; both end up in the main
    // frame's history.
    quarvel::g_comm->CheckReply();
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return app.mainFrame().history().entries().size() >= 2; }));
    const auto& entries = app.mainFrame().history().entries();
    EXPECT_FALSE(entries[0].received);
    EXPECT_TRUE(
        entries[0].decoded.startsWith(QStringLiteral("读数据(01)  地址 AAAAAAAAAAAA  标识 9010")))
        << entries[0].decoded.toStdString();
    EXPECT_TRUE(entries[1].received);
    EXPECT_TRUE(entries[1].decoded.startsWith(QStringLiteral("读数据应答(81)")))
        << entries[1].decoded.toStdString();

    QAction* item = app.mainFrame().action(QStringLiteral("通信记录"));
    ASSERT_NE(item, nullptr);
    item->trigger();
    auto* window = app.mainFrame().findChild<screenqt::TrafficHistoryWindow*>();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("通信记录"));
    EXPECT_TRUE(window->isVisible());
    // shownText separates lines with '\n', so newlines plus one must equal the number of entries.
    EXPECT_EQ(window->shownText().count(QLatin1Char('\n')) + 1, static_cast<int>(entries.size()));
}

TEST_F(QuarvelDesktop, TheDemoMetersAddressIsChosenAndShownAcrossPersonas) {
    ASSERT_NE(app.mainFrame().demoAddressPane(), nullptr);
    EXPECT_EQ(app.mainFrame().demoAddressPane()->text(),
              QStringLiteral("模拟电表地址 112233445566"));
    // Every screen opening may switch the persona; the chosen address stays.
    for (const screen::ScreenEntry& entry : app.mainFrame().view()->screens().entries()) {
        if (!entry.available()) continue;
        app.mainFrame().view()->screens().entryOpening(entry);
        EXPECT_EQ(app.mainFrame().demoAddressPane()->text(),
                  QStringLiteral("模拟电表地址 112233445566"))
            << entry.caption.toStdString();
    }
    EXPECT_EQ(app.mainFrame().windowTitle(), QStringLiteral("Quarvel通信测试软件（模拟电表）"));
}

TEST_F(QuarvelDesktop, ScreensOpeningWithTheZeroAddressGetTheDemoMetersAndAreAnswered) {
    for (const char* key : {"MLYS", "RECEIVEDELAY", "ZJYS"})
        app.settings().writeInt(quarvel::kSection, QString::fromLatin1(key), 0);
    struct Case {
        const char* entry;
        const char* tick;  // pressed first, or null
        const char* button;
    };
    // Counts received entries; comparing the count before and after a screen proves the meter
    // answered.
    const auto received = [&] {
        int count = 0;
        for (const auto& entry : app.mainFrame().history().entries()) count += entry.received;
        return count;
    };
    for (const Case& c :
         {Case{"比较时钟", nullptr, "开  始"}, Case{"江苏协议(单相表)", "全  选", "通　信"}}) {
        SCOPED_TRACE(c.entry);
        QString address;
        const int before = received();
        // Queued before trigger(), the timer fires inside the modal dialog's event loop, where
        // activeModalWidget is that dialog.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<screenqt::ScreenDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            // The first line edit holding 12 characters is taken as the address field, and the
            // loop stops once one is found.
            for (int i = 0; i < dialog->controlCount() && address.isEmpty(); ++i)
                if (auto* edit = qobject_cast<QLineEdit*>(dialog->editor(i));
                    edit && edit->text().size() == 12)
                    address = edit->text();
            if (c.tick) dialog->press(QString::fromUtf8(c.tick));
            dialog->press(QString::fromUtf8(c.button));
            // The first answer is enough.
            testing_support::waitUntil(
                [&] { return !dialog->passRunning() || received() > before; });
            // Stop, then wait for the pass to end, then reject, so the dialog does not close
            // mid-pass.
            dialog->stopButton()->click();
            testing_support::waitUntil([&] { return !dialog->passRunning(); });
            dialog->reject();
        });
        app.mainFrame().action(QString::fromUtf8(c.entry))->trigger();
        const QString meter = app.link().meter()->address();
        // A screen that opens with the zero address must get the demo meter's address instead.
        EXPECT_NE(meter, QStringLiteral("000000000000"));
        EXPECT_EQ(address, meter);
        EXPECT_GT(received(), before);
    }
}

TEST_F(QuarvelDesktop, TheJiangsuDisplayWindowFitsItsTitleAndItsBroadcastIsNamedSo) {
    int width = 0;
    QString title;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<screenqt::ScreenDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        // Width and title are read while the dialog is shown.
        width = dialog->width();
        title = dialog->windowTitle();
        dialog->press(QStringLiteral("通  信"));
        testing_support::waitUntil([&] { return !dialog->passRunning(); });
        QApplication::processEvents();
        dialog->reject();
    });
    app.mainFrame().action(QStringLiteral("江苏显示扩展"))->trigger();
    QFont bold = QApplication::font();
    bold.setBold(true);
    // The dialog must be wider than its title in the bold application font, with more than 100
    // pixels to spare.
    EXPECT_GT(width, QFontMetrics(bold).horizontalAdvance(title) + 100) << title.toStdString();
    const auto& entries = app.mainFrame().history().entries();
    ASSERT_FALSE(entries.empty());
    // The last entry is the pass's broadcast, named by the screen's own function name rather than
    // the default name for 0F.
    EXPECT_TRUE(
        entries.back().decoded.startsWith(QStringLiteral("广播显示(0F)  地址 999999999999")))
        << entries.back().decoded.toStdString();
}

}  // namespace

int main(int argc, char** argv) {
    return testing_support::runGuiTests(argc, argv);
}
