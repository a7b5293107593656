// GPS对时 against a receiver on the in-memory line; the clock set is the virtual one.
#include "quarvel/tools/gps/GpsServer.h"
#include "sim/PeriodicDevice.h"
#include "tests/tools/ToolsFixture.h"

namespace {

using namespace tools_test;
using quarvel::CGpsServer;

const QDateTime kStart(QDate(2026, 3, 31), QTime(17, 30, 5), Qt::UTC);

// A receiver that sends one fixed record every second and notes the line
// settings and the device each listen used.
class FixedReceiver : public sim::PeriodicDevice {
public:
    FixedReceiver(platform::Clock& clock, Bytes record)
        : PeriodicDevice(clock, 1000, [record](std::int64_t) { return record; }) {}
    void onLineSettings(const platform::LineSettings& s) override { settings.push_back(s); }
    void onHostPoll(std::int64_t tick, platform::MemoryLine& line) override {
        if (devices.isEmpty() || devices.back() != line.openedDevice())
            devices.push_back(line.openedDevice());
        PeriodicDevice::onHostPoll(tick, line);
    }
    std::vector<platform::LineSettings> settings;
    QStringList devices;
};

Bytes MarchRecord(std::uint8_t hour) {
    return {0x42, hour, 0x30, 0x00, 0x20, 0x26, 0x03, 0x15, 0x00,
            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x24, 0x0D};
}

class GpsScreen : public ToolsFixture {
protected:
    GpsScreen() : ToolsFixture("gps") {}

    void press() { driver.press(QStringLiteral("对   时")); }
    // The simulated receiver takes a letter that chooses its behaviour; the
    // record it had already begun goes out as before, so wait for it to pass.
    void tellReceiver(char mode) {
        line.hostPort().open(QStringLiteral("/dev/ttyS0"));
        line.hostPort().writeByte(static_cast<std::uint8_t>(mode));
        clock.advance(1500);
    }
    // The clock moved only by the time that passed.
    bool clockUntouched() { return clock.nowUtc() == kStart.addMSecs(clock.tickMs()); }
    // The stored line settings: the six keys are as the test left them.
    void expectSettingsUntouched() {
        for (const char* key : {"COMPORT", "DATA", "STOP", "CHECK", "RECEIVEDELAY"})
            EXPECT_FALSE(settings.contains(quarvel::kSection, QString::fromLatin1(key))) << key;
        EXPECT_EQ(settings.readInt(quarvel::kSection, QStringLiteral("BAUD"), 0), 9600);
    }

    CGpsServer screen;
    ScreenDriver driver{screen};
};

TEST_F(GpsScreen, ALockedRecordSetsTheClockAndTheStoredSettingsStay) {
    setInt("BAUD", 9600);
    FixedReceiver receiver(clock, MarchRecord(0x09));
    attach(&receiver);
    driver.choice(QStringLiteral("GPS串口选择")) = 1;  // 串口2
    press();
    attach(nullptr);
    EXPECT_EQ(host.messages,
              (QStringList{QStringLiteral("对时成功"), QStringLiteral("已与卫星对准!"),
                           QStringLiteral("已恢复原来串口设置！")}));
    const QDateTime set(QDate(2026, 3, 15), QTime(1, 30, 0, 500), Qt::UTC);
    EXPECT_GE(clock.nowUtc(), set);
    EXPECT_LT(clock.nowUtc(), set.addMSecs(1000));
    // Listened on COM2 at 4800 8N1, then the port went back to the stored settings.
    EXPECT_EQ(receiver.devices.first(), QStringLiteral("/dev/ttyS1"));
    ASSERT_EQ(receiver.settings.size(), 2u);
    EXPECT_EQ(receiver.settings[0].baud, 4800);
    EXPECT_EQ(receiver.settings[0].parity, platform::Parity::None);
    EXPECT_EQ(receiver.settings[1].baud, 9600);
    EXPECT_EQ(receiver.settings[1].parity, platform::Parity::Even);
    expectSettingsUntouched();
    // Nothing is sent to the receiver; its record is logged as received.
    EXPECT_TRUE(line.hostWritten().empty());
    EXPECT_TRUE(comm.TrafficLog().contains(
        QStringLiteral("1 42 09 30 00 20 26 03 15 00 00 00 00 00 00 00 00 24 0D ")));
}

TEST_F(GpsScreen, StopDuringTheFirstListenSaysSoOnceAndShowsNoBox) {
    setInt("BAUD", 9600);
    FixedReceiver receiver(clock, MarchRecord(0x09));
    attach(&receiver);
    driver.choice(QStringLiteral("GPS串口选择")) = 0;
    const std::int64_t stopAt = clock.tickMs() + 300;  // before the first record
    host.stopWhen = [&] { return clock.tickMs() >= stopAt; };
    press();
    host.stopWhen = nullptr;
    attach(nullptr);
    EXPECT_TRUE(host.messages.isEmpty()) << host.messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(host.status, QStringList{QStringLiteral("已停止")});
    EXPECT_LE(clock.tickMs(), stopAt + 50);
    EXPECT_TRUE(clockUntouched());
    // The port is back on the meter settings.
    ASSERT_EQ(receiver.settings.size(), 2u);
    EXPECT_EQ(receiver.settings[1].baud, 9600);
    expectSettingsUntouched();
}

TEST_F(GpsScreen, EarlyMorningBeijingTimeIsThePreviousDayInUniversalTime) {
    FixedReceiver receiver(clock, MarchRecord(0x05));
    attach(&receiver);
    press();
    attach(nullptr);
    const QDateTime set(QDate(2026, 3, 14), QTime(21, 30, 0, 500), Qt::UTC);
    EXPECT_GE(clock.nowUtc(), set);
    EXPECT_LT(clock.nowUtc(), set.addMSecs(1000));
}

TEST_F(GpsScreen, WithNoPortChosenTheUserIsToldWhichPortIsRead) {
    setInt("BAUD", 9600);
    FixedReceiver receiver(clock, MarchRecord(0x09));
    attach(&receiver);
    press();
    attach(nullptr);
    EXPECT_TRUE(host.status.contains(QStringLiteral("未选择GPS串口，读取串口1（/dev/ttyS0）")));
    EXPECT_EQ(receiver.devices.first(), QStringLiteral("/dev/ttyS0"));
}

TEST_F(GpsScreen, TheSimulatedReceiverSetsTheClockAfterAListenThatBeganMidRecord) {
    setInt("BAUD", 9600);
    tellReceiver('M');
    press();
    EXPECT_EQ(host.messages.first(), QStringLiteral("对时成功"));
    // The receiver sends the clock's own time: the clock stays within a second.
    EXPECT_LT(std::abs(clock.nowUtc().msecsTo(kStart.addMSecs(clock.tickMs()))), 1000);
    expectSettingsUntouched();
}

TEST_F(GpsScreen, ARecordThatDoesNotPassLeavesTheClockAndSaysWhy) {
    struct Case {
        char mode;
        const char* message;
    };
    const Case cases[] = {
        {'U', "GPS接收机没有与卫星对准（第17字节不是“$”），时间不可靠，未对时"},
        {'N', "GPS记录的分钟不是BCD码：5A"},
        {'S', "没有收到GPS接收机的数据（串口1，/dev/ttyS0）"},
    };
    setInt("BAUD", 9600);
    for (const Case& c : cases) {
        host.clear();
        tellReceiver(c.mode);
        press();
        EXPECT_EQ(host.messages, (QStringList{QString::fromUtf8(c.message),
                                              QStringLiteral("已恢复原来串口设置！")}))
            << c.mode;
        EXPECT_TRUE(clockUntouched()) << c.mode;
        expectSettingsUntouched();
    }
    EXPECT_TRUE(host.status.contains(QStringLiteral("超时！")));
}

// Counts the tones a link plays.
class CountingSound final : public platform::Sound {
public:
    void tone(int, int) override { ++tones; }
    int tones = 0;
};

// A record cut short is no time-out: bytes arrived. The listens after it that
// hear nothing show no "超时！" and play no tune; the message names the short record.
TEST_F(GpsScreen, AShortRecordIsNoTimeOut) {
    setInt("BAUD", 9600);
    CountingSound counting;
    quarvel::CCommunication link(line.hostPort(), clock, settings, host, counting);
    quarvel::CommBinding bound(link);
    const Bytes record = MarchRecord(0x09);
    const Bytes fragment(record.begin(), record.begin() + 10);
    bool sent = false;
    sim::PeriodicDevice receiver(clock, 1000, [&sent, fragment](std::int64_t) {
        if (sent) return Bytes{};
        sent = true;
        return fragment;
    });
    attach(&receiver);
    quarvel::g_alarmBeep = 1;
    press();
    quarvel::g_alarmBeep = 0;
    attach(nullptr);
    EXPECT_EQ(host.messages,
              (QStringList{QStringLiteral("GPS数据不完整：收到10个字节，一条记录需18个字节"),
                           QStringLiteral("已恢复原来串口设置！")}));
    EXPECT_FALSE(host.status.contains(QStringLiteral("超时！")))
        << host.status.join(' ').toStdString();
    EXPECT_EQ(counting.tones, 0);
    EXPECT_TRUE(clockUntouched());
}

TEST_F(GpsScreen, APortThatDoesNotOpenIsReportedAndNothingIsStored) {
    setInt("BAUD", 9600);
    line.setOpenFails(true);
    press();
    EXPECT_EQ(host.messages, QStringList{QStringLiteral("用初始化串口失败，请检查串口！")});
    EXPECT_TRUE(clockUntouched());
    expectSettingsUntouched();
}

// A clock the system will not let the program set.
class RefusingClock : public platform::Clock {
public:
    explicit RefusingClock(platform::Clock& inner) : m_inner(inner) {}
    std::int64_t tickMs() override { return m_inner.tickMs(); }
    void sleepMs(std::int64_t ms) override { m_inner.sleepMs(ms); }
    QDateTime nowUtc() override { return m_inner.nowUtc(); }
    bool setSystemUtc(const QDateTime&) override { return false; }
    QString lastError() const override {
        return QStringLiteral("没有设置系统时钟的权限：需要 CAP_SYS_TIME 权限");
    }

private:
    platform::Clock& m_inner;
};

TEST_F(GpsScreen, AClockThatRefusesIsReportedWithWhatIsMissing) {
    setInt("BAUD", 9600);
    RefusingClock refusing(clock);
    quarvel::CCommunication link(line.hostPort(), refusing, settings, host, sound);
    quarvel::CommBinding bound(link);
    FixedReceiver receiver(clock, MarchRecord(0x09));
    attach(&receiver);
    press();
    attach(nullptr);
    EXPECT_EQ(
        host.messages,
        (QStringList{QStringLiteral("对时不成功：没有设置系统时钟的权限：需要 CAP_SYS_TIME 权限"),
                     QStringLiteral("已与卫星对准!"), QStringLiteral("已恢复原来串口设置！")}));
    EXPECT_TRUE(clockUntouched());
    expectSettingsUntouched();
}

TEST(OwnClock, SettingItMovesOnlyTheProgramsTime) {
    platform::VirtualClock host;
    platform::OwnClock own(host);
    const QDateTime before = host.nowUtc();
    const QDateTime gps(QDate(2026, 3, 15), QTime(1, 30, 0, 500), Qt::UTC);
    ASSERT_TRUE(own.setSystemUtc(gps));
    own.sleepMs(250);
    EXPECT_EQ(own.nowUtc(), gps.addMSecs(250));
    EXPECT_EQ(host.nowUtc(), before.addMSecs(250));
    EXPECT_EQ(own.tickMs(), host.tickMs());
    EXPECT_FALSE(own.setSystemUtc(QDateTime()));
}

}  // namespace
