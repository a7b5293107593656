/*
 * Reads the event records of one kind from a Zhejiang meter and shows one text line per record.
 * read() sends one read request (control 0x01, built on m_header) for each identifier from the
 * kind's first to first + count - 1. The reply callback of the command cycle runs checkReply, then
 * applyReply, then decode, and ZheJiangEventLine turns the data into text and picks the line from
 * the identifier's low nibble. The list control writes the chosen kind into m_kind, which indexes
 * kKinds directly. setHeader must be called before read() so that the requests carry the meter
 * address.
 */
#include "ZJshijian.h"

#include "common/screen/Controls.h"
#include "common/screen/PassProgress.h"
#include "quarvel/link/CommandCycle.h"
#include "quarvel/link/Communication.h"
#include "quarvel/link/MeterCodec.h"

namespace quarvel {

using platform::Bytes;
using screen::Button;
using screen::Control;

namespace {

// One kind of record as the list shows it, and what its replies say.
struct EventKind {
    const char* entry;
    // Record i of a kind is read with identifier first + i.
    std::uint16_t first;
    int count;
    int needed;          // data bytes a reply needs
    const char* time;    // text before the time bytes
    const char* before;  // text before the value bytes; null: no value
};

// In the list's order (sorted by text).
constexpr EventKind kKinds[] = {
    {"编程事件记录（4条）", 0xE000, 4, 8, "编程时间为: ", nullptr},
    {"掉电事件记录（10条）", 0xE0B0, 10, 4, "掉电时的时钟为：", nullptr},
    {"清零事件记录（4条）", 0xE0E0, 4, 8, "清零时间为：", "清零前有功电量为："},
    {"上电事件记录（10条）", 0xE170, 10, 4, "上电时的时钟为：", nullptr},
    {"设置初始电量记录（4条）", 0xE0F0, 4, 8, "设置初始电量的时间为：", "设置初始电量前电量为："},
    {"校对时钟记录（4条）", 0xE100, 4, 8, "校对时钟的时间为：", "校对前时钟为："},
};
constexpr int kKindCount = static_cast<int>(std::size(kKinds));
// The kind whose flag and before-value text comes from ProgrammingDetail instead of the before
// text.
constexpr std::uint16_t kProgramming = 0xE000;

// Reply data bytes first..last joined as ReplyByteToHex texts in the given order.
QString Bytes_(const Bytes& data, std::initializer_list<int> order) {
    // Indices are not checked here; the caller must make sure that data holds each index it asks
    // for.
    QString text;
    for (const int i : order) text += ReplyByteToHex(data[static_cast<std::size_t>(i)]);
    return text;
}

bool Bit(std::uint8_t value, int bit) {
    return (value >> bit) & 1;
}

// The flags and before-value of a programming record (data bytes 6 and 7 are the flags).
QString ProgrammingDetail(const Bytes& data) {
    // The flag bytes carry the 0x33 offset. ZheJiangEventLine calls this only after the needed
    // count of 8 bytes has been checked, so bytes 6 and 7 are present.
    const auto a = static_cast<std::uint8_t>(data[6] - 0x33);
    const auto b = static_cast<std::uint8_t>(data[7] - 0x33);
    QString text;
    // Every set flag adds its name, but the else-if chain below adds only one before-value: with
    // bit 2 of a and bit 0 of b both set, both names appear but only the former meter number is
    // shown.
    if (Bit(a, 2)) text += QStringLiteral(" 设置表号 ");
    if (Bit(a, 4)) text += QStringLiteral(" 设置循环显示参数 ");
    if (Bit(a, 6)) text += QStringLiteral(" 设置结算日 ");
    if (Bit(b, 0)) text += QStringLiteral(" 设置密码 ");
    if (Bit(b, 1)) text += QStringLiteral(" 设置时段参数 ");
    const std::size_t size = data.size();
    // Each before-value is added only when the reply holds all of its bytes; the meter number uses
    // bytes 8 to 13 and so needs 14 bytes.
    if (Bit(a, 2)) {
        if (size >= 14)
            text += QStringLiteral("设前表号为：") + Bytes_(data, {8, 9, 10, 11, 12, 13});
    } else if (Bit(a, 4)) {
        if (size >= 9) text += QStringLiteral("设前循显时间为：") + Bytes_(data, {8});
    } else if (Bit(a, 6)) {
        if (size >= 10) text += QStringLiteral("设前结算日为：") + Bytes_(data, {8, 9});
    } else if (Bit(b, 0)) {
        if (size >= 11) text += QStringLiteral("设前密码为：") + Bytes_(data, {8, 9, 10});
    } else if (Bit(b, 1)) {
        text += QStringLiteral("设前时段为：");
        // The loop takes only whole three-byte segments from byte 8 on: a 17-byte reply gives k =
        // 0, 1 and 2 (last bytes 10, 13 and 16), and stops at k = 3. Each segment is shown from
        // its last byte to its first.
        for (std::size_t k = 0; 8 + 3 * k + 2 < size; ++k) {
            const int base = static_cast<int>(8 + 3 * k);
            text += QLatin1Char(' ') + Bytes_(data, {base + 2, base + 1, base});
        }
    }
    return text;
}

}  // namespace

QString ZheJiangEventLine(std::uint16_t di, const Bytes& data, int& line) {
    for (const EventKind& kind : kKinds) {
        // Only the listed records fill a line: E0BA..E0BF and the like are no record.
        if (di < kind.first || di >= kind.first + kind.count) continue;
        if (static_cast<int>(data.size()) < kind.needed) return {};
        line = di & 0x0F;
        // The time is held in bytes 0 to 3, and its text is written from byte 3 down to byte 0.
        QString text = QString::fromUtf8(kind.time) + Bytes_(data, {3, 2, 1, 0});
        if (kind.first == kProgramming)
            text += ProgrammingDetail(data);
        else if (kind.before)
            text += QString::fromUtf8(kind.before) + Bytes_(data, {7, 6, 5, 4});
        return text;
    }
    return {};
}

QString CZJshijian::title() const {
    return QStringLiteral("浙江事件记录查询窗口");
}

std::vector<Control> CZJshijian::controls() {
    Control list;
    list.caption = QStringLiteral("记录类型");
    list.kind = screen::ControlKind::List;
    for (const EventKind& kind : kKinds) list.choices << QString::fromUtf8(kind.entry);
    // The list stores the chosen index straight into m_kind, which read() checks against
    // kKindCount before it uses it.
    list.number = &m_kind;
    std::vector<Control> c{list};
    const QString records = QStringLiteral("事件记录");
    for (int i = 0; i < kLines; ++i) {
        const QString caption = QStringLiteral("%1:").arg(i + 1);
        QString* value = &m_lines[static_cast<std::size_t>(i)];
        // The first kMultiLines lines use multi-line controls and the rest are read-only
        // single-line fields; all of them point into m_lines.
        if (i < kMultiLines) {
            c.push_back(screen::multiLine(caption, value, 3, true, records, i, 0));
        } else {
            Control line = screen::text(caption, value, 0, records, i, 0);
            line.readOnly = true;
            c.push_back(line);
        }
    }
    return c;
}

std::vector<Button> CZJshijian::buttons() {
    Button read;
    read.caption = QStringLiteral("抄  读");
    read.isDefault = true;
    read.handler = [this] { this->read(); };
    return {read, screen::closeButton(QStringLiteral("返　回"))};
}

void CZJshijian::opening() {
    // Each opening goes back to the first kind. The lines keep their texts until the next read()
    // clears them.
    m_kind = 0;
    showFields();
}

QString CZJshijian::escapeButton() const {
    return QStringLiteral("返　回");
}

void CZJshijian::read() {
    if (!g_comm) return;
    const CycleSettings settings = CycleSettings::read();
    // The lines are cleared and shown before the kind check, so old results disappear even when
    // the kind is out of range.
    for (QString& line : m_lines) line.clear();
    showFields();
    if (m_kind < 0 || m_kind >= kKindCount) return;
    const EventKind& kind = kKinds[m_kind];
    const QString entry = QString::fromUtf8(kind.entry);
    // The kind's index is put in front of its text, so kind 2 shows as "2清零事件记录（4条）".
    ShowStatusText(QString::number(m_kind) + entry);
    screen::PassProgress progress(kind.count);
    // A stop request is checked before each request, so the records after a stop stay empty.
    for (int i = 0; i < kind.count && !StopRequested(); ++i) {
        progress.item(i);
        const auto di = static_cast<std::uint16_t>(kind.first + i);
        // The identifier is sent low byte first: 0xE0E2 becomes {0xE2, 0xE0}.
        const Bytes data = {static_cast<std::uint8_t>(di & 0xFF),
                            static_cast<std::uint8_t>(di >> 8)};
        RunCommandCycle(
            BuildRequest(m_header, 0x01, data, settings), entry,
            [this] {
                checkReply();
                showFields();
            },
            settings.successCount, settings.failureCount, settings.mlys);
    }
    showFields();
}

void CZJshijian::checkReply() {
    // This window has its own reply texts: a checksum error is named without a
    // tune, and a missing, frameless or short reply shows nothing beyond the link's
    // own time-out report.
    const Bytes reply = g_comm->ReceiveFrame();
    // An empty or stopped receive adds no text of its own.
    if (reply.empty() || g_comm->LastReceiveStopped()) return;
    const CheckedReply checked = CCommunication::CheckReplyBytes(reply);
    if (checked.verdict == ReplyVerdict::BadChecksum) {
        ShowStatusText(QStringLiteral("校验和错误"));
    } else if (checked.verdict == ReplyVerdict::Accepted) {
        // The shared g_replyOk flag is set to 1 only for a frame that the check accepted.
        g_replyOk = 1;
        applyReply(checked.frame);
    }
}

void CZJshijian::applyReply(const Bytes& frame) {
    // The control byte sits at index 8, and at least one more byte must follow it before anything
    // is decoded.
    if (frame.size() < 10) return;
    const std::uint8_t control = frame[8];
    // A normal read reply is decoded only when ParseReadReply yields an identifier and its data;
    // otherwise the lines stay as they are.
    if (control == 0x81) {
        if (const std::optional<ReadReply> reply = ParseReadReply(frame))
            decode(reply->di, reply->data);
        return;
    }
    // Error replies: the window's own text, framed by ideographic spaces, without a tune.
    if ((control == 0xC1 || control == 0xC4) && frame.size() > 10) {
        // The status byte loses its 0x33 offset before its bits are read: a status of 0x05 names
        // 非法数据 and 密码错. Control values other than 0x81, 0xC1 and 0xC4 are ignored without any
        // text.
        const auto status = static_cast<std::uint8_t>(frame[10] - 0x33);
        QString detail = QStringLiteral("    错误信息为：");
        const std::pair<int, const char*> bits[] = {{0, "非法数据"},
                                                    {1, "数据标识错"},
                                                    {2, "密码错"},
                                                    {5, "日时段数超"},
                                                    {6, "存储器出错"}};
        for (const auto& [bit, text] : bits)
            if (Bit(status, bit))
                detail += QStringLiteral("　") + QString::fromUtf8(text) + QStringLiteral("　");
        ShowStatusText(QStringLiteral("有错误信息返回------校验和正确") + detail);
    }
}

void CZJshijian::decode(std::uint16_t di, const Bytes& data) {
    // Starting at -1 means that a record which fills no line is turned away by the range check
    // below.
    int line = -1;
    const QString text = ZheJiangEventLine(di, data, line);
    if (text.isEmpty() || line < 0 || line >= kLines) return;
    m_lines[static_cast<std::size_t>(line)] = text;
}

}  // namespace quarvel
