/*
 * Reads and writes a meter's tariff schedule: single counts and flags, the year zone table, one
 * chosen day table and one chosen holiday block. The kItems table gives each item its identifier,
 * the step a selector adds and how its text fields turn into bytes, while controls() binds tick
 * boxes, fields and the two selectors to the members. readData sends one request per ticked item,
 * and handleReply uses m_asked to reject a reply carrying any other identifier before decodeReply
 * maps the reply's identifier back to an item and fills its fields. writeData refuses while any
 * ticked writable field is unfilled, asks for confirmation, then sends each item encoded by
 * valueBytes.
 */
#include "AnHuiShiDuanFeiLv.h"

#include <utility>

#include "AnHuiCommon.h"
#include "AnHuiReadScreen.h"
#include "common/platform/UserHost.h"
#include "common/screen/Controls.h"
#include "common/screen/PassProgress.h"
#include "quarvel/link/CommandCycle.h"
#include "quarvel/link/Communication.h"
#include "quarvel/link/MeterCodec.h"
#include "quarvel/link/WriteGuard.h"

namespace quarvel {

using platform::Bytes;
using screen::Button;
using screen::ButtonRole;
using screen::Control;

namespace {

// Converts the table's UTF-8 literals into QString for the captions, names and formats.
QString Utf8(const char* text) {
    return QString::fromUtf8(text);
}

// How an item's text fields map to bytes, both when valueBytes encodes a write and when
// decodeReply fills fields from a reply.
enum class Shape {
    Count,   // one BCD byte, two digits
    Flag,    // six bytes, twelve digits, written padded on the right
    Triples  // fields of three bytes each (MMDDNN, hhmmNN)
};

struct TariffItem {
    const char* caption;
    std::uint16_t di;
    std::uint16_t step;  // added per selector step (day table, holiday block)
    Shape shape;
    int fields;  // Triples: how many
    // Status text shown after 正在抄读 while the item is read.
    const char* readName;
    const char* writeName;  // null: not writable
};

using Self = CAnHuiShiDuanFeiLv;

// Indexed by the class's item constants (kPeriodBlock, kZoneBlock and the rest), so row order must
// follow them. Only the day-table and holiday blocks step: day table c asks 0xC33F + c*0x10. The
// current table has no write name, so writeData skips it.
constexpr TariffItem kItems[Self::kItemCount] = {
    {"当前日时段表号", 0xD416, 0, Shape::Count, 1, "当前时段表号", nullptr},
    {"费率数", 0xC313, 0, Shape::Count, 1, "费率数", "费率数"},
    {"公共假日日期及时段表号数据块", 0xC42F, 0x10, Shape::Triples, Self::kHolidayCount,
     "公共假日日期及时段表号数据块", "公共假日日期及时段表号数据块"},
    {"公共假日数", 0xC314, 0, Shape::Count, 1, "公共假日数", "公共假日数"},
    {"年时区数", 0xC310, 0, Shape::Count, 1, "年时区数", "年时区数"},
    {"日时段表时段起始数据块", 0xC33F, 0x10, Shape::Triples, Self::kPeriodCount, "日时段表",
     "日时段表时段起始时间及费率号数据块"},
    {"日时段表数", 0xC311, 0, Shape::Count, 1, "日时段表数", "日时段表数"},
    {"日时段数", 0xC312, 0, Shape::Count, 1, "日时段数", "日时段数"},
    {"日时段切换及标志", 0xD415, 0, Shape::Flag, 1, "时段表切换及标志", "时段表切换及标志"},
    {"时区起始日期及日时段表号", 0xC32F, 0, Shape::Triples, Self::kZoneCount, "年时区表",
     "时区起始日期及日时段表号数据块"},
    {"周休日时段表号", 0xC41E, 0, Shape::Count, 1, "周休日时段表", "周休日采用的时段"},
};

// Six bytes give twelve digits, the width of the switch flag field.
constexpr int kFlagBytes = 6;
// Each zone, period or holiday is one three-byte cell, shown as a six-digit field.
constexpr int kTripleBytes = 3;

// The item a reply identifier belongs to (any day table, any holiday block); -1 none.
int ItemOf(std::uint16_t di) {
    // Scans in table order and returns the first match; only the two stepped blocks try choices
    // past 0. Day table 2's reply 0xC35F equals 0xC33F + 2*0x10 and maps to kPeriodBlock, so
    // decodeReply finds the block whichever table was chosen.
    for (int i = 0; i < Self::kItemCount; ++i) {
        const TariffItem& item = kItems[i];
        if (di == item.di) return i;
        const int choices = i == Self::kPeriodBlock    ? Self::kDayTables
                            : i == Self::kHolidayBlock ? Self::kHolidayBlocks
                                                       : 1;
        for (int c = 1; c < choices; ++c)
            if (di == item.di + c * item.step) return i;
    }
    return -1;
}

// Numbers the entries from `first`: day tables from 0 (第0日时段表 and on), holiday blocks from 1,
// while identifier() steps by the bound value counting from 0.
QStringList Choices(const char* format, int count, int first) {
    QStringList choices;
    for (int i = 0; i < count; ++i) choices << Utf8(format).arg(first + i);
    return choices;
}

// A drop-down bound to an int; both callers attach their own `edited` handler afterwards.
Control List(const QString& caption, const QStringList& choices, int* value, const QString& group,
             int row, int column) {
    Control c;
    c.caption = caption;
    c.group = group;
    c.kind = screen::ControlKind::List;
    c.number = value;
    c.choices = choices;
    c.row = row;
    c.column = column;
    return c;
}

}  // namespace

// The live caption starts as 全选 to match the button's own caption.
CAnHuiShiDuanFeiLv::CAnHuiShiDuanFeiLv() : m_selectAllCaption(QStringLiteral("全选")) {}

QString CAnHuiShiDuanFeiLv::title() const {
    return QStringLiteral("时段费率");
}

// The single value field of an item; null for the three blocks, whose cells callers reach through
// itemFields instead.
QString* CAnHuiShiDuanFeiLv::countField(int item) {
    switch (item) {
        case kCurrentTable:
            return &m_currentTable;
        case kTariffs:
            return &m_tariffs;
        case kHolidays:
            return &m_holidayCount;
        case kZones:
            return &m_zoneCount;
        case kTables:
            return &m_tableCount;
        case kPeriods:
            return &m_periodCount;
        case kSwitchFlag:
            return &m_switchFlag;
        case kRestDayTable:
            return &m_restDayTable;
        default:
            return nullptr;
    }
}

std::vector<Control> CAnHuiShiDuanFeiLv::controls() {
    std::vector<Control> controls;
    // One control for each bound value and a few more: building the table moves none.
    controls.reserve(m_items.size() + m_zones.size() + m_periods.size() + m_holidays.size() + 16);
    // Each box is bound to the item's flag in m_items, which readData, writeData and selectAll all
    // read.
    auto box = [&](int item, const QString& group, int row, int column) {
        controls.push_back(screen::check(screen::tableText(kItems[item].caption),
                                         &m_items[static_cast<std::size_t>(item)], group, row,
                                         column));
    };
    // Returns the control just pushed so the caller can set captionShown and readOnly on it
    // straight away.
    auto field = [&](const QString& caption, QString* value, int maxLength, const QString& group,
                     int row, int column) {
        Control c = screen::text(caption, value, maxLength, group, row, column);
        c.fieldClass = screen::FieldClass::Digits;
        controls.push_back(std::move(c));
        return &controls.back();
    };

    // The single values, two items to a row, each box followed by its field; the
    // field is named after its box ("费率数值") and shows no caption of its own.
    const QString counts = QStringLiteral("参数");
    // Entry n goes to row n/2 with its box in column 0 or 2 and its field just right of it: n = 5
    // (kPeriods) lands in row 2, box column 2, field column 3.
    const int single[] = {kCurrentTable, kTariffs, kHolidays,   kZones,
                          kTables,       kPeriods, kSwitchFlag, kRestDayTable};
    for (int n = 0; n < 8; ++n) {
        const int item = single[n];
        const int row = n / 2;
        const int column = (n % 2) * 2;
        box(item, counts, row, column);
        Control* c = field(screen::tableText(kItems[item].caption) + QStringLiteral("值"),
                           countField(item), item == kSwitchFlag ? 12 : 2, counts, row, column + 1);
        c->captionShown = false;
        // Read-only because the item has no write name and is never sent.
        if (item == kCurrentTable) c->readOnly = true;
    }

    // The blocks: box and selector on the first row, then the fields in two rows.
    auto block = [&](int item, const QString& group, const char* fieldFormat, QString* fields,
                     int count, int perRow) {
        // The box takes row 0, column 0; field f goes to row 1 + f/perRow, column f%perRow,
        // captioned from f + 1, so with six per row the eighth zone, 时区8, sits in row 2, column 1.
        box(item, group, 0, 0);
        for (int f = 0; f < count; ++f)
            field(Utf8(fieldFormat).arg(f + 1), &fields[f], 6, group, 1 + f / perRow, f % perRow);
    };
    const QString zones = QStringLiteral("年时区表(MMDDNN:月日日时段表号)");
    block(kZoneBlock, zones, "时区%1", m_zones.data(), kZoneCount, 6);

    const QString periods = QStringLiteral("日时段表(hhmmNN:时分费率号)");
    block(kPeriodBlock, periods, "时段%1", m_periods.data(), kPeriodCount, 5);
    // Sits on row 0 beside the box; the bound index is the step identifier() adds for the period
    // block.
    Control table = List(QStringLiteral("日时段表号"), Choices("第%1日时段表", kDayTables, 0),
                         &m_dayTable, periods, 0, 2);
    // Another table's periods must never be written into this one: a new choice
    // empties the fields until they are read or typed again.
    table.edited = [this] {
        for (QString& period : m_periods) period.clear();
        showFields();
    };
    controls.push_back(table);

    const QString holidays = QStringLiteral("公共假日(MMDDNN:月日日时段表号)");
    block(kHolidayBlock, holidays, "假日%1", m_holidays.data(), kHolidayCount, 5);
    // Same place for the holiday block; its entries are numbered from 1 though the bound index
    // starts at 0.
    Control blockChoice =
        List(QStringLiteral("公共假日数据块号"), Choices("公共假日数据块%1", kHolidayBlocks, 1),
             &m_holidayBlock, holidays, 0, 2);
    // Empties the holiday fields for the same reason as the day-table choice.
    blockChoice.edited = [this] {
        for (QString& holiday : m_holidays) holiday.clear();
        showFields();
    };
    controls.push_back(blockChoice);
    return controls;
}

// The select-all button never talks to the meter and shows m_selectAllCaption as it changes; read
// and write go through meterButton.
std::vector<Button> CAnHuiShiDuanFeiLv::buttons() {
    Button selectAll;
    selectAll.caption = QStringLiteral("全选");
    selectAll.liveCaption = &m_selectAllCaption;
    selectAll.talksToMeter = false;
    selectAll.handler = [this] { this->selectAll(); };
    return {selectAll, screen::meterButton(QStringLiteral("读数据"), [this] { readData(); }),
            screen::meterButton(QStringLiteral("写数据"), [this] { writeData(); }),
            screen::closeButton(QStringLiteral("退  出"))};
}

// Fills the writable fields with a default schedule at each opening, replacing whatever a previous
// read left: six periods then zeros, first zone 010100, every holiday zero. The current table
// number and both selector choices keep their values.
void CAnHuiShiDuanFeiLv::opening() {
    m_zoneCount = QStringLiteral("12");
    m_tableCount = QStringLiteral("08");
    m_periodCount = QStringLiteral("10");
    m_tariffs = QStringLiteral("04");
    m_holidayCount = QStringLiteral("30");
    m_restDayTable = QStringLiteral("01");
    m_switchFlag = QStringLiteral("040310000020");
    const char* const periods[] = {"080003", "090002", "120003", "170002", "220003", "230004"};
    for (int p = 0; p < kPeriodCount; ++p)
        m_periods[static_cast<std::size_t>(p)] =
            p < 6 ? Utf8(periods[p]) : QStringLiteral("000000");
    m_zones.fill(QStringLiteral("000000"));
    m_zones[0] = QStringLiteral("010100");
    m_holidays.fill(QStringLiteral("000000"));
    showFields();
}

// The day-table and holiday choices step their own blocks; every other item uses choice 0. A
// choice outside the selector's range falls back to step 0: m_dayTable = 3 asks 0xC33F + 0x30 =
// 0xC36F, m_dayTable = -1 asks 0xC33F. Items with step 0 always get their base identifier.
std::uint16_t CAnHuiShiDuanFeiLv::identifier(int item) const {
    const TariffItem& def = kItems[item];
    const int choice = item == kPeriodBlock    ? m_dayTable
                       : item == kHolidayBlock ? m_holidayBlock
                                               : 0;
    const int limit = item == kPeriodBlock ? kDayTables : kHolidayBlocks;
    const int step = choice >= 0 && choice < limit ? choice : 0;
    return static_cast<std::uint16_t>(def.di + step * def.step);
}

void CAnHuiShiDuanFeiLv::readData() {
    // Without a link nothing is cleared or sent.
    if (!g_comm) return;
    const CycleSettings settings = CycleSettings::read();
    const Bytes header = BuildAddressHeader(PadAddressRight(m_address));
    int total = 0;
    // The progress total counts every ticked item, writable or not.
    for (int i = 0; i < kItemCount; ++i) total += m_items[static_cast<std::size_t>(i)] ? 1 : 0;
    screen::PassProgress progress(total);
    int done = 0;
    // StopRequested ends the pass between items; items not reached keep their previous text.
    for (int i = 0; i < kItemCount && !StopRequested(); ++i) {
        if (!m_items[static_cast<std::size_t>(i)]) continue;
        progress.item(done++);
        // Cleared before asking, so a failed read leaves the fields empty, which writeData then
        // refuses to send.
        for (QString* f : itemFields(i)) f->clear();
        const std::uint16_t di = identifier(i);
        // handleReply compares each reply's identifier against this one.
        m_asked = di;
        // Request code 0x01 carries the identifier low byte first: 0xC36F goes out as 6F then C3.
        RunCommandCycle(
            BuildRequest(header, 0x01,
                         {static_cast<std::uint8_t>(di & 0xFF), static_cast<std::uint8_t>(di >> 8)},
                         settings),
            QStringLiteral("正在抄读") + Utf8(kItems[i].readName), [this] { handleReply(); },
            settings.successCount, settings.failureCount, settings.mlys);
    }
    // Reset so that replies in a later write pass are not checked against a read identifier.
    m_asked = 0;
    showFields();
}

// Fields in byte order: every cell of a block, or the one value field of any other item.
std::vector<QString*> CAnHuiShiDuanFeiLv::itemFields(int item) {
    std::vector<QString*> out;
    if (item == kZoneBlock)
        for (QString& z : m_zones) out.push_back(&z);
    else if (item == kPeriodBlock)
        for (QString& p : m_periods) out.push_back(&p);
    else if (item == kHolidayBlock)
        for (QString& h : m_holidays) out.push_back(&h);
    else
        out.push_back(countField(item));
    return out;
}

// Concatenates each field's bytes in itemFields order. A count is padded on the left to two
// digits, the flag on the right to twelve, a triple on the left to six, so a count typed as 5 is
// encoded from 05. The offset lists run from the last digit pair to the first.
Bytes CAnHuiShiDuanFeiLv::valueBytes(int item) {
    Bytes bytes;
    for (const QString* field : itemFields(item)) {
        switch (kItems[item].shape) {
            case Shape::Count: {
                const Bytes b = PairBytes(PadLeft(*field, 2), {0});
                bytes.insert(bytes.end(), b.begin(), b.end());
                break;
            }
            case Shape::Flag: {
                const Bytes b = PairBytes(PadRight(*field, 2 * kFlagBytes), {10, 8, 6, 4, 2, 0});
                bytes.insert(bytes.end(), b.begin(), b.end());
                break;
            }
            case Shape::Triples: {
                const Bytes b = PairBytes(PadLeft(*field, 2 * kTripleBytes), {4, 2, 0});
                bytes.insert(bytes.end(), b.begin(), b.end());
                break;
            }
        }
    }
    return bytes;
}

void CAnHuiShiDuanFeiLv::writeData() {
    if (!g_comm) return;
    const CycleSettings settings = CycleSettings::read();
    const Bytes header = BuildAddressHeader(PadAddressRight(m_address));

    // Every ticked item's fields are checked before anything is sent: an empty or
    // non-digit field (a failed read) would otherwise go out as 00 bytes and wipe
    // the meter's schedule.
    std::vector<const QString*> fields;
    for (int i = 0; i < kItemCount; ++i) {
        // Items without a write name, such as the current table, are neither checked nor sent.
        if (!m_items[static_cast<std::size_t>(i)] || !kItems[i].writeName) continue;
        for (const QString* f : itemFields(i)) fields.push_back(f);
    }
    QString refusal;
    // One refusal for the whole pass: nothing is written while any field fails the check.
    if (!checkFilled(fields, refusal)) {
        g_comm->host().message(refusal, title(), platform::MessageIcon::Stop);
        return;
    }

    WriteGuard guard;
    // Declining the confirmation ends the pass before any request is sent.
    if (!guard.confirmWrite(header, QStringLiteral("现在准备写数据，确定吗？"))) return;
    int total = 0;
    // Counts only the items the loop below will send.
    for (int i = 0; i < kItemCount; ++i)
        if (m_items[static_cast<std::size_t>(i)] && kItems[i].writeName) ++total;
    screen::PassProgress progress(total);
    int done = 0;
    for (int i = 0; i < kItemCount && !StopRequested(); ++i) {
        if (!m_items[static_cast<std::size_t>(i)] || !kItems[i].writeName) continue;
        progress.item(done++);
        // Combines the identifier, the second password and the encoded fields; m_asked stays 0
        // during writes, so handleReply checks no identifier here.
        const Bytes data = anhui::WriteItemData(identifier(i), m_password2, valueBytes(i));
        RunCommandCycle(
            BuildRequest(header, 0x04, data, settings),
            QStringLiteral("正在设置") + Utf8(kItems[i].writeName), [this] { handleReply(); },
            settings.successCount, settings.failureCount, settings.mlys);
    }
    showFields();
}

// Every item box, the current table's included, goes through ToggleSelectAll together with the
// live caption.
void CAnHuiShiDuanFeiLv::selectAll() {
    std::vector<bool*> boxes;
    for (bool& item : m_items) boxes.push_back(&item);
    ToggleSelectAll(m_selectAllCaption, boxes);
    showFields();
}

void CAnHuiShiDuanFeiLv::handleReply() {
    const Bytes frame = g_comm->CheckReply();
    // With no frame nothing is decoded; fields cleared by readData stay empty.
    if (frame.empty()) {
        showFields();
        return;
    }
    // Another table's periods (or another item's value) must never fill the fields
    // of the one asked for, nor be written back into it: the read failed.
    const std::optional<ReadReply> reply = ParseReadReply(frame);
    // Checked only during a read pass; a frame that does not parse as a read reply skips the check
    // and goes to the standard outcome.
    if (m_asked != 0 && reply && reply->di != m_asked) {
        // Marks this exchange as failed, with two alarm beeps when alarms are on.
        g_replyOk = 0;
        if (g_alarmBeep) AlarmBeep(2);
        ShowStatusText(anhui::OtherIdentifierText(m_asked, reply->di));
        showFields();
        return;
    }
    ShowStandardOutcome(frame);
    // Decoding follows the outcome display, and the fields are shown after both.
    decodeReply(frame);
    showFields();
}

void CAnHuiShiDuanFeiLv::decodeReply(const Bytes& frame) {
    // Parsed again here; the item comes from the reply's own identifier, so a stepped day table or
    // holiday block maps back to its block.
    const std::optional<ReadReply> reply = ParseReadReply(frame);
    if (!reply) return;
    const int item = ItemOf(reply->di);
    if (item < 0) return;
    const TariffItem& def = kItems[item];
    const Bytes& data = reply->data;
    switch (def.shape) {
        case Shape::Count:
            // One byte gives two digits; when ReplyDigits yields nothing the field keeps its
            // current text.
            if (const auto text = ReplyDigits(data, 0, 1)) *countField(item) = *text;
            break;
        case Shape::Flag:
            if (const auto text = ReplyDigits(data, 0, kFlagBytes)) *countField(item) = *text;
            break;
        case Shape::Triples: {
            // A block is shown only when all its bytes arrived.
            if (data.size() < static_cast<std::size_t>(def.fields * kTripleBytes)) return;
            // With the length checked, cell n takes bytes 3n to 3n+2 of the block's own array, and
            // a cell ReplyDigits rejects becomes empty.
            QString* fields = item == kZoneBlock     ? m_zones.data()
                              : item == kPeriodBlock ? m_periods.data()
                                                     : m_holidays.data();
            for (int n = 0; n < def.fields; ++n)
                fields[n] =
                    ReplyDigits(data, static_cast<std::size_t>(n * kTripleBytes), kTripleBytes)
                        .value_or(QString());
            break;
        }
    }
}

}  // namespace quarvel
