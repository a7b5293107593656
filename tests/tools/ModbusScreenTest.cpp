// The Modbus reader against the simulated Modbus RTU slave on the in-memory line.
#include "quarvel/tools/modbus/Modbus1.h"
#include "tests/tools/ToolsFixture.h"

namespace {

using namespace tools_test;
using quarvel::CModbus1;

// Each test starts with the simulated modbus device and a freshly opened screen. screen is
// declared before driver because driver is built from it.
class ModbusScreen : public ToolsFixture {
protected:
    ModbusScreen() : ToolsFixture("modbus") { screen.opening(); }

    // value and box return references, so a test can read a control or set it by assignment.
    QString& value(const char* caption) {
        return driver.text(QString::fromUtf8(caption) + QStringLiteral("值"));
    }
    bool& box(const char* caption) { return driver.tick(QString::fromUtf8(caption)); }
    void read() { driver.press(QStringLiteral("抄  读")); }

    CModbus1 screen;
    ScreenDriver driver{screen};
};

// COUNTFE and COUNT16 are set high, yet the written bytes are still only the eight-byte request.
// g_replyOk reads 1 after the accepted reply.
TEST_F(ModbusScreen, OneItemIsReadWithABareRtuFrame) {
    // The meter preamble and trailer settings do not wrap a Modbus frame.
    setInt("COUNTFE", 4);
    setInt("COUNT16", 2);
    box("有功总功率") = true;
    read();
    EXPECT_EQ(takeWritten(), (Bytes{0x01, 0x03, 0x04, 0x33, 0x00, 0x02, 0x35, 0x34}));
    EXPECT_EQ(value("有功总功率"), QStringLiteral("3.875000"));
    EXPECT_TRUE(host.status.contains(QStringLiteral("校验和正确!")));
    EXPECT_EQ(quarvel::g_replyOk, 1);
}

// The request spans from the first to the last ticked item. A相电压 at 0421 through C相电流 is 0x12 = 18
// registers, or nine floats, so the seven unticked items between them are filled too, while an
// item past the span stays empty.
TEST_F(ModbusScreen, ASpanFillsEveryItemBetweenFirstAndLast) {
    box("A相电压") = true;
    box("C相电流") = true;
    read();
    EXPECT_EQ(takeWritten(), (Bytes{0x01, 0x03, 0x04, 0x21, 0x00, 0x12, 0x94, 0xFD}));
    const char* expected[][2] = {
        {"A相电压", "10.500000"},  {"B相电压", "10.250000"},  {"C相电压", "10.750000"},
        {"AB相电压", "18.250000"}, {"BC相电压", "18.500000"}, {"CA相电压", "18.125000"},
        {"A相电流", "125.500000"}, {"B相电流", "126.250000"}, {"C相电流", "124.750000"},
    };
    for (const auto& [caption, text] : expected)
        EXPECT_EQ(value(caption), QString::fromUtf8(text)) << caption;
    EXPECT_TRUE(value("有功总功率").isEmpty());

    // All 31 at once: one request of 62 registers, the last item filled too.
    box("最大需量") = true;
    // With the last item also ticked, the span grows to 0x3E = 62 registers.
    read();
    EXPECT_EQ(takeWritten(), (Bytes{0x01, 0x03, 0x04, 0x21, 0x00, 0x3E, 0x95, 0x20}));
    EXPECT_EQ(value("正向有功总"), QStringLiteral("123456.500000"));
    EXPECT_EQ(value("最大需量"), QStringLiteral("4.125000"));
}

// slaveOf reads the text as hex and pads it with zeros in front: "5" and "05" both give 05,
// lower-case "a" gives 0A, and empty text gives 00.
TEST_F(ModbusScreen, SlaveAddressIsPaddedInFront) {
    struct Case {
        const char* text;
        std::uint8_t slave;
    };
    for (const Case& c : {Case{"5", 0x05}, Case{"05", 0x05}, Case{"1", 0x01}, Case{"F1", 0xF1},
                          Case{"", 0x00}, Case{"a", 0x0A}})
        EXPECT_EQ(CModbus1::slaveOf(QString::fromLatin1(c.text)), c.slave) << c.text;

    driver.text(QStringLiteral("表地址")) = QStringLiteral("5");
    box("A相电压") = true;
    read();  // slave 05 is not on the line
    EXPECT_EQ(takeWritten(), (Bytes{0x05, 0x03, 0x04, 0x21, 0x00, 0x02, 0x94, 0xB5}));
    // With no slave 05 on the line, the read ends with the timeout status and the value stays
    // empty.
    EXPECT_EQ(host.lastStatus(), QStringLiteral("超时！"));
    EXPECT_TRUE(value("A相电压").isEmpty());
}

// The simulated device answers at F1, F2 and F3 with a different fault each, and does not answer
// at 07. g_replyOk is 1 only for the case whose reply is accepted.
TEST_F(ModbusScreen, EachFaultOfTheSlaveIsToldApart) {
    struct Case {
        const char* slave;
        const char* status;  // last status text
        bool filled;
        int replyOk;
    };
    const Case cases[] = {
        {"F1", "校验和错误!", false, 0},
        {"F2", "校验和正确!", true, 1},  // a stray byte after a good reply
        {"F3", "Modbus异常应答：从站设备故障(04)", false, 0},
        {"07", "超时！", false, 0},
    };
    for (const Case& c : cases) {
        // Clearing the value and the host status each round keeps one case's result from passing
        // for the next.
        value("A相电压").clear();
        host.clear();
        driver.text(QStringLiteral("表地址")) = QString::fromLatin1(c.slave);
        box("A相电压") = true;
        read();
        EXPECT_EQ(host.lastStatus(), QString::fromUtf8(c.status)) << c.slave;
        EXPECT_EQ(value("A相电压") == QStringLiteral("10.500000"), c.filled) << c.slave;
        EXPECT_EQ(quarvel::g_replyOk, c.replyOk) << c.slave;
    }
}

// Even with a 1000 ms byte delay, every host write in the history (toHost false) carries the tick
// of the first entry, so the request went out in one write.
TEST_F(ModbusScreen, ARequestGoesOutInOneWriteWhateverTheByteDelay) {
    setInt("ZJYS", 1000);
    box("有功总功率") = true;
    read();
    const auto history = line.history();
    ASSERT_FALSE(history.empty());
    for (const auto& e : history)
        if (!e.toHost) EXPECT_EQ(e.tickMs, history.front().tickMs);
    EXPECT_EQ(value("有功总功率"), QStringLiteral("3.875000"));
}

// stopWhen ends the read once six reply bytes are in. Both g_alarmBeep and stopWhen are reset
// right after the read, so nothing carries into the checks below.
TEST_F(ModbusScreen, AReplyCutShortByStopIsNotJudged) {
    // Stop once six bytes of the reply were read: its start is there, its CRC not.
    host.stopWhen = [this] { return line.hostRead().size() >= 6; };
    quarvel::g_alarmBeep = 1;
    box("A相电压") = true;
    read();
    quarvel::g_alarmBeep = 0;
    host.stopWhen = nullptr;
    // Six bytes read and neither CRC status shown means the partial reply was never judged.
    EXPECT_EQ(line.hostRead().size(), 6u);
    EXPECT_FALSE(host.status.contains(QStringLiteral("校验和错误!")));
    EXPECT_FALSE(host.status.contains(QStringLiteral("校验和正确!")));
    EXPECT_EQ(quarvel::g_replyOk, 0);
    EXPECT_TRUE(value("A相电压").isEmpty());
}

// FAILURECOUNT 3 against slave F1, whose reply fails the CRC, makes the same eight-byte request go
// out three times back to back.
TEST_F(ModbusScreen, FailuresCountAgainstTheQuota) {
    setInt("FAILURECOUNT", 3);
    driver.text(QStringLiteral("表地址")) = QStringLiteral("F1");
    box("A相电压") = true;
    read();
    const Bytes once{0xF1, 0x03, 0x04, 0x21, 0x00, 0x02, 0x81, 0xC1};
    Bytes thrice;
    for (int i = 0; i < 3; ++i) thrice.insert(thrice.end(), once.begin(), once.end());
    EXPECT_EQ(takeWritten(), thrice);
}

// A slave whose answer is given by the test.
class FixedReply : public platform::LineDevice {
public:
    explicit FixedReply(Bytes reply) : m_reply(std::move(reply)) {}
    void onHostByte(std::uint8_t, std::int64_t tick, platform::MemoryLine& line) override {
        if (++m_heard % 8 == 0) line.deliverToHost(m_reply, tick + 20);
    }

private:
    Bytes m_reply;
    int m_heard = 0;
};

TEST_F(ModbusScreen, NotANumberAndInfinityAreShownAsSuch) {
    // The reply is 01 03 08 followed by two floats, 7F C0 00 00 and FF 80 00 00, for the four
    // registers of A相电压 and B相电压.
    FixedReply slave(
        {0x01, 0x03, 0x08, 0x7F, 0xC0, 0x00, 0x00, 0xFF, 0x80, 0x00, 0x00, 0x23, 0x43});
    attach(&slave);
    box("A相电压") = true;
    box("B相电压") = true;
    read();
    EXPECT_EQ(value("A相电压"), QStringLiteral("NaN"));
    EXPECT_EQ(value("B相电压"), QStringLiteral("-Inf"));
    // The line is detached before the local slave goes out of scope, so the line never refers to a
    // destroyed device.
    attach(nullptr);
}

TEST_F(ModbusScreen, ClearAllUnticksAndKeepsValuesAndOpeningResetsTheAddress) {
    box("A相电压") = true;
    read();
    driver.text(QStringLiteral("表地址")) = QStringLiteral("7");
    // 全清 unticks the boxes but leaves the values, while opening() sets the address back to 01.
    driver.press(QStringLiteral("全  清"));
    EXPECT_FALSE(box("A相电压"));
    EXPECT_EQ(value("A相电压"), QStringLiteral("10.500000"));
    screen.opening();
    EXPECT_EQ(driver.text(QStringLiteral("表地址")), QStringLiteral("01"));

    // This call discards the earlier request, so the check below sees only what the next read
    // writes.
    takeWritten();
    read();  // nothing ticked: nothing is sent
    EXPECT_TRUE(takeWritten().empty());
}

TEST_F(ModbusScreen, EveryControlCanBeNamed) {
    anhui_test::ExpectAddressableControls(screen);
}

}  // namespace
