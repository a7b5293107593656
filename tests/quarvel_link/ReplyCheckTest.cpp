/*
 * Feeds CheckReply and ShowStandardOutcome a table of canned replies on the in-memory line of
 * LinkFixture. For each row it checks the status texts, the tune played, g_replyOk, the reply kind
 * and which bytes come back as the accepted frame. Every row runs twice, with g_alarmBeep on and
 * then off, so a tune is expected only when beeping is on and the row names one. A second test
 * calls ShowStandardOutcome outside the fixture with an empty frame, a nine-byte frame and a frame
 * that is short for its code.
 */
#include <QStringList>

#include "LinkFixture.h"
#include "quarvel/link/CommandCycle.h"

using platform::Bytes;
using quarvel::ReplyKind;

namespace link_test::reply_check {
namespace {

using Tones = std::vector<std::pair<int, int>>;

// Tone list expected for the silent row; kTune2 below is expected for every rejected row and for
// both error rows.
const Tones kTune1{{768, 100},  {848, 100},  {928, 100},  {1008, 100}, {1088, 100},
                   {1168, 100}, {1248, 100}, {1328, 100}, {1408, 100}, {1488, 100}};
const Tones kTune2{{768, 100},  {1536, 100}, {768, 100},  {1536, 100}, {768, 100},
                   {1536, 100}, {768, 100},  {1536, 100}, {768, 100},  {1536, 100}};

const QString kRead = QStringLiteral("读数据正确返回------校验和正确");
const QString kWrite = QStringLiteral("写数据正确------校验和正确");
const QString kError = QStringLiteral("有错误信息返回------校验和正确    错误信息为：");
const QString kShort = QStringLiteral("接收不正确！请试试增加字节延时");
const QString kBadSum = QStringLiteral("校验和错误");
const QString kTimeout = QStringLiteral("超时！");

// a is taken by value, so the caller's vector is left as it was and the joined copy is returned.
Bytes join(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Adds delta to the byte before the last, wrapping at 256 (0xFF plus 1 gives 0x00), so the frame
// needs at least two bytes.
Bytes withChecksum(const Bytes& frame, int delta) {
    Bytes out = frame;
    out[out.size() - 2] = static_cast<std::uint8_t>(out[out.size() - 2] + delta);
    return out;
}

// One canned reply with everything the link should produce after it.
struct Row {
    const char* name;
    Bytes reply;
    QStringList status;  // after CheckReply and the standard outcome
    // nullptr means no tone is expected even with beeping on.
    const Tones* tune;   // when g_alarmBeep is set
    int replyOk;
    int frameOffset;  // where the accepted frame starts in the reply, -1 rejected
    ReplyKind kind;
};

// Eight-byte start shared by the hand-built rows, which append the bytes that follow the second
// 0x68.
const Bytes kHeader{0x68, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0x68};

std::vector<Row> Rows() {
    // kReadReply without its final byte, for the row that checks a frame lacking the closing 16 is
    // still accepted as a read.
    const Bytes readNoEnd(kReadReply.begin(), kReadReply.end() - 1);
    // Noise and a nine-byte frame give no frame and no text, while a frame cut short gives kShort.
    // One extra byte after a good frame counts as a checksum error. Leading FE bytes are skipped,
    // so that frame starts at offset 4. An unknown code is accepted with g_replyOk 1 but shows no
    // status.
    return {
        {"silent", {}, {kTimeout}, &kTune1, 0, -1, ReplyKind::Other},
        {"noise", {0x01, 0x02, 0x68, 0x16}, {}, &kTune2, 0, -1, ReplyKind::Other},
        {"nine bytes", {0x68, 0, 0, 0, 0, 0, 0, 0x68, 0x81}, {}, &kTune2, 0, -1, ReplyKind::Other},
        {"cut in data",
         Bytes(kReadReply.begin(), kReadReply.begin() + 13),
         {kShort},
         &kTune2,
         0,
         -1,
         ReplyKind::Other},
        {"cut before length",
         {0xFE, 0xFE, 0x68, 0, 0, 0, 0, 0, 0, 0x68},
         {kShort},
         &kTune2,
         0,
         -1,
         ReplyKind::Other},
        {"length past end",
         join(kHeader, {0x81, 0xFF, 0x00, 0x00, 0x16}),
         {kShort},
         &kTune2,
         0,
         -1,
         ReplyKind::Other},
        {"bad checksum", withChecksum(kReadReply, 1), {kBadSum}, &kTune2, 0, -1, ReplyKind::Other},
        {"extra byte", join(kReadReply, {0x00}), {kBadSum}, &kTune2, 0, -1, ReplyKind::Other},
        {"no closing 16", readNoEnd, {kRead + "OWN"}, nullptr, 1, 0, ReplyKind::Read},
        {"read after preamble",
         join({0xFE, 0xFE, 0xFE, 0xFE}, kReadReply),
         {kRead + "OWN"},
         nullptr,
         1,
         4,
         ReplyKind::Read},
        {"write",
         join(kHeader, {0x84, 0x00, 0x50, 0x16}),
         {kWrite},
         nullptr,
         1,
         0,
         ReplyKind::Write},
        {"error C1",
         join(kHeader, {0xC1, 0x01, 0x39, 0xC7, 0x16}),
         {kError + QStringLiteral("数据标识错密码错")},
         &kTune2,
         1,
         0,
         ReplyKind::Error},
        {"error C4 bit 3",
         join(kHeader, {0xC4, 0x01, 0x3B, 0xCC, 0x16}),
         {kError},
         &kTune2,
         1,
         0,
         ReplyKind::Error},
        {"other code",
         join(kHeader, {0x8A, 0x00, 0x56, 0x16}),
         {},
         nullptr,
         1,
         0,
         ReplyKind::Other},
    };
}

class ReplyCheck : public LinkFixture {
protected:
    // The port is opened before each test; a failed open is recorded but the test still runs.
    ReplyCheck() { EXPECT_TRUE(comm.OpenPort()); }
};

TEST_F(ReplyCheck, EveryRowOfTheTableGivesItsTextTuneFlagAndFrame) {
    // Globals, status and tones are reset for every row, so nothing carries over from the row
    // before.
    for (const int beep : {1, 0}) {
        for (const Row& row : Rows()) {
            SCOPED_TRACE(testing::Message() << row.name << " beep " << beep);
            quarvel::g_alarmBeep = beep;
            quarvel::g_replyOk = 0;
            host.clear();
            sound.tones.clear();
            // The silent row queues nothing, so CheckReply must give up and report kTimeout.
            if (!row.reply.empty()) reply(row.reply, 600, 10);

            const Bytes frame = comm.CheckReply();
            ReplyKind kind = ReplyKind::Other;
            // The outcome runs only on an accepted frame; a rejected reply keeps kind Other. The
            // extra text OWN is what the read rows expect appended to kRead.
            if (!frame.empty()) kind = quarvel::ShowStandardOutcome(frame, QStringLiteral("OWN"));

            EXPECT_EQ(host.status, row.status);
            EXPECT_EQ(sound.tones, beep && row.tune ? *row.tune : Tones{});
            EXPECT_EQ(quarvel::g_replyOk, row.replyOk);
            EXPECT_EQ(kind, row.kind);
            // An accepted frame runs from frameOffset to the end of the reply, so leading bytes
            // are dropped and trailing ones kept.
            if (row.frameOffset < 0)
                EXPECT_TRUE(frame.empty());
            else
                EXPECT_EQ(frame, Bytes(row.reply.begin() + row.frameOffset, row.reply.end()));
        }
    }
}

TEST(ReplyOutcome, AFrameTooShortForItsCodeShowsNothing) {
    // Without a bound link nothing is shown and nothing breaks.
    EXPECT_EQ(quarvel::ShowStandardOutcome({}), ReplyKind::Other);
    EXPECT_EQ(quarvel::ShowStandardOutcome(Bytes(9, 0x68)), ReplyKind::Other);
    // A header plus code C1 with zero length still counts as Error although it carries no error
    // byte, while nine bytes of 0x68 count as Other.
    EXPECT_EQ(quarvel::ShowStandardOutcome(join(kHeader, {0xC1, 0x00})), ReplyKind::Error);
}

}  // namespace
}  // namespace link_test::reply_check
