/*
 * Reads extended event data from the meter: per-phase counts and times, the last ten records of
 * one chosen event kind, and per-phase energy totals. controls() binds each tick box to m_items
 * and a read-only value field to m_fields. readPass sends one read per ticked item, and each reply
 * goes through handleReply, handleFrame and decodeRead, where ItemOf maps its identifier back to a
 * field. The record items have no fixed identifier; RecordIdentifier builds one from the chosen
 * kind and the record's age.
 */
#include "Changshashijiankuozhang.h"

#include <utility>

#include "ChangshaCommon.h"
#include "common/screen/Controls.h"
#include "common/screen/PassProgress.h"
#include "quarvel/link/CommandCycle.h"
#include "quarvel/link/Communication.h"
#include "quarvel/link/MeterCodec.h"

namespace quarvel {

using platform::Bytes;
using screen::Button;
using screen::Control;
using namespace changsha;

namespace {

const QString kSelectAll = QStringLiteral("全  选");
const QString kClearAll = QStringLiteral("全  清");
// Identifier of age 0 of the first kind; each kind takes 16 identifiers from here, of which ages
// 0..9 are read.
constexpr std::uint16_t kFirstRecord = 0xE2A0;

// di 0 marks the ten record items; pattern gives the reply layout and, through PatternBytesNeeded,
// the field width.
struct ItemDef {
    const char* box;
    const char* group;
    std::uint16_t di;  // 0: the record of the item's age, by the kind chosen
    const char* statusName;
    const char* pattern;
};

// clang-format off
const ItemDef kItems[CChangshashijiankuozhang::kItemCount] = {
    {"A相反向用电累计次数", "", 0xB371, "A相反向用电次数", "B1B0"},
    {"B相反向用电累计次数", "", 0xB372, "B相反向用电次数", "B1B0"},
    {"C相反向用电累计次数", "", 0xB373, "C相反向用电次数", "B1B0"},
    {"A相反向用电累计时间", "", 0xB375, "A相反向用电时间", "B2B1B0"},
    {"B相反向用电累计时间", "", 0xB376, "B相反向用电时间", "B2B1B0"},
    {"C相反向用电累计时间", "", 0xB377, "C相反向用电时间", "B2B1B0"},
    {"前一次", "", 0, "前一次", "B0B1B2B3   B7B6B5B4"},
    {"前二次", "", 0, "前二次", "B0B1B2B3   B7B6B5B4"},
    {"前三次", "", 0, "前三次", "B0B1B2B3   B7B6B5B4"},
    {"前四次", "", 0, "前四次", "B0B1B2B3   B7B6B5B4"},
    {"前五次", "", 0, "前五次", "B0B1B2B3   B7B6B5B4"},
    {"前六次", "", 0, "前六次", "B0B1B2B3   B7B6B5B4"},
    {"前七次", "", 0, "前七次", "B0B1B2B3   B7B6B5B4"},
    {"前八次", "", 0, "前八次", "B0B1B2B3   B7B6B5B4"},
    {"前九次", "", 0, "前九次", "B0B1B2B3   B7B6B5B4"},
    {"前十次", "", 0, "前十次", "B0B1B2B3   B7B6B5B4"},
    {"总电量", "正向", 0x9010, "正向总电量", "B3B2B1B0"},
    {"A相电量", "正向", 0xE701, "正向A相电量", "B3B2B1B0"},
    {"B相电量", "正向", 0xE702, "正向B相电量", "B3B2B1B0"},
    {"C相电量", "正向", 0xE703, "正向C相电量", "B3B2B1B0"},
    {"总电量", "反向", 0x9020, "反向总电量", "B3B2B1B0"},
    {"A相电量", "反向", 0xE707, "反向A相电量", "B3B2B1B0"},
    {"B相电量", "反向", 0xE708, "反向B相电量", "B3B2B1B0"},
    {"C相电量", "反向", 0xE709, "反向C相电量", "B3B2B1B0"},
};
// clang-format on

const char* const kKinds[CChangshashijiankuozhang::kKindCount] = {
    "A相反向起始月日时分及当时反向电量",
    "B相反向起始月日时分及当时反向电量",
    "C相反向起始月日时分及当时反向电量",
    "A相反向结束月日时分及当时反向电量",
    "B相反向结束月日时分及当时反向电量",
    "C相反向结束月日时分及当时反向电量",
    "开盖月日时分",
};

// The item whose field a reply fills: by identifier, a record by its age whatever
// kind is chosen; -1 for none.
int ItemOf(std::uint16_t di) {
    // Fixed identifiers are matched first, skipping the record rows whose di is 0.
    for (int i = 0; i < CChangshashijiankuozhang::kItemCount; ++i)
        if (kItems[i].di != 0 && kItems[i].di == di) return i;
    const int offset = di - kFirstRecord;
    if (offset < 0 || offset >= 16 * CChangshashijiankuozhang::kKindCount) return -1;
    // Example: 0xE2B2 gives offset 18 and age 2, the third record item; 0xE2AC gives age 12 and no
    // item.
    const int age = offset % 16;
    return age < 10 ? CChangshashijiankuozhang::kFirstRecordItem + age : -1;
}

}  // namespace

// The select-all button starts in its select state.
CChangshashijiankuozhang::CChangshashijiankuozhang() : m_selectAllCaption(kSelectAll) {}

QString CChangshashijiankuozhang::title() const {
    return QStringLiteral("事件记录扩展");
}

QString CChangshashijiankuozhang::escapeButton() const {
    return QStringLiteral("退　  出");
}

// Example: kind 1, age 2 gives 0xE2A0 + 16 + 2 = 0xE2B2, which ItemOf maps back to age 2.
std::uint16_t CChangshashijiankuozhang::RecordIdentifier(int kind, int age) {
    // One 16-bit number: E2F9 is followed by E300 for the cover openings.
    return static_cast<std::uint16_t>(kFirstRecord + 16 * kind + age);
}

std::vector<Control> CChangshashijiankuozhang::controls() {
    std::vector<Control> c;
    auto boxAndField = [&](int item, int row, int column) {
        const QString group = screen::tableText(kItems[item].group);
        const QString box = screen::tableText(kItems[item].box);
        c.push_back(
            screen::check(box, &m_items[static_cast<std::size_t>(item)], group, row, column));
        // As wide as the text a reply gives: 4, 6 or 8 digits, a record 19 characters.
        const int bytes = PatternBytesNeeded(kItems[item].pattern);
        Control f =
            screen::text(box + QStringLiteral("值"), &m_fields[static_cast<std::size_t>(item)],
                         bytes == 8 ? 19 : 2 * bytes, group, row, column + 1);
        f.readOnly = true;
        f.captionShown = false;
        c.push_back(std::move(f));
    };
    // The six counts and times fill three rows of two, each box and field taking two columns.
    for (int i = 0; i < 6; ++i) boxAndField(i, i % 3, (i / 3) * 2);
    Control kind;
    kind.caption = QStringLiteral("事件类型");
    kind.kind = screen::ControlKind::List;
    // m_kind picks the event kind that all ten record items read in readPass.
    kind.number = &m_kind;
    kind.captionShown = false;
    kind.row = 3;
    kind.column = 0;
    for (const char* k : kKinds) kind.choices << screen::tableText(k);
    c.push_back(kind);
    // The ten records fill rows 4 to 8, two to a row.
    for (int i = kFirstRecordItem; i < 16; ++i)
        boxAndField(i, 4 + (i - kFirstRecordItem) % 5, ((i - kFirstRecordItem) / 5) * 2);
    // The energy items sit in their two groups, rows 0 to 3 in each.
    for (int i = 16; i < kItemCount; ++i) boxAndField(i, (i - 16) % 4, 0);
    return c;
}

std::vector<Button> CChangshashijiankuozhang::buttons() {
    Button select;
    select.caption = kSelectAll;
    select.liveCaption = &m_selectAllCaption;
    select.talksToMeter = false;
    select.handler = [this] { selectAll(); };
    return {select,
            screen::meterButton(
                QStringLiteral("通    信"), [this] { readPass(); }, true),
            screen::closeButton(QStringLiteral("退　  出"))};
}

// Each opening resets the kind to the first and the button to select; ticks and values stay.
void CChangshashijiankuozhang::opening() {
    m_kind = 0;
    m_selectAllCaption = kSelectAll;
    showFields();
}

// One button both selects and clears: its caption tells which it does next and flips after each
// press.
void CChangshashijiankuozhang::selectAll() {
    const bool select = m_selectAllCaption == kSelectAll;
    m_items.fill(select);
    m_selectAllCaption = select ? kClearAll : kSelectAll;
    showFields();
}

void CChangshashijiankuozhang::readPass() {
    if (!g_comm) return;
    const CycleSettings settings = CycleSettings::read();
    // Copied once so every record request in the pass uses the same kind.
    const int kind = m_kind;
    // No kind chosen: the records have no identifiers to read.
    const bool kindChosen = kind >= 0 && kind < kKindCount;
    const auto sends = [&](int i) {
        return m_items[static_cast<std::size_t>(i)] && (kItems[i].di != 0 || kindChosen);
    };
    screen::runPickedItems(kItemCount, sends, StopRequested, [&](int i) {
        std::uint16_t di = kItems[i].di;
        // The record's age is its offset from the first record item.
        if (di == 0) di = RecordIdentifier(kind, i - kFirstRecordItem);
        // Cleared before the request so a read with no answer leaves the field empty.
        m_fields[static_cast<std::size_t>(i)].clear();
        RunCommandCycle(
            BuildRequest(m_header, 0x01, IdentifierBytes(di), settings),
            kReading + Utf8(kItems[i].statusName), [this] { handleReply(); }, settings.successCount,
            settings.failureCount, settings.mlys);
    });
    showFields();
}

void CChangshashijiankuozhang::handleReply() {
    const Bytes frame = g_comm->CheckReply();
    if (!frame.empty()) handleFrame(frame);
    showFields();
}

void CChangshashijiankuozhang::handleFrame(const Bytes& frame) {
    if (frame.size() < 10) return;
    // Only read replies fill fields; any other command goes to the shared outcome display.
    if (frame[8] != 0x81) {
        ShowSharedOutcome(frame);
        return;
    }
    const std::optional<ReadReply> reply = ParseReadReply(frame);
    if (!reply) {
        ReportShortReply();
        return;
    }
    decodeRead(reply->di, reply->data);
}

void CChangshashijiankuozhang::decodeRead(std::uint16_t di, const Bytes& data) {
    // A reply for any kind's record fills the record field of the same age.
    const int item = ItemOf(di);
    if (item < 0) {
        ShowStatusText(ReadConfirmationText({}));
        return;
    }
    const LayoutField part{item, kItems[item].pattern};
    const DecodeResult result = DecodeByIdentifier(
        di, data, [&part](std::uint16_t) { return Layout(&part, 1); },
        [this](int id, const QString& text) {
            if (id >= 0 && id < kItemCount) m_fields[static_cast<std::size_t>(id)] = text;
        });
    if (result != DecodeResult::Filled) {
        ReportShortReply();
        return;
    }
    ShowStatusText(ReadConfirmationText({}));
}

}  // namespace quarvel
