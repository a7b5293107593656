// The Zhejiang event record window, opened from the Zhejiang screen.
#include "SinglePhaseFixture.h"
#include "ZJshijian.h"
#include "ZheJiang.h"

namespace {

using namespace singlephase_test;

// A normal read reply of meter 000000000001 for an identifier, data given without the offset.
Bytes ReadReplyFrame(std::uint16_t di, const Bytes& data) {
    // Each byte after the identifier goes on the wire plus 0x33 and wraps at 256, so for 0xE001
    // the identifier bytes are 0x34 and 0x13 (0xE0 + 0x33 = 0x113). The length byte counts those
    // two identifier bytes with the data.
    Bytes frame = Hex("68 01 00 00 00 00 00 68 81");
    frame.push_back(static_cast<std::uint8_t>(data.size() + 2));
    frame.push_back(static_cast<std::uint8_t>((di & 0xFF) + 0x33));
    frame.push_back(static_cast<std::uint8_t>((di >> 8) + 0x33));
    for (const std::uint8_t b : data) frame.push_back(static_cast<std::uint8_t>(b + 0x33));
    std::uint8_t sum = 0;
    // The checksum is the byte sum modulo 256 of everything from the first 0x68 through the data.
    // For the request 68 01 00 00 00 00 00 68 01 02 33 13 the sum is 0x11A, so 1A is sent before
    // the closing 0x16.
    for (const std::uint8_t b : frame) sum = static_cast<std::uint8_t>(sum + b);
    frame.push_back(sum);
    frame.push_back(0x16);
    return frame;
}

class ZJshijianTest : public SinglePhaseFixture {
protected:
    ZJshijianTest() : SinglePhaseFixture("zhejiang") {}

    // Opens the window from the screen's 事件记录 button with the given number and fill.
    quarvel::CZJshijian& open(const QString& number, const QString& fill) {
        // Both texts are set before the button is pressed because the window's header is taken
        // from the parent's number and fill, as the first test checks.
        parentDrive.text(QStringLiteral("电表/表号值")) = number;
        parentDrive.text(QStringLiteral("电表/缩位字符")) = fill;
        screen::Screen* child = parentDrive.open(QStringLiteral("事件记录"));
        // The button must return the parent's own events window, the same object the tests then
        // keep using.
        EXPECT_EQ(child, &parent.events());
        // opening() is called on the returned child before its header and kind are inspected.
        child->opening();
        return parent.events();
    }
    // Collects every one of the kLines lines in order, empty ones included, so whole contents can
    // be compared.
    QStringList lines(const quarvel::CZJshijian& window) {
        QStringList out;
        for (int i = 0; i < quarvel::CZJshijian::kLines; ++i) out << window.line(i);
        return out;
    }

    // parent is declared before parentDrive on purpose: members are initialised in declaration
    // order, and parentDrive binds to parent.
    quarvel::CZheJiang parent;
    Driver parentDrive{parent};
};

TEST_F(ZJshijianTest, OpensWithTheParentsAddressHeader) {
    quarvel::CZJshijian& window = open(QStringLiteral("123"), QStringLiteral(" "));
    EXPECT_EQ(HexText(window.header()), "68 23 91 99 99 99 99 68");
    // A freshly opened window starts at kind 0.
    EXPECT_EQ(window.kind(), 0);
    Driver drive(window);
    EXPECT_EQ(drive.control(QStringLiteral("事件记录/1:")).kind, screen::ControlKind::MultiLine);
    EXPECT_EQ(drive.control(QStringLiteral("事件记录/5:")).kind, screen::ControlKind::Text);
    ExpectUniquePaths(window);
}

TEST_F(ZJshijianTest, EachKindReadsItsRecordsIntoItsLines) {
    struct Case {
        int kind;
        const char* firstRequest;
        int records;
        const char* line1;
    } cases[] = {
        {0, "68 01 00 00 00 00 00 68 01 02 33 13 1A 16", 4,
         "编程时间为: 03281430 设置表号 设前表号为：010000000000"},
        {1, "68 01 00 00 00 00 00 68 01 02 E3 13 CA 16", 10, "掉电时的时钟为：00575200"},
        {2, "68 01 00 00 00 00 00 68 01 02 13 13 FA 16", 4,
         "清零时间为：00575680清零前有功电量为：00575681"},
        {3, "68 01 00 00 00 00 00 68 01 02 A3 14 8B 16", 10, "上电时的时钟为：00577120"},
        {4, "68 01 00 00 00 00 00 68 01 02 23 13 0A 16", 4,
         "设置初始电量的时间为：00575840设置初始电量前电量为：00575841"},
        {5, "68 01 00 00 00 00 00 68 01 02 33 14 1B 16", 4,
         "校对时钟的时间为：00576000校对前时钟为：00576001"},
    };
    quarvel::CZJshijian& window = open(QStringLiteral("000000000001"), QStringLiteral("9"));
    for (const Case& c : cases) {
        // Clearing the host keeps the status of earlier kinds out of this kind's checks.
        host.clear();
        window.setKind(c.kind);
        window.read();
        const QStringList frames = heard();
        ASSERT_EQ(frames.size(), c.records) << c.kind;
        EXPECT_EQ(frames[0], c.firstRequest) << c.kind;
        const QStringList shown = lines(window);
        // Lines below records must be filled and every later line must be empty, so a kind never
        // leaves another kind's text behind.
        for (int i = 0; i < quarvel::CZJshijian::kLines; ++i)
            EXPECT_EQ(shown[i].isEmpty(), i >= c.records) << c.kind << " line " << i;
        EXPECT_EQ(shown[0], QString::fromUtf8(c.line1)) << c.kind;
        ASSERT_FALSE(host.status.isEmpty());
        EXPECT_TRUE(host.status[0].startsWith(QString::number(c.kind))) << c.kind;
    }
}

TEST_F(ZJshijianTest, ProgrammingRecordsShowTheirFlagsAndTheValueBefore) {
    quarvel::CZJshijian& window = open(QStringLiteral("000000000001"), QStringLiteral("9"));
    window.read();
    EXPECT_EQ(window.line(1), "编程时间为: 03201000 设置密码 设前密码为：132948");
    EXPECT_EQ(window.line(2), "编程时间为: 03120915 设置时段参数 设前时段为： 080002 220004");
    EXPECT_EQ(window.line(3), "编程时间为: 03021645 设置循环显示参数 设前循显时间为：05");

    // Meter number and password both set: both texts, the meter number as value before.
    window.applyReply(ReadReplyFrame(0xE001, Hex("00 10 20 03 00 00 04 01 01 00 00 00 00 00")));
    EXPECT_EQ(window.line(1), "编程时间为: 03201000 设置表号  设置密码 设前表号为：010000000000");
    // A record too short for its value before keeps the rest of the line.
    window.applyReply(ReadReplyFrame(0xE002, Hex("00 10 20 03 00 00 04 00 01 00")));
    // Ten bytes are enough for the time and flags but not for a value before, so the line ends
    // after the flag text.
    EXPECT_EQ(window.line(2), "编程时间为: 03201000 设置表号 ");
    // Shorter than eight bytes: the line stays as it was.
    window.applyReply(ReadReplyFrame(0xE003, Hex("00 10 20 03 00 00 04")));
    EXPECT_EQ(window.line(3), "编程时间为: 03021645 设置循环显示参数 设前循显时间为：05");
}

TEST_F(ZJshijianTest, OnlyListedIdentifiersFillLines) {
    quarvel::CZJshijian& window = open(QStringLiteral("000000000001"), QStringLiteral("9"));
    window.setKind(1);
    window.read();
    const QStringList before = lines(window);
    // E0BA to E0BF would be lines 11 to 16; E0A0 and E0C0 are no power-down records.
    for (const std::uint16_t di : {0xE0BA, 0xE0BF, 0xE0A0, 0xE0C5, 0xE1F0, 0xE17A})
        window.applyReply(ReadReplyFrame(di, Hex("00 00 00 00 00 00 00 00")));
    EXPECT_EQ(lines(window), before);
    window.applyReply(ReadReplyFrame(0xE0B5, Hex("11 22 33 44")));
    EXPECT_EQ(window.line(5), "掉电时的时钟为：44332211");
}

TEST_F(ZJshijianTest, ErrorRepliesShowTheWindowsOwnText) {
    meter.setItemFault(0xE000, sim::Fault{.errorStatus = 0x02});
    quarvel::CZJshijian& window = open(QStringLiteral("000000000001"), QStringLiteral("9"));
    window.read();
    EXPECT_TRUE(host.status.contains(
        QStringLiteral("有错误信息返回------校验和正确    错误信息为：　数据标识错　")));
    EXPECT_TRUE(window.line(0).isEmpty());
    EXPECT_FALSE(window.line(1).isEmpty());
}

// Counts the tones a link plays.
class CountingSound final : public platform::Sound {
public:
    // Counts every call, whatever the arguments, so any tune played during a read shows up.
    void tone(int, int) override { ++tones; }
    int tones = 0;
};

// A checksum error is named without a tune; a short or frameless reply shows none
// of the general reply texts and plays no tune either.
TEST_F(ZJshijianTest, FailedRepliesShowOnlyTheWindowsOwnText) {
    const QString general = QStringLiteral("接收不正确！请试试增加字节延时");
    const struct {
        const char* what;
        sim::Fault fault;
        bool checksumNamed;
    } cases[] = {
        {"bad checksum", sim::Fault{.badChecksum = true}, true},
        {"short", sim::Fault{.truncateTo = 10}, false},
        {"no frame", sim::Fault{.truncateTo = 2}, false},
    };
    quarvel::CZJshijian& window = open(QStringLiteral("000000000001"), QStringLiteral("9"));
    CountingSound counting;
    // The link is built with the counting sound and bound for the rest of the test, so the
    // window's reads run through it.
    quarvel::CCommunication link(line.hostPort(), clock, settings, host, counting);
    quarvel::CommBinding bound(link);
    // Turning the alarm flag on makes the zero-tone checks meaningful. It is reset at the end so
    // later tests start with it off.
    quarvel::g_alarmBeep = 1;
    for (const auto& c : cases) {
        host.clear();
        counting.tones = 0;
        meter.setItemFault(0xE000, c.fault);
        window.read();
        EXPECT_EQ(host.status.contains(QStringLiteral("校验和错误")), c.checksumNamed) << c.what;
        for (const QString& status : host.status)
            EXPECT_FALSE(status.startsWith(general)) << c.what;
        EXPECT_EQ(counting.tones, 0) << c.what;
        EXPECT_TRUE(window.line(0).isEmpty()) << c.what;
        EXPECT_FALSE(window.line(1).isEmpty()) << c.what;
        // Faults are cleared so that each case sees only its own fault on 0xE000.
        meter.clearFaults();
    }
    quarvel::g_alarmBeep = 0;
}

}  // namespace
