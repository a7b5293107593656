/*
 * Exercises the zone, period and rate window of the Changsha screen through the fixture's Driver,
 * against a simulated meter whose traffic is captured by takeWritten and whose user-facing output
 * lands in host. The fixture constructor opens the parent screen, fills address 1234 and password
 * 12345678, presses the button that must return this window, and then calls opening() on the
 * window, so every test starts from the window's defaults. The write() and read() helpers choose
 * the direction and press run. The rate tests depend on the fixture's settings store, port and
 * line being shared with the window's communication, because a stored baud and a port re-open are
 * observed through them.
 */
#include "ChangshaFixture.h"
#include "quarvel/regional/changsha/Changsha.h"

namespace changsha_test::shiduan {
namespace {

// The run caption in this window differs in spacing from the parent screen's run caption, so the
// two constants are not interchangeable.
const QString kRun = QStringLiteral("通信");
// Expected status whenever a reply is shorter than the layout of its item, or is missing data
// altogether.
const QString kShort = QStringLiteral("接收不正确！请试试增加字节延时");
// The preamble and framed address that every request to meter 1234 begins with in the expected
// frames below.
const char* const kHeader = "FE FE FE FE 68 34 12 00 00 00 00 68 ";

// The window as the Changsha screen opens it for meter 1234 with password 12345678.
class ShiduanTest : public ChangshaFixture {
protected:
    // The order matters: the parent needs its defaults before the address and password are typed,
    // and the window is reopened only after the press so that its own lists are reset.
    ShiduanTest() {
        parent.opening();
        Driver parentUi(parent);
        parentUi.text(QStringLiteral("设备地址值")) = QStringLiteral("1234");
        parentUi.text(QStringLiteral("密码")) = QStringLiteral("12345678");
        // EXPECT rather than ASSERT, because gtest's fatal assertions cannot be used in a
        // constructor.
        EXPECT_EQ(parentUi.press(QStringLiteral("时区时段费率")), &window);
        window.opening();
    }
    // The direction is a list that keeps its choice between presses, so each helper selects the
    // direction again before pressing run.
    void write() {
        ui.choose(QStringLiteral("操作/方向"), QStringLiteral("写"));
        ui.press(kRun);
    }
    void read() {
        ui.choose(QStringLiteral("操作/方向"), QStringLiteral("读"));
        ui.press(kRun);
    }
    // Both helpers return references into the Driver's control state, so assigning through them
    // sets the control.
    QString& field(const QString& path) { return ui.text(path); }
    bool& box(const QString& path) { return ui.tick(path); }
    // A zone's value field is this path followed by "值"; the path on its own is the zone's tick
    // box.
    QString zone(int z) { return QStringLiteral("时区表数据/%1").arg(z); }
    QString period(int k) { return QStringLiteral("日时段表数据/%1").arg(k); }

    // Declaration order is required: the parent is built first, the window reference is bound from
    // it, and ui is built on that window.
    quarvel::CChangsha parent;
    quarvel::CChangshaShiduan& window = parent.shiduan();
    Driver ui{window};
};

// opening() must reset the day-table list to index 0 and the rate list to index 2 (1200), while
// leaving the direction at the index set just before.
TEST_F(ShiduanTest, OpeningChoosesTheFirstDayTableAndRate1200) {
    EXPECT_EQ(window.title(), "长沙表时区时段部分通信测试");
    ui.choose(QStringLiteral("日时段表数据/日时段表"), QStringLiteral("第5日时段表数据"));
    ui.choose(QStringLiteral("波特率/速率"), QStringLiteral("9600"));
    ui.number(QStringLiteral("操作/方向")) = 1;
    window.opening();
    EXPECT_EQ(ui.number(QStringLiteral("日时段表数据/日时段表")), 0);
    EXPECT_EQ(ui.number(QStringLiteral("波特率/速率")), 2);
    EXPECT_EQ(ui.number(QStringLiteral("操作/方向")), 1);
}

// Ten requests for the chosen table; a reply for another table's period lands in
// the field of its number all the same.
TEST_F(ShiduanTest, DayTableReadSendsTheChosenTablesTenIdentifiers) {
    // With the third table chosen, the ten identifiers run from C351 to C35A, one 18-byte request
    // each.
    ui.choose(QStringLiteral("日时段表数据/日时段表"), QStringLiteral("第3日时段表数据"));
    box(QStringLiteral("日时段表数据/日时段表数据")) = true;
    read();
    const Bytes written = takeWritten();
    ASSERT_EQ(written.size(), 10u * 18u);
    EXPECT_EQ(Bytes(written.begin(), written.begin() + 18),
              Hex("FE FE FE FE 68 34 12 00 00 00 00 68 01 02 84 F6 93 16"));  // C351
    EXPECT_EQ(Bytes(written.end() - 18, written.end()),
              Hex("FE FE FE FE 68 34 12 00 00 00 00 68 01 02 8D F6 9C 16"));  // C35A
    // Each period field is filled from the simulated meter's reply, shown as six digits.
    EXPECT_EQ(field(period(1)), "020002");
    EXPECT_EQ(field(period(10)), "200003");
    EXPECT_EQ(host.status.count(QStringLiteral("正在抄读日时段表数据")), 10);

    // handleFrame takes a frame that starts at the first 68, without the FE preamble.
    window.handleFrame(Hex("68 34 12 00 00 00 00 68 81 05 67 F6 45 34 33 00 16"));  // C334
    EXPECT_EQ(field(period(4)), "000112");
}

// The default table after opening() is the first one, so the status names table 1.
TEST_F(ShiduanTest, DayTableWriteIsNamedByItsTableAndEndsWithPeriodTen) {
    box(QStringLiteral("日时段表数据/日时段表数据")) = true;
    field(period(1)) = QStringLiteral("80001");
    write();
    const Bytes written = takeWritten();
    // Each write is 25 bytes: 12 of preamble and header, the control byte and length 09, nine data
    // bytes (a 2-byte identifier, a 4-byte password and a 3-byte value), then two closing bytes.
    ASSERT_EQ(written.size(), 10u * 25u);
    EXPECT_EQ(Bytes(written.begin(), written.begin() + 25),
              Hex("FE FE FE FE 68 34 12 00 00 00 00 68 04 09 64 F6 AB 89 67 45 34 33 3B FF 16"));
    EXPECT_EQ(Bytes(written.end() - 25, written.end()),
              Hex("FE FE FE FE 68 34 12 00 00 00 00 68 04 09 6D F6 AB 89 67 45 33 33 33 FF 16"));
    EXPECT_EQ(host.status.count(QStringLiteral("正在设置第1日时段表数据")), 10);
    // "80001" is padded on the left to "080001" and stored low byte first, which gives 01 00 08
    // under C331.
    EXPECT_EQ(meter.item(0xC331), Hex("01 00 08"));
}

// The read is named "六个费率数据", the write "6个费率数据".
TEST_F(ShiduanTest, PricesGoLowestPairFirstInOneWrite) {
    // All six prices go out in one frame whose length byte is 0x1E (30): a 2-byte identifier, a
    // 4-byte password and six 4-byte prices.
    box(QStringLiteral("六费率数据/六费率数据")) = true;
    field(QStringLiteral("六费率数据/2")) = QStringLiteral("1234");
    write();
    EXPECT_EQ(takeWritten(),
              Hex("FE FE FE FE 68 34 12 00 00 00 00 68 04 1E 4D F5 AB 89 67 45 33 33 33 33 67 45 "
                  "33 33 33 33 33 33 33 33 33 33 33 33 33 33 33 33 33 33 68 16"));
    EXPECT_EQ(host.status.first(), "正在设置6个费率数据");
    read();
    // contains() is used instead of first(), and the joined statuses are printed when the check
    // fails.
    EXPECT_TRUE(host.status.contains(QStringLiteral("正在抄读六个费率数据")))
        << host.status.join(' ').toStdString();
    // A read shows each price as eight digits, so the "1234" that was written comes back as
    // "00001234".
    EXPECT_EQ(field(QStringLiteral("六费率数据/2")), "00001234");
    EXPECT_EQ(field(QStringLiteral("六费率数据/1")), "00000000");
}

// Every ticked item is checked before the first frame: a refusal never leaves the
// meter with half a schedule.
TEST_F(ShiduanTest, ExactLengthRefusalsComeBeforeAnythingIsSent) {
    // All twelve zone values are made valid first, so that the only refusal comes from zone 3 and
    // its four characters.
    for (int z = 1; z <= 12; ++z) field(zone(z) + QStringLiteral("值")) = QStringLiteral("010101");
    for (int z : {1, 10, 11, 12, 2, 3}) box(zone(z)) = true;
    field(zone(3) + QStringLiteral("值")) = QStringLiteral("0101");
    // One bad ticked item stops the whole pass: nothing is written, there is exactly one message,
    // and the write question is never asked.
    write();
    EXPECT_TRUE(takeWritten().empty());
    EXPECT_EQ(host.messages, QStringList{QStringLiteral("请输入正确的时区表数据")});
    EXPECT_TRUE(host.confirmations.isEmpty());

    // Each case is refused on its own: a settlement time of five characters, a mode word of twelve
    // characters where fourteen are needed, and a mode word that is not hex.
    const struct {
        const char* box;
        const char* value;
        const char* message;
    } cases[] = {
        {"结算时间", "01000", "请输入正确的结算时间"},
        {"计量方式字1", "5C27E0B94A13", "输入的计量方式字1数据不正确"},
        {"计量方式字1", "QZV", "输入的计量方式字1数据不正确"},
    };
    // Zone 3 is unticked so that only the box of the current case can cause a refusal.
    box(zone(3)) = false;
    for (const auto& c : cases) {
        host.clear();
        box(U(c.box)) = true;
        field(U(c.box) + QStringLiteral("值")) = U(c.value);
        write();
        // The case's box is unticked after its write, so the next case tests only its own item.
        box(U(c.box)) = false;
        EXPECT_TRUE(takeWritten().empty()) << c.box;
        EXPECT_EQ(host.messages, QStringList{U(c.message)}) << c.box;
    }
    host.clear();
    // The statuses list zone 10 before zone 2; the ticked zones are sent in the order 1, 10, 11,
    // 12, 2.
    write();  // zones 1, 10, 11, 12, 2, all six characters
    EXPECT_EQ(host.status.first(), "正在设置时区表1");
    EXPECT_EQ(host.status.filter(QStringLiteral("正在设置")),
              (QStringList{QStringLiteral("正在设置时区表1"), QStringLiteral("正在设置时区表10"),
                           QStringLiteral("正在设置时区表11"), QStringLiteral("正在设置时区表12"),
                           QStringLiteral("正在设置时区表2")}));
}

// Every row shows the permanent flag as bit 0 of the code; 1200 is the rate that has code 0 when
// the flag is off.
TEST_F(ShiduanTest, RateCodesCarryThePermanentBit) {
    const struct {
        int rate;
        bool permanent;
        int code;
    } codes[] = {{300, false, 0x02},  {300, true, 0x03},  {600, false, 0x04},  {600, true, 0x05},
                 {1200, false, 0x00}, {1200, true, 0x01}, {2400, false, 0x10}, {2400, true, 0x11},
                 {4800, false, 0x20}, {4800, true, 0x21}, {9600, false, 0x40}, {9600, true, 0x41}};
    for (const auto& c : codes)
        EXPECT_EQ(quarvel::CChangshaShiduan::RateCode(c.rate, c.permanent), c.code) << c.rate;

    // 4800 with the permanent flag gives code 0x21, which is sent as 0x21 + 0x33 = 0x54, the data
    // byte in the expected frame.
    box(QStringLiteral("波特率/更改485波特率")) = true;
    ui.choose(QStringLiteral("波特率/速率"), QStringLiteral("4800"));
    box(QStringLiteral("波特率/永远")) = true;
    write();
    EXPECT_EQ(takeWritten(), Hex("FE FE FE FE 68 34 12 00 00 00 00 68 0C 01 54 77 16"));
    EXPECT_EQ(host.status, (QStringList{QStringLiteral("正在设置更改485波特率"),
                                        QStringLiteral("更改波特率成功！")}));
    // Not asked to re-open: the PC side stays as it was.
    EXPECT_EQ(storedBaud(), -1);
    // The host side of the line is still at the fixture's 1200, because no re-open was asked for.
    EXPECT_EQ(line.lineSettings().baud, 1200);

    ui.choose(QStringLiteral("波特率/速率"), QStringLiteral("1200"));
    box(QStringLiteral("波特率/永远")) = false;
    // The persona and the password are applied again so that the second write is answered; 1200
    // without the flag gives code 0, sent as 0x33.
    sim::applyPersona(meter, QStringLiteral("changsha"));  // back to answering at any rate
    meter.setPassword(0, QStringLiteral("12345678"));
    write();
    EXPECT_EQ(takeWritten(), Hex("FE FE FE FE 68 34 12 00 00 00 00 68 0C 01 33 56 16"));
}

// The meter refuses 600, so neither the stored baud nor the line may change even with re-open
// ticked, and no message box is raised.
TEST_F(ShiduanTest, RefusedRateChangeLeavesBaudAndPortAlone) {
    box(QStringLiteral("波特率/更改485波特率")) = true;
    box(QStringLiteral("波特率/更改成功后自动重新初始化串口")) = true;
    ui.choose(QStringLiteral("波特率/速率"), QStringLiteral("600"));  // the meter refuses it
    write();
    const int opens = line.openCount();
    EXPECT_EQ(host.lastStatus(), "电表否认更改波特率！");
    EXPECT_EQ(storedBaud(), -1);
    EXPECT_TRUE(host.messages.isEmpty());
    EXPECT_EQ(line.openCount(), opens);
    EXPECT_EQ(line.lineSettings().baud, 1200);
}

// After the meter took 9600 it hears only 9600: without the re-open the next read
// times out; with it the port runs at 9600 and the meter answers.
TEST_F(ShiduanTest, AcceptedRateChangeStoresBaudAndReopensThePort) {
    // The first change to 9600 has no re-open, so the port stays at 1200 and the following read of
    // the rate count times out.
    box(QStringLiteral("波特率/更改485波特率")) = true;
    ui.choose(QStringLiteral("波特率/速率"), QStringLiteral("9600"));
    write();
    box(QStringLiteral("波特率/更改485波特率")) = false;
    box(QStringLiteral("费率数")) = true;
    read();
    EXPECT_EQ(host.lastStatus(), "超时！");

    box(QStringLiteral("费率数")) = false;
    box(QStringLiteral("波特率/更改485波特率")) = true;
    box(QStringLiteral("波特率/更改成功后自动重新初始化串口")) = true;
    // 9600 is stored before OpenPort so that the port re-opens at the rate the meter now listens
    // to, which lets the second change be acknowledged.
    settings.writeInt(quarvel::kSection, QStringLiteral("BAUD"), 9600);
    comm.OpenPort();  // talk to the meter at its rate again, then change once more
    host.clear();
    ui.choose(QStringLiteral("波特率/速率"), QStringLiteral("2400"));
    const int opens = line.openCount();
    write();
    // Once the change is accepted with re-open ticked, the new rate is stored, the port opens
    // exactly once more at 2400, and a success message is shown.
    EXPECT_EQ(storedBaud(), 2400);
    EXPECT_EQ(line.openCount(), opens + 1);
    EXPECT_EQ(line.lineSettings().baud, 2400);
    EXPECT_EQ(host.messages, QStringList{QStringLiteral("用新波特率初始化串口成功")});

    box(QStringLiteral("波特率/更改485波特率")) = false;
    box(QStringLiteral("费率数")) = true;
    // The read at the new rate succeeding proves that the port and the meter agree after the
    // re-open.
    read();
    EXPECT_EQ(field(QStringLiteral("费率数值")), "04");
}

// A store that makes the port refuse to open once the new rate is stored.
class BaudTrap final : public platform::SettingsStore {
public:
    // Forwards every call to the wrapped store, except that writing the BAUD key also makes the
    // line refuse to open, so the stored value is saved but the following re-open fails.
    BaudTrap(platform::SettingsStore& base, platform::MemoryLine& line)
        : m_base(base), m_line(line) {}
    int readInt(const QString& s, const QString& k, int d) override {
        return m_base.readInt(s, k, d);
    }
    QString readText(const QString& s, const QString& k, const QString& d) override {
        return m_base.readText(s, k, d);
    }
    bool writeInt(const QString& s, const QString& k, int v) override {
        // setOpenFails is called before the write is forwarded, so any open made after the store
        // already fails.
        if (k == QStringLiteral("BAUD")) m_line.setOpenFails(true);
        return m_base.writeInt(s, k, v);
    }
    bool writeText(const QString& s, const QString& k, const QString& v) override {
        return m_base.writeText(s, k, v);
    }
    bool contains(const QString& s, const QString& k) override { return m_base.contains(s, k); }

private:
    platform::SettingsStore& m_base;
    platform::MemoryLine& m_line;
};

TEST_F(ShiduanTest, PortThatDoesNotReopenIsReported) {
    // The test expects the window to communicate through trapped while bound is alive, so the BAUD
    // write passes through the trap.
    BaudTrap trap(settings, line);
    quarvel::CCommunication trapped(line.hostPort(), clock, trap, host, sound);
    quarvel::CommBinding bound(trapped);
    box(QStringLiteral("波特率/更改485波特率")) = true;
    box(QStringLiteral("波特率/更改成功后自动重新初始化串口")) = true;
    ui.choose(QStringLiteral("波特率/速率"), QStringLiteral("4800"));
    write();
    EXPECT_EQ(storedBaud(), 4800);
    EXPECT_EQ(host.messages, QStringList{QStringLiteral("用新波特率初始化串口失败")});
}

TEST_F(ShiduanTest, RateAnswerWithoutADataByteIsAFailure) {
    box(QStringLiteral("波特率/更改485波特率")) = true;
    box(QStringLiteral("波特率/更改成功后自动重新初始化串口")) = true;
    // The meter answers the rate command with control 0x8C and no data byte; this counts as a
    // short reply, so nothing is stored even with re-open ticked.
    meter.setCommandHandler(0x0C, [](sim::MeterSim&, const sim::Request&) {
        return std::optional<sim::Reply>(sim::Reply{0x8C, {}});
    });
    write();
    EXPECT_EQ(host.lastStatus(), kShort);
    EXPECT_EQ(quarvel::g_replyOk, 0);
    EXPECT_EQ(storedBaud(), -1);
}

TEST_F(ShiduanTest, ShortReadRepliesFillNothing) {
    field(QStringLiteral("六费率数据/1")) = QStringLiteral("keep");
    // 23 bytes, one fewer than the 24 that the six prices need, so the reply is rejected and the
    // field that held "keep" is cleared.
    meter.setItem(0xC21A, Bytes(23, 0x11));
    box(QStringLiteral("六费率数据/六费率数据")) = true;
    read();
    EXPECT_EQ(field(QStringLiteral("六费率数据/1")), "");
    EXPECT_EQ(host.lastStatus(), kShort);
    EXPECT_EQ(quarvel::g_replyOk, 0);
    // A read reply carrying a single data byte, which is too short for any identifier, also
    // reports kShort.
    window.handleFrame(Hex("68 34 12 00 00 00 00 68 81 01 4A 00 16"));
    EXPECT_EQ(host.lastStatus(), kShort);
}

// Select all leaves the rate-change box unticked, and ticking it by hand still sends nothing on a
// read, because the rate change only exists as a write.
TEST_F(ShiduanTest, ReadAfterSelectAllSendsNothingForTheRateAndAWriteChangesNoRate) {
    ui.press(QStringLiteral("全选"));
    EXPECT_FALSE(box(QStringLiteral("波特率/更改485波特率")));
    EXPECT_TRUE(box(QStringLiteral("显示小数位数")));
    EXPECT_TRUE(box(zone(12)));
    ui.press(QStringLiteral("全清"));
    EXPECT_FALSE(box(zone(12)));

    box(QStringLiteral("波特率/更改485波特率")) = true;
    read();
    EXPECT_TRUE(takeWritten().empty());
}

TEST_F(ShiduanTest, ReadsTheMeterSettlementTimeModeWordAndDecimals) {
    for (const char* b : {"结算时间", "计量方式字1", "显示小数位数", "年时区数"}) box(U(b)) = true;
    box(zone(10)) = true;
    read();
    EXPECT_EQ(field(QStringLiteral("结算时间值")), "000100");
    // The mode word is shown as fourteen lowercase hex digits.
    EXPECT_EQ(field(QStringLiteral("计量方式字1值")), "005c27e0b94a13");
    EXPECT_EQ(field(QStringLiteral("显示小数位数值")), "02");
    EXPECT_EQ(field(QStringLiteral("年时区数值")), "04");
    EXPECT_EQ(field(zone(10) + QStringLiteral("值")), "100103");
}

// The shortcut's value passes the field's own fourteen-character rule.
TEST_F(ShiduanTest, ShortcutInsertsAFourteenDigitValueThatWrites) {
    const QString path = QStringLiteral("计量方式字1值");
    // Typing the trigger, in any case, replaces it with the default fourteen-digit value, which
    // then passes the write check.
    ui.type(path, QStringLiteral("qzv"));
    EXPECT_EQ(field(path), "005C27E0B94A13");
    box(QStringLiteral("计量方式字1")) = true;
    write();
    // Length 0x0D (13) is the 2-byte identifier, the 4-byte password and the 7-byte mode word.
    EXPECT_EQ(takeWritten(),
              Hex("FE FE FE FE 68 34 12 00 00 00 00 68 04 0D 56 F3 AB 89 67 45 46 7D EC 13 5A 8F "
                  "33 2E 16"));
    EXPECT_TRUE(host.messages.isEmpty());

    // A text that only begins the trigger is left as typed.
    ui.type(path, QStringLiteral("QZ"));
    EXPECT_EQ(field(path), "QZ");

    // Trigger and value are settings; a value that would not pass falls back.
    settings.writeText(quarvel::kSection, QStringLiteral("ChangshaModeWordShortcut"),
                       QStringLiteral("MW"));
    settings.writeText(quarvel::kSection, QStringLiteral("ChangshaModeWordShortcutValue"),
                       QStringLiteral("1a2b"));
    // Once the trigger is changed in settings, the old trigger is plain text; the new value "1a2b"
    // is padded to fourteen uppercase digits.
    ui.type(path, QStringLiteral("QZV"));
    EXPECT_EQ(field(path), "QZV");
    ui.type(path, QStringLiteral("MW"));
    EXPECT_EQ(field(path), "00000000001A2B");
    settings.writeText(quarvel::kSection, QStringLiteral("ChangshaModeWordShortcutValue"),
                       QStringLiteral("123456789012345678"));
    // An 18-character value would fail the fourteen-character rule, so the default value is used
    // instead.
    ui.type(path, QStringLiteral("MW"));
    EXPECT_EQ(field(path), "005C27E0B94A13");
    // With an empty trigger, an empty typed text stays empty and is not replaced.
    settings.writeText(quarvel::kSection, QStringLiteral("ChangshaModeWordShortcut"), QString());
    ui.type(path, QString());
    EXPECT_EQ(field(path), "");
}

// A day-table list without a choice reads and writes no period, and never the zones.
TEST_F(ShiduanTest, DayTableListWithoutAChoiceSendsNothingForItsItem) {
    box(QStringLiteral("日时段表数据/日时段表数据")) = true;
    // Index -1 means no table is chosen, so neither the read nor the write sends a frame.
    ui.number(QStringLiteral("日时段表数据/日时段表")) = -1;
    read();
    write();
    EXPECT_TRUE(takeWritten().empty());
}

}  // namespace
}  // namespace changsha_test::shiduan

namespace changsha_test::shiduan {
namespace {

// The window writes to the header it was handed: a broadcast one is named in the
// one question, and a refusal sends nothing.
TEST_F(ChangshaFixture, ShiduanWriteToTheBroadcastAddressIsAskedFirst) {
    // A fixture-level test that builds its own parent, so that the broadcast address is in the
    // header when the window is opened.
    quarvel::CChangsha parent;
    Driver(parent).text(QStringLiteral("设备地址值")) = QStringLiteral("999999999999");
    Driver(parent).press(QStringLiteral("时区时段费率"));
    Driver ui(parent.shiduan());
    ui.tick(QStringLiteral("费率数")) = true;
    ui.choose(QStringLiteral("操作/方向"), QStringLiteral("写"));
    // The one question is answered no, so nothing is written.
    host.answers = {false};
    ui.press(QStringLiteral("通信"));
    EXPECT_TRUE(takeWritten().empty());
    ASSERT_EQ(host.confirmations.size(), 1);
    EXPECT_TRUE(host.confirmations[0].contains(QStringLiteral("999999999999是广播地址")));
}

}  // namespace
}  // namespace changsha_test::shiduan
