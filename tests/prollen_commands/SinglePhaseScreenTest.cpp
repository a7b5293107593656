/*
 * Drives the 单相表 screen against the single-phase persona at 000000001234, with DZY stored so
 * opening() fills the address field. Tick boxes choose what confirm() does: read the reading, read
 * the status word, write the relay flag, set the start reading or write the address. Each sends
 * its own frame, followed by three zeros after reads and four after writes. Each result lands in
 * the matching field, a message or the host status. Refused input is named in a message box and
 * sends nothing for that item.
 */
#include "prollen/app/screens/SinglePhase.h"
#include "sim/Persona.h"
#include "tests/prollen/ProllenFixture.h"
#include "tests/prollen/SimFixture.h"

namespace prollen_test {
namespace {

using prollen::CSinglePhase;

// The 单相表 screen against the single-phase demo meter 000000001234.
class SinglePhaseScreen : public SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        ASSERT_TRUE(sim::applyPersona(meter, QStringLiteral("single-phase")));
        ASSERT_TRUE(meter.setAddress(QStringLiteral("000000001234")));
        set("DZY", QStringLiteral("000000001234"));
        // Opening comes before the clears, so only confirm()'s traffic is checked.
        screen.opening();
        host.clear();
        line.clearHistory();
    }

    CSinglePhase screen{comm};
};

TEST_F(SinglePhaseScreen, ReadsTheReadingAndTheStatusWord) {
    EXPECT_EQ(screen.m_address, QStringLiteral("000000001234"));
    // The relay choice starts on kClose.
    EXPECT_EQ(screen.m_relay, CSinglePhase::kClose);
    screen.m_readReading = true;
    screen.m_readStatus = true;
    screen.confirm();
    // The address goes out in text order: 00 00 00 00 12 34.
    const Bytes read9010{0x68, 0x00, 0x00, 0x00, 0x00, 0x12, 0x34,
                         0x68, 0x01, 0x02, 0x43, 0xC3, 0x1F, 0x16};
    const Bytes readC020{0x68, 0x00, 0x00, 0x00, 0x00, 0x12, 0x34,
                         0x68, 0x01, 0x02, 0x53, 0xF3, 0x5F, 0x16};
    // Reads go out 9010 first, then C020, each followed by three zeros.
    EXPECT_EQ(line.hostWritten(), concat(withZeros(read9010, 3), withZeros(readC020, 3)));
    EXPECT_EQ(screen.m_reading, QStringLiteral(" 1234.56"));
    // The status word arrives as 0x38.
    ASSERT_FALSE(host.trafficLines.empty());
    // 0x38 less 0x33 is 0x05, shown as "5".
    EXPECT_EQ(host.trafficLines.back().bytes[12], 0x38);
    EXPECT_EQ(screen.m_status, QStringLiteral("5"));
    // A successful exchange stores the screen's address as DEVICE.
    EXPECT_EQ(text("DEVICE"), QStringLiteral("000000001234"));
}

TEST_F(SinglePhaseScreen, WritesTheRelayFlagAndTheStartReadingWithoutPassword) {
    struct Case {
        int relay;
        QString flag;
        std::uint16_t di;
        Bytes sent;
        QString message;
    };
    // kClose writes E111 and kOpen writes E112, each with flag 01 sent as 0x34. The one-step DI
    // difference shows in the checksums BF and C0.
    const Case cases[] = {
        {CSinglePhase::kClose,
         QStringLiteral("1"),
         0xE111,
         {0x68, 0x00, 0x00, 0x00, 0x00, 0x12, 0x34, 0x68, 0x1A, 0x03, 0x44, 0x14, 0x34, 0xBF, 0x16},
         QStringLiteral("写合闸标识项成功")},
        {CSinglePhase::kOpen,
         QStringLiteral("1"),
         0xE112,
         {0x68, 0x00, 0x00, 0x00, 0x00, 0x12, 0x34, 0x68, 0x1A, 0x03, 0x45, 0x14, 0x34, 0xC0, 0x16},
         QStringLiteral("写拉闸标识项成功")},
    };
    for (const auto& c : cases) {
        host.clear();
        line.clearHistory();
        screen.m_writeFlag = true;
        screen.m_relay = c.relay;
        screen.m_flag = c.flag;
        screen.confirm();
        // Writes are followed by four zeros.
        EXPECT_EQ(line.hostWritten(), withZeros(c.sent, 4));
        EXPECT_EQ(host.messages, QStringList{c.message});
        EXPECT_EQ(meter.item(c.di), Bytes{0x01});
        // On success the flag field keeps the typed text.
        EXPECT_EQ(screen.m_flag, c.flag);
    }

    // The start reading: digit pairs from the left in the order sent, the rest 0x00.
    host.clear();
    line.clearHistory();
    screen.m_writeFlag = false;
    screen.m_setStart = true;
    // "1234" becomes 12 34 00 00, sent with control 04 as 45 67 33 33 behind DI 9010 (43 C3).
    screen.m_start = QStringLiteral("1234");
    screen.confirm();
    EXPECT_EQ(line.hostWritten(), withZeros({0x68, 0x00, 0x00, 0x00, 0x00, 0x12, 0x34, 0x68, 0x04,
                                             0x06, 0x43, 0xC3, 0x45, 0x67, 0x33, 0x33, 0x38, 0x16},
                                            4));
    EXPECT_EQ(host.messages, QStringList{QStringLiteral("设电度起始码成功")});
    EXPECT_EQ(meter.item(0x9010), (Bytes{0x12, 0x34, 0x00, 0x00}));
}

TEST_F(SinglePhaseScreen, RefusedOrFailedRequestsAreNoSuccess) {
    struct Case {
        const char* what;
        sim::Fault fault;
        QString status;
    };
    sim::Fault refused;
    refused.errorStatus = 0x02;
    sim::Fault corrupted;
    corrupted.badChecksum = true;
    const Case cases[] = {
        {"error reply", refused, QStringLiteral("电表返回错误应答：数据标识错")},
        {"bad checksum", corrupted, QStringLiteral("校验和不正确")},
        {"no reply", silentFault(), QStringLiteral("无应答")},
    };
    for (const auto& c : cases) {
        // Read, then write: each gets the fault.
        screen.m_readReading = true;
        screen.m_setStart = true;
        screen.m_start = QStringLiteral("00123456");
        host.clear();
        // The fault sits on item 9010, which both the reading read and the start write use, so
        // each request meets it.
        meter.setItemFault(0x9010, c.fault);
        screen.confirm();
        meter.clearFaults();
        // A failure shows no message box: the reading shows 无, the start field shows 出错, and the
        // reason goes to the status.
        EXPECT_EQ(screen.m_reading, QStringLiteral("无")) << c.what;
        EXPECT_EQ(screen.m_start, QStringLiteral("出错")) << c.what;
        EXPECT_TRUE(host.status.contains(c.status)) << c.what;
        EXPECT_TRUE(host.messages.isEmpty()) << c.what;
    }

    // A refused relay flag leaves "出错" in 数据项.
    host.clear();
    screen.m_readReading = screen.m_setStart = false;
    screen.m_writeFlag = true;
    screen.m_flag = QStringLiteral("01");
    sim::Fault next;
    next.errorStatus = 0x01;
    // This fault applies only to the next request, the flag write.
    meter.setNextFault(next);
    screen.confirm();
    // A refused flag write replaces the field with 出错, which the next test shows is itself refused
    // as input.
    EXPECT_EQ(screen.m_flag, QStringLiteral("出错"));
    EXPECT_TRUE(host.messages.isEmpty());
}

TEST_F(SinglePhaseScreen, InvalidCharactersAreRefusedNamingTheField) {
    struct Case {
        QString CSinglePhase::*field;
        bool CSinglePhase::*tick;
        QString text;
        QString named;  // what the message names
    };
    const Case cases[] = {
        {&CSinglePhase::m_flag, &CSinglePhase::m_writeFlag, QStringLiteral("G1"),
         QStringLiteral("数据项")},
        {&CSinglePhase::m_flag, &CSinglePhase::m_writeFlag, QStringLiteral("1 "),
         QStringLiteral("数据项")},
        {&CSinglePhase::m_flag, &CSinglePhase::m_writeFlag, QString(),
         QStringLiteral("数据项不能为空!")},
        {&CSinglePhase::m_flag, &CSinglePhase::m_writeFlag, QStringLiteral("出错"),
         QStringLiteral("数据项")},
        {&CSinglePhase::m_start, &CSinglePhase::m_setStart, QStringLiteral("12X4"),
         QStringLiteral("设电度起始码")},
        {&CSinglePhase::m_start, &CSinglePhase::m_setStart, QStringLiteral("123"),
         QStringLiteral("设电度起始码")},
        {&CSinglePhase::m_start, &CSinglePhase::m_setStart, QString(),
         QStringLiteral("数据项不能为空!")},
        {&CSinglePhase::m_address, &CSinglePhase::m_readReading, QStringLiteral("00000000123Z"),
         QStringLiteral("地址域")},
        {&CSinglePhase::m_address, &CSinglePhase::m_readReading, QStringLiteral("12345"),
         QStringLiteral("地址域")},
    };
    for (const auto& c : cases) {
        // A fresh screen per case keeps earlier edits from carrying over.
        CSinglePhase s(comm);
        s.opening();
        s.*(c.field) = c.text;
        s.*(c.tick) = true;
        set("DEVICE", QStringLiteral("112233445566"));
        host.clear();
        line.clearHistory();
        // DEVICE was just set to another address, so a wrongly stored refused address would show.
        s.confirm();
        EXPECT_TRUE(line.hostWritten().empty()) << c.text.toStdString();
        // Exactly one message appears. An empty field gives "数据项不能为空!", and other cases name the
        // field's caption.
        ASSERT_EQ(host.messages.size(), 1) << c.text.toStdString();
        EXPECT_TRUE(host.messages.front().contains(c.named)) << host.messages.front().toStdString();
        // A refused address is not stored.
        if (c.field == &CSinglePhase::m_address) {
            EXPECT_EQ(text("DEVICE"), QStringLiteral("112233445566"));
        }
    }

    // A refused item stops only itself; lower case counts as upper case.
    screen.m_flag = QStringLiteral("Z");
    // "Z" stops only the flag write. The start "0a" is read as 0A and written as 0A 00 00 00,
    // while E111 keeps 00.
    screen.m_writeFlag = true;
    screen.m_setStart = true;
    screen.m_start = QStringLiteral("0a");
    screen.confirm();
    EXPECT_EQ(meter.item(0x9010), (Bytes{0x0A, 0x00, 0x00, 0x00}));
    EXPECT_EQ(meter.item(0xE111), Bytes{0x00});
}

// The address write goes to 99 99 99 99 99 99 with the new address in frame order
// (the last digit pair first), and its reply is checked in frame order.
TEST_F(SinglePhaseScreen, WritesTheDeviceAddressInFrameOrderAndStoresIt) {
    screen.m_address = QStringLiteral("000000005678");
    screen.m_writeAddress = true;
    screen.confirm();
    // The new address goes out last pair first, 78 56 00 00 00 00, each with 0x33 added: AB 89 33
    // 33 33 33. The sum 0x676 gives the checksum 76.
    EXPECT_EQ(line.hostWritten(), withZeros({0x68, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x68, 0x0A,
                                             0x06, 0xAB, 0x89, 0x33, 0x33, 0x33, 0x33, 0x76, 0x16},
                                            4));
    EXPECT_EQ(meter.address(), QStringLiteral("000000005678"));
    EXPECT_EQ(host.messages, QStringList{QStringLiteral("写设备地址成功")});
    // On success both DZY and DEVICE take the new address.
    EXPECT_EQ(text("DZY"), QStringLiteral("000000005678"));
    EXPECT_EQ(text("DEVICE"), QStringLiteral("000000005678"));

    host.clear();
    line.clearHistory();
    screen.m_address = QStringLiteral("112233445566");
    screen.confirm();
    EXPECT_EQ(line.hostWritten(), withZeros({0x68, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x68, 0x0A,
                                             0x06, 0x99, 0x88, 0x77, 0x66, 0x55, 0x44, 0x0D, 0x16},
                                            4));
    ASSERT_FALSE(host.trafficLines.empty());
    // The meter answers from its new address in frame order, 66 55 44 33 22 11, and the reply is
    // accepted.
    const Bytes reply{0x68, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x68, 0x8A, 0x00, 0xBF, 0x16};
    EXPECT_EQ(host.trafficLines.back().bytes, reply);
    EXPECT_EQ(host.messages, QStringList{QStringLiteral("写设备地址成功")});
    EXPECT_EQ(meter.address(), QStringLiteral("112233445566"));

    // A confirmation carrying the address in text order is not this meter's.
    host.clear();
    // The same reply with the address in text order, 11 22 33 44 55 66, is refused as a wrong
    // address.
    EXPECT_FALSE(comm.CheckReply(
        Bytes{0x68, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x68, 0x8A, 0x00, 0xBF, 0x16}, 12));
    EXPECT_EQ(host.status, QStringList{QStringLiteral("地址域不正确")});

    // The meter keeps silent: the write failed.
    host.clear();
    // m_writeAddress is still ticked, so confirm() repeats the write and meets the silent meter.
    meter.setNextFault(silentFault());
    screen.confirm();
    EXPECT_EQ(host.messages, QStringList{QStringLiteral("写设备地址失败")});
}

}  // namespace
}  // namespace prollen_test
