/*
 * Runs each basic command of CProllenComm against the simulated meter through SimFixture. Each
 * test checks the exact bytes the host wrote, the status lines it reported, and what changed in
 * the meter or in the stored settings. Each test first takes the success path, then changes the
 * meter to reach the refusal or silence branches: a command handler, a fault, or another address
 * or password. A handler installed with setCommandHandler is reset with an empty function
 * afterwards, so later steps get the meter's normal reply again.
 */
#include "SimFixture.h"

namespace prollen_test {
namespace {

TEST_F(SimFixture, BroadcastTimeSendsLocalTimeToEveryMeter) {
    // 06:07:09 UTC is 14:07:09 in the meters' time zone.
    clock.setSystemUtc(QDateTime(QDate(2008, 3, 5), QTime(6, 7, 9), Qt::UTC));
    // BroadcastTime returns nothing, so it is judged only by three things: the frame written, the
    // single status line, and the meter clock set from it.
    comm.BroadcastTime();
    const Bytes frame{0x68, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x68, 0x08,
                      0x06, 0x3C, 0x3A, 0x47, 0x38, 0x36, 0x3B, 0xDA, 0x16};
    // The host write is the frame followed by the four bytes withZeros adds, as every frame
    // comparison in this file expects.
    EXPECT_EQ(line.hostWritten(), withZeros(frame, 4));
    // The status is compared as a whole list, so a broadcast may report exactly one status line
    // and no more.
    EXPECT_EQ(host.status, QStringList{QStringLiteral("正在广播校时")});
    EXPECT_EQ(meter.meterTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
              QStringLiteral("2008-03-05 14:07:09"));
}

TEST_F(SimFixture, WriteAddressSendsDeviceToBroadcastAndChecksTheReply) {
    // The meter starts at an address other than the one written, so the address check below passes
    // only if the write took effect.
    ASSERT_TRUE(meter.setAddress(QStringLiteral("000000000001")));
    const auto start = clock.tickMs();
    EXPECT_TRUE(comm.WriteAddress());
    const Bytes frame{0x68, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x68, 0x0A,
                      0x06, 0x99, 0x88, 0x77, 0x66, 0x55, 0x44, 0x0D, 0x16};
    EXPECT_EQ(line.hostWritten(), withZeros(frame, 4));
    EXPECT_EQ(meter.address(), QStringLiteral("112233445566"));
    EXPECT_EQ(host.status, QStringList{QStringLiteral("正在写设备地址")});
    // Measured on the fixture's clock: WriteAddress spends at least 100 ms, so this pause is part
    // of the command and not line time.
    EXPECT_GE(clock.tickMs() - start, 100);

    // The reply to the broadcast is still compared with DEVICE: a meter that keeps
    // its old address fails the check.
    ASSERT_TRUE(meter.setAddress(QStringLiteral("000000000001")));
    // Replies 0x8A with no data and leaves the meter's address alone, so only WriteAddress's
    // comparison with DEVICE can fail.
    meter.setCommandHandler(0x0A, [](sim::MeterSim&, const sim::Request&) {
        return std::optional<sim::Reply>(sim::Reply{0x8A, {}});
    });
    host.clear();
    EXPECT_FALSE(comm.WriteAddress());
    EXPECT_EQ(host.lastStatus(), QStringLiteral("地址域不正确"));
    // The empty handler gives 0x0A back to the simulator's own handling for the silent case below.
    meter.setCommandHandler(0x0A, {});

    // A meter that keeps quiet on the broadcast write.
    meter.setAnswerBroadcastWriteAddress(false);
    host.clear();
    EXPECT_FALSE(comm.WriteAddress());
    EXPECT_EQ(host.lastStatus(), QStringLiteral("无应答"));
}

TEST_F(SimFixture, ChangeBaudFollowsTheMeterOnlyOnAMatchingEcho) {
    set("NEWBAUD", 2400);
    // Taken before the change: a matched echo must reopen the port exactly once, at the new speed.
    const int opens = line.openCount();
    ASSERT_TRUE(comm.ChangeBaud());
    const Bytes frame{0x68, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x68, 0x0C, 0x01, 0x43, 0x85, 0x16};
    EXPECT_EQ(line.hostWritten(), withZeros(frame, 4));
    EXPECT_EQ(host.lastStatus(), QStringLiteral("通信速率更改成功，正在更改主站速率"));
    // A successful change shows in three places: the meter runs at 2400, the BAUD setting holds
    // 2400, and the reopened line uses 2400.
    EXPECT_EQ(meter.baudRate(), 2400);
    EXPECT_EQ(number("BAUD"), 2400);
    EXPECT_EQ(line.openCount(), opens + 1);
    EXPECT_EQ(line.lineSettings().baud, 2400);

    // The meter echoes another feature word: nothing changes on this side.
    meter.setCommandHandler(0x0C, [](sim::MeterSim&, const sim::Request&) {
        // Echoes feature word 0x20, which differs from the one asked for 9600, so BAUD and the
        // open count must stay as they were.
        return std::optional<sim::Reply>(sim::Reply{0x8C, {0x20}});
    });
    set("NEWBAUD", 9600);
    EXPECT_FALSE(comm.ChangeBaud());
    EXPECT_EQ(host.lastStatus(), QStringLiteral("返回速率特征字不正确"));
    EXPECT_EQ(number("BAUD"), 2400);
    EXPECT_EQ(line.openCount(), opens + 1);

    // 1200 bit/s asks with its own bit, 0x08.
    meter.setCommandHandler(0x0C, {});
    set("NEWBAUD", 1200);
    // History is cleared so that index 10 is the first data byte of this request alone, after the
    // start byte, six address bytes, second start byte, control and length.
    line.clearHistory();
    EXPECT_TRUE(comm.ChangeBaud());
    // Data bytes travel with 0x33 added, so the 1200 bit 0x08 appears as 0x3B.
    EXPECT_EQ(line.hostWritten()[10], 0x08 + 0x33);
    EXPECT_EQ(meter.baudRate(), 1200);
}

TEST_F(SimFixture, ChangePasswordSendsClassesAndUpdatesOnlyThatPassword) {
    ASSERT_TRUE(meter.setPassword(0, QStringLiteral("836147")));
    set("PASSCLASS", 1);
    set("SURPERPASS", QStringLiteral("836147"));
    set("NEWPASS", QStringLiteral("12"));
    ASSERT_TRUE(comm.ChangePassword());
    const Bytes frame{0x68, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x68, 0x0F, 0x08,
                      0x33, 0xB6, 0x94, 0x7A, 0x34, 0x33, 0x33, 0x45, 0x22, 0x16};
    EXPECT_EQ(line.hostWritten(), withZeros(frame, 4));
    EXPECT_EQ(host.status, QStringList{QStringLiteral("更改密码")});
    // PASSCLASS 1 selects the setting PASSWORD2 and meter slot 1. The other two settings still
    // read back "-".
    EXPECT_EQ(text("PASSWORD2"), QStringLiteral("12"));
    EXPECT_EQ(text("PASSWORD1"), QStringLiteral("-"));
    EXPECT_EQ(text("PASSWORD3"), QStringLiteral("-"));
    // The meter keeps the two-digit new password left-padded to six digits.
    EXPECT_EQ(meter.password(1), QStringLiteral("000012"));

    // A refused change leaves the stored passwords alone.
    set("SURPERPASS", QStringLiteral("111111"));
    set("NEWPASS", QString());
    set("PASSCLASS", 2);
    // Refused because the superior password 111111 differs from the 836147 held in the meter's
    // slot 0.
    EXPECT_FALSE(comm.ChangePassword());
    EXPECT_EQ(text("PASSWORD3"), QStringLiteral("-"));
    // Superior class 1 for class 2; an empty new password is three zero bytes.
    const Bytes sent = line.hostWritten();
    // Stopping six bytes short of the end skips the four padding bytes, the checksum and the end
    // byte. The slice is therefore the last eight data bytes, each 0x33 above its value.
    EXPECT_EQ(Bytes(sent.end() - 14, sent.end() - 6),
              (Bytes{0x34, 0x44, 0x44, 0x44, 0x35, 0x33, 0x33, 0x33}));
}

TEST_F(SimFixture, DemandResetAndMeterClearSendTheirFramesAndShowTheMetersAnswer) {
    set("PASSWORD3", QStringLiteral("718264"));
    // The setting and meter slot 2 hold the same password, so the reset is accepted.
    ASSERT_TRUE(meter.setPassword(2, QStringLiteral("718264")));
    // Item 0x9010 must exist now, because the meter clear at the end is checked by its zeroed
    // bytes.
    ASSERT_TRUE(meter.item(0x9010).has_value());
    EXPECT_TRUE(comm.ResetDemand());
    const Bytes reset{0x68, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x68,
                      0x10, 0x04, 0x35, 0xA4, 0xB5, 0x97, 0x6E, 0x16};
    EXPECT_EQ(line.hostWritten(), withZeros(reset, 4));
    // The read side holds the meter's reply exactly as received, including its two leading 0xFE.
    EXPECT_EQ(line.hostRead(),
              (Bytes{0xFE, 0xFE, 0x68, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x68, 0x90, 0x00, 0xC5,
                     0x16}));
    EXPECT_EQ(host.status, (QStringList{QStringLiteral("正在清需量"), QStringLiteral("最大需量清零"),
                                        QStringLiteral("最大需量清零成功")}));

    line.clearHistory();
    EXPECT_TRUE(comm.ClearMeter());  // PASSWORD1 not stored: "507319"
    const Bytes clear{0x68, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x68,
                      0x09, 0x04, 0x33, 0x83, 0xA6, 0x4C, 0xEA, 0x16};
    EXPECT_EQ(line.hostWritten(), withZeros(clear, 4));
    EXPECT_EQ(host.lastStatus(), QStringLiteral("电表清0成功"));
    // Clearing zeroes every byte of 0x9010 but keeps its length.
    EXPECT_EQ(*meter.item(0x9010), Bytes(meter.item(0x9010)->size(), 0x00));
}

TEST_F(SimFixture, DemandResetAndMeterClearTellRefusalAndSilence) {
    // One case per row: which command to run through a member pointer, whether the meter stays
    // silent, and the expected result and last status.
    struct Row {
        const char* name;
        bool (prollen::CProllenComm::*command)();
        bool silent;
        bool result;
        QString status;
    };
    const Row rows[] = {
        {"reset refused", &prollen::CProllenComm::ResetDemand, false, false,
         QStringLiteral("最大需量清零失败，电表拒绝：密码错")},
        {"reset silent", &prollen::CProllenComm::ResetDemand, true, false, QStringLiteral("无应答")},
        {"clear refused", &prollen::CProllenComm::ClearMeter, false, false,
         QStringLiteral("电表清0失败，电表拒绝：密码错")},
        {"clear silent", &prollen::CProllenComm::ClearMeter, true, false, QStringLiteral("无应答")},
    };
    // The meter holds other passwords than the ones sent.
    ASSERT_TRUE(meter.setPassword(0, QStringLiteral("111111")));
    // Both slots differ from the passwords the link sends, so every non-silent row ends in a
    // refusal.
    ASSERT_TRUE(meter.setPassword(2, QStringLiteral("111111")));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        host.clear();
        line.clearHistory();
        // Silent rows get a fault armed before the call; the other rows get the meter's own error
        // reply.
        if (row.silent) meter.setNextFault(silentFault());
        EXPECT_EQ((comm.*row.command)(), row.result);
        EXPECT_EQ(host.lastStatus(), row.status);
        if (!row.silent) {
            // The refusal C4 01 37: an error reply whose status byte says 密码错.
            const Bytes read = line.hostRead();
            ASSERT_EQ(read.size(), 15u);  // FE FE and the 13-byte frame
            // Offset 10 skips the two 0xFE bytes, the start byte, six address bytes and the second
            // start byte, landing on the control code.
            EXPECT_EQ(Bytes(read.begin() + 10, read.begin() + 13), (Bytes{0xC4, 0x01, 0x37}));
        }
    }
}

TEST_F(SimFixture, ReadAndWriteAgainstTheMeter) {
    meter.setItem(0xC030, {0x00, 0x00, 0x00});
    ASSERT_TRUE(comm.WriteData(0xC030, 3, {0x56, 0x34, 0x12}));
    EXPECT_EQ(*meter.item(0xC030), (Bytes{0x56, 0x34, 0x12}));
    Bytes out;
    ASSERT_TRUE(comm.ReadData(0xC030, 3, out));
    // Read data comes back 0x33 above the stored bytes, e.g. 0x56 + 0x33 = 0x89.
    EXPECT_EQ(out, (Bytes{0x89, 0x67, 0x45}));

    // A meter at another address does not answer; a wrong password is refused.
    // DEVICE "12" is the address 12 00 00 00 00 00 in text order.
    ASSERT_TRUE(meter.setAddress(QStringLiteral("120000000000")));
    // DEVICE still names the fixture's address, so the moved meter ignores the request.
    EXPECT_FALSE(comm.ReadData(0xC030, 3, out));
    EXPECT_EQ(host.lastStatus(), QStringLiteral("无应答"));
    set("DEVICE", QStringLiteral("12"));
    set("PASSWORD2", QStringLiteral("000001"));
    EXPECT_FALSE(comm.WriteData(0xC030, 3, {0x01, 0x02, 0x03}));
    // The meter now answers but refuses the password; the link reports this through the error
    // reply's control code.
    EXPECT_EQ(host.lastStatus(), QStringLiteral("返回控制码不正确"));
}

}  // namespace
}  // namespace prollen_test
