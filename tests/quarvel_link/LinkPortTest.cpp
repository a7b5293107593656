/*
 * Tests how CCommunication opens and drives its port. This covers mapping COMPORT to a device
 * name, turning the BAUD, DATA, STOP and CHECK codes into line settings, and setting DTR and RTS
 * for send and receive. It also covers purging stale input, keeping the traffic log, and reporting
 * refused writes, failed opens and time-outs. LinkOnProbe puts a ProbePort between a second link
 * and the memory line, so a test can refuse settings, add a note or count reads. LevelRecorder
 * stands in for the meter to sample the modem lines.
 */
#include <QStringList>

#include "LinkFixture.h"
#include "ProbePort.h"

using platform::Bytes;
using platform::LineSettings;
using platform::Parity;
using platform::StopBits;

namespace link_test {
namespace {

const QString kPortError = QStringLiteral("串口错误，请检查是否被其它程序或设备占用了！");

// The link on a probe port in front of the memory line.
class LinkOnProbe : public LinkFixture {
protected:
    // Wraps the same memory line's host port, so the probe sees every call the second link makes.
    ProbePort probe{line.hostPort()};
    quarvel::CCommunication probed{probe, clock, settings, host, sound};
    quarvel::CommBinding probedBinding{probed};
};

// Records the modem line levels the meter sees while each request byte arrives.
class LevelRecorder final : public platform::LineDevice {
public:
    void onHostByte(std::uint8_t, std::int64_t, platform::MemoryLine& line) override {
        // Records one entry per request byte, taken as that byte arrives.
        levels.emplace_back(line.dtr(), line.rts());
    }
    std::vector<std::pair<bool, bool>> levels;
};

TEST_F(LinkFixture, OpenPortMapsComportOutsideOneToSixToCom1) {
    settings.writeText(quarvel::kSection, QStringLiteral("COM1"), QStringLiteral("dev-one"));
    settings.writeText(quarvel::kSection, QStringLiteral("COM2"), QStringLiteral("dev-two"));
    settings.writeText(quarvel::kSection, QStringLiteral("COM3"), QStringLiteral("dev-three"));
    settings.writeText(quarvel::kSection, QStringLiteral("COM6"), QStringLiteral("dev-six"));
    // Device names come from the COM1 to COM6 keys, and with COMPORT unset COM2 is used.
    EXPECT_TRUE(comm.OpenPort());
    EXPECT_EQ(line.openedDevice(), "dev-two");  // COMPORT defaults to 2
    // The values 0, 7, 9 and -3 all fall outside 1 to 6 and go to COM1's device.
    const std::pair<int, const char*> cases[] = {{0, "dev-one"},  {7, "dev-one"},   {9, "dev-one"},
                                                 {-3, "dev-one"}, {3, "dev-three"}, {6, "dev-six"}};
    for (const auto& [comport, device] : cases) {
        set("COMPORT", comport);
        EXPECT_TRUE(comm.OpenPort());
        EXPECT_EQ(line.openedDevice(), device) << comport;
    }
}

TEST_F(LinkFixture, OpenPortAppliesLineSettingsAndLeavesUnknownCodesAsTheyWere) {
    set("BAUD", 2400);
    set("DATA", 7);
    set("STOP", 20);
    set("CHECK", 2);
    set("DTRControl", 1);
    set("RTSControl", 1);
    ASSERT_TRUE(comm.OpenPort());
    // STOP 20 gives two stop bits and CHECK 2 gives odd parity.
    LineSettings expected{2400, 7, Parity::Odd, StopBits::Two, true, true, true};
    EXPECT_EQ(line.lineSettings(), expected);

    set("BAUD", 9600);
    set("DATA", 8);
    set("STOP", 12);
    set("CHECK", 0);
    set("DTRControl", 2);
    set("RTSControl", 0);
    ASSERT_TRUE(comm.OpenPort());
    // STOP 12 and CHECK 0 are not known codes, so the stop bits and parity keep what the previous
    // open set.
    expected = {9600, 8, Parity::Odd, StopBits::Two, true, true, false};
    EXPECT_EQ(line.lineSettings(), expected);

    const std::pair<int, Parity> parities[] = {
        {1, Parity::None}, {3, Parity::Even}, {4, Parity::Mark}, {5, Parity::Space}};
    for (const auto& [check, parity] : parities) {
        set("CHECK", check);
        ASSERT_TRUE(comm.OpenPort());
        // CHECK 1 to 5 map to none, odd, even, mark and space, and parityCheck is set even for
        // none.
        EXPECT_EQ(line.lineSettings().parity, parity) << check;
        EXPECT_TRUE(line.lineSettings().parityCheck);
    }
    const std::pair<int, StopBits> stops[] = {{10, StopBits::One}, {15, StopBits::OneAndHalf}};
    for (const auto& [stop, bits] : stops) {
        set("STOP", stop);
        ASSERT_TRUE(comm.OpenPort());
        // STOP 10 and 15 give one and one and a half stop bits.
        EXPECT_EQ(line.lineSettings().stopBits, bits) << stop;
    }
    // The memory line adds no notes, so nothing is traced.
    EXPECT_TRUE(host.traces.isEmpty());
}

TEST_F(LinkOnProbe, RefusedLineSettingsTraceSetDcbErrorAndNotesAreTraced) {
    probe.refuseLine = true;
    // A refused line setting fails the open and traces Set dcb error, but the port is left open.
    EXPECT_FALSE(probed.OpenPort());
    EXPECT_EQ(host.traces, QStringList{QStringLiteral("Set dcb error")});
    EXPECT_TRUE(probe.isOpen());  // the port stays open

    probe.refuseLine = false;
    probe.noteText = QStringLiteral("1.5 stop bits are sent as 2");
    host.clear();
    // A note from the port is passed on as a trace, and the open still succeeds.
    EXPECT_TRUE(probed.OpenPort());
    EXPECT_EQ(host.traces, QStringList{probe.noteText});
}

TEST_F(LinkFixture, SendSetsItsLineLevelsAndLeavesRtsRaisedReceiveSetsItsOwn) {
    LevelRecorder recorder;
    line.attach(&recorder);
    // A level is raised when its setting is 0 and lowered for any other value, negative ones
    // included.
    const std::tuple<int, int, bool, bool> cases[] = {
        {0, 0, true, true}, {1, 0, false, true}, {0, 5, true, false}, {-1, 1, false, false}};
    for (const auto& [dtrSend, rtsSend, dtr, rts] : cases) {
        set("DTRSend", dtrSend);
        set("RTSSend", rtsSend);
        recorder.levels.clear();
        ASSERT_TRUE(comm.SendFrame({0x68, 0x16}));
        // Both bytes of the frame see the same levels, so the levels are set before the first byte
        // goes out.
        const std::vector<std::pair<bool, bool>> expected(2, {dtr, rts});
        EXPECT_EQ(recorder.levels, expected) << dtrSend << "/" << rtsSend;
        EXPECT_EQ(line.dtr(), dtr);
        // RTS is raised again once the frame is out, whatever RTSSend said.
        EXPECT_TRUE(line.rts());
    }
    line.attach(nullptr);
    set("DTRReceive", 1);
    set("RTSReceive", 0);
    // Receive applies its own settings: DTRReceive 1 lowers DTR and RTSReceive 0 raises RTS.
    comm.ReceiveFrame();
    EXPECT_FALSE(line.dtr());
    EXPECT_TRUE(line.rts());
}

TEST_F(LinkFixture, SendPurgesInputOpensAClosedPortAndLogsTheSentLine) {
    reply({0x11, 0x22}, 0);  // stale bytes from an earlier reply
    const auto begin = now();
    // The send first opens the closed port and drops the two stale bytes still waiting.
    ASSERT_TRUE(comm.SendFrame({0x68, 0x0A, 0xFE}));
    EXPECT_EQ(line.openCount(), 1);
    EXPECT_EQ(now() - begin, 10 + 3 * 10);  // the pause after opening, then the byte delays
    EXPECT_EQ(line.pendingToHost(), 0u);
    // A sent line starts with 0 and joins the bytes with spaces, with no trailing space.
    EXPECT_EQ(comm.TrafficLog(), QStringList{QStringLiteral("0 68 0A FE")});
    ASSERT_EQ(host.trafficLines.size(), 1u);
    EXPECT_FALSE(host.trafficLines[0].received);
    EXPECT_EQ(host.trafficLines[0].bytes, (Bytes{0x68, 0x0A, 0xFE}));

    // An open port is not opened again; an empty frame logs "0" and draws an empty line.
    ASSERT_TRUE(comm.SendFrame({}));
    EXPECT_EQ(line.openCount(), 1);
    EXPECT_EQ(comm.TrafficLog().back(), "0");
    EXPECT_TRUE(host.trafficLines.back().bytes.empty());
}

TEST_F(LinkFixture, ReceivedLinesEndWithASpaceAndAnEmptyReplyIsLoggedToo) {
    ASSERT_TRUE(comm.OpenPort());
    // The reply arrives 550 ms after the receive starts, inside the wait.
    reply({0xFE, 0x68, 0x0A}, 550);
    EXPECT_EQ(comm.ReceiveFrame(), (Bytes{0xFE, 0x68, 0x0A}));
    EXPECT_TRUE(comm.ReceiveFrame().empty());
    // A received line starts with 1 and ends with a space, and a receive that gets nothing still
    // logs "1 ".
    EXPECT_EQ(comm.TrafficLog(),
              (QStringList{QStringLiteral("1 FE 68 0A "), QStringLiteral("1 ")}));
    ASSERT_EQ(host.trafficLines.size(), 2u);
    EXPECT_TRUE(host.trafficLines[0].received);
    EXPECT_EQ(host.trafficLines[0].bytes, (Bytes{0xFE, 0x68, 0x0A}));
    EXPECT_TRUE(host.trafficLines[1].bytes.empty());
}

TEST_F(LinkFixture, TheHundredAndFirstLogLineEmptiesTheLog) {
    set("ZJYS", 0);
    set("RECEIVEDELAY", 0);
    // ZJYS 0 and RECEIVEDELAY 0 make each exchange take no clock time, and 50 exchanges give
    // exactly 100 lines.
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(comm.SendFrame({0x68}));
        reply({0x68}, 0);
        comm.ReceiveFrame();
    }
    const QStringList log = comm.TrafficLog();
    ASSERT_EQ(log.size(), 100);
    EXPECT_EQ(log.front(), "0 68");
    EXPECT_EQ(log.back(), "1 68 ");
    comm.LogTraffic(false, QStringLiteral(" 01"));
    // The hundred and first line empties the log, itself included, and the next line starts the
    // log again.
    EXPECT_TRUE(comm.TrafficLog().isEmpty());
    comm.LogTraffic(true, QStringLiteral("02 "));
    EXPECT_EQ(comm.TrafficLog(), QStringList{QStringLiteral("1 02 ")});
}

TEST_F(LinkFixture, RefusedByteShowsThePortErrorOnceAndLogsNothing) {
    ASSERT_TRUE(comm.OpenPort());
    line.setWriteFails(true);
    // A refused byte ends the send with one port error box, an empty caption and no log line.
    EXPECT_FALSE(comm.SendFrame({0x68, 0xAA, 0x16}));
    EXPECT_EQ(host.messages, QStringList{kPortError});
    EXPECT_EQ(host.captions, QStringList{QString()});
    EXPECT_TRUE(comm.TrafficLog().isEmpty());
    EXPECT_TRUE(host.trafficLines.empty());

    // A port that cannot be opened gives the port's reason, each time it is used.
    line.setWriteFails(false);
    line.setOpenFails(true);
    host.clear();
    EXPECT_FALSE(comm.OpenPort());
    const QString reason = comm.port().lastError();
    EXPECT_TRUE(reason.startsWith(QStringLiteral("cannot open "))) << reason.toStdString();
    EXPECT_FALSE(comm.SendFrame({0x68}));
    EXPECT_FALSE(comm.SendFrame({0x68}));
    // The port's own reason is shown on each send, once for each failed open.
    EXPECT_EQ(host.messages, (QStringList{reason, reason}));
    EXPECT_TRUE(comm.TrafficLog().isEmpty());
}

TEST_F(LinkOnProbe, WaitingForAReplySleepsInsteadOfPolling) {
    ASSERT_TRUE(probed.OpenPort());
    for (const int zjys : {0, 10}) {
        set("ZJYS", zjys);
        probe.reads = 0;
        EXPECT_TRUE(probed.ReceiveFrame().empty());
        // Without a byte delay the 1.3 s budget is waited in 50 ms steps (so a
        // Stop is seen), not polled.
        EXPECT_LE(probe.reads, zjys == 0 ? 1300 / 50 + 2 : 1300 / zjys + 2) << zjys;
    }
    // A port that refuses every read still lets the time-out come.
    set("ZJYS", 0);
    line.setOpenFails(true);
    probe.reads = 0;
    const auto begin = now();
    EXPECT_TRUE(probed.ReceiveFrame().empty());
    // With every read refused, the receive still runs its full 1801 ms on the clock and ends with
    // the time-out status.
    EXPECT_EQ(now() - begin, 1801);
    EXPECT_EQ(host.lastStatus(), QStringLiteral("超时！"));
}

}  // namespace
}  // namespace link_test
