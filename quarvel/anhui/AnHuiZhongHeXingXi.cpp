/*
 * Reads and writes the meter's general settings and status items described by the kItems table.
 * Each item has a tick box in m_items, and its read and write parts map bytes to entries in
 * m_fields. 读数据 sends one read (control 0x01) per ticked item that has a read name; handleReply
 * hands each accepted frame through decodeReply to decode, which fills the fields and the
 * status-bit boxes. 写数据 asks once, then sends one write (control 0x04) per ticked item that has a
 * write name: identifier low byte first, the password block, then itemValueBytes. The other
 * buttons toggle ticks, send a broadcast clock, or rewrite a mode word through a settings
 * shortcut.
 */
#include "AnHuiZhongHeXingXi.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "AnHuiCommon.h"
#include "AnHuiZhongHeXingXiItems.h"
#include "common/platform/Clock.h"
#include "common/platform/SettingsStore.h"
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
using namespace zhonghe;

namespace {

// The table's captions and read and write names are UTF-8 C strings.
QString Utf8(const char* text) {
    return QString::fromUtf8(text);
}

constexpr int kProgramDateLines = 3;

// For example, Bit(0x12, 1) is 1 and Bit(0x12, 0) is 0.
bool Bit(std::uint8_t value, int bit) {
    return (value >> bit) & 1;
}

// A (clear, set) pair of boxes showing one bit.
void ShowBit(std::uint8_t value, int bit, bool& clearBox, bool& setBox) {
    // Exactly one box of the pair is ticked: the set box when the bit is 1.
    setBox = Bit(value, bit);
    clearBox = !setBox;
}

}  // namespace

// The select-all button shows this caption live, so ToggleSelectAll can relabel the button as it
// toggles.
CAnHuiZhongHeXingXi::CAnHuiZhongHeXingXi() : m_selectAllCaption(QStringLiteral("全选")) {}

QString CAnHuiZhongHeXingXi::title() const {
    return QStringLiteral("综合信息(此窗口快捷键为“ALT+Z”)");
}

std::vector<Control> CAnHuiZhongHeXingXi::controls() {
    std::vector<Control> controls;
    // One control for each bound value and a few more: building the table moves none.
    controls.reserve(m_items.size() + m_fields.size() + 16);
    const QString settable = QStringLiteral("此框内为可设项目");
    auto check = [&controls](const QString& caption, const QString& group, bool* value, int row,
                             int column) {
        controls.push_back(screen::check(caption, value, group, row, column));
    };
    // Mode-word fields get an edit callback so modeWordEdited can apply the shortcut while the
    // user types.
    auto field = [&controls, this](int id, const QString& group, int row, int column) {
        QString* value = &m_fields[static_cast<std::size_t>(id)];
        const QString caption = screen::tableText(kFieldDefs[id].caption);
        // The five programming dates are shown in a read-only field of several lines.
        Control c = id == kProgramDates
                        ? screen::multiLine(caption, value, kProgramDateLines, true, group, row,
                                            column)
                        : screen::text(caption, value, kFieldDefs[id].maxLength, group, row, column);
        if (id == kModeWord1 || id == kModeWord2) c.edited = [this, id] { modeWordEdited(id); };
        controls.push_back(std::move(c));
        return &controls.back();
    };

    // Items in two columns per group, each box followed by its fields. Fields that
    // two items share (当前日期, 当前时间) sit beside the date-time block.
    int rows[2] = {0, 0};
    int counts[2] = {0, 0};
    // Settable items form group 1 and the rest group 0. Each group packs two items per row at
    // columns 0 and 4, with each item's fields right after its box. For example, a group's third
    // item gets count 2, so it goes to column 0 of row 1.
    for (int i = 0; i < kItemCount; ++i) {
        const ItemDef& item = kItems[i];
        const int g = item.settable ? 1 : 0;
        const QString group = item.settable ? settable : QString();
        const int row = rows[g];
        const int column = (counts[g] % 2) * 4;
        check(screen::tableText(item.caption), group, &m_items[static_cast<std::size_t>(i)], row,
              column);
        int next = column + 1;
        const bool sharedField = item.di == 0xC010 || item.di == 0xC011;
        // A field named after the box beside it ("编程次数值") shows no caption of its
        // own; the command line still names it by that caption.
        const QString ownCaption = screen::tableText(item.caption) + QStringLiteral("值");
        for (const ReadPart& part : item.read) {
            if (part.field == kNoField || sharedField) continue;
            Control* c = field(part.field, group, row, next++);
            c->captionShown = c->caption != ownCaption;
        }
        // The row advances after every second item of that group.
        if (++counts[g] % 2 == 0) ++rows[g];
    }

    // One column per bit: the box for a clear bit above the box for a set bit.
    const QString run = QStringLiteral("电表运行状态");
    check(QStringLiteral("自动抄表"), run, &m_autoReading, 0, 0);
    check(QStringLiteral("手动抄表"), run, &m_manualReading, 1, 0);
    check(QStringLiteral("滑差需量"), run, &m_slidingDemand, 0, 1);
    check(QStringLiteral("区间需量"), run, &m_blockDemand, 1, 1);
    check(QStringLiteral("电池正常"), run, &m_batteryOk, 0, 2);
    check(QStringLiteral("电池欠压"), run, &m_batteryLow, 1, 2);
    check(QStringLiteral("正向有功"), run, &m_forwardActive, 0, 3);
    check(QStringLiteral("反向有功"), run, &m_reverseActive, 1, 3);
    check(QStringLiteral("正向无功"), run, &m_forwardReactive, 0, 4);
    check(QStringLiteral("反向无功"), run, &m_reverseReactive, 1, 4);

    const QString phases[3] = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    for (int p = 0; p < 3; ++p) {
        // The 失压 and 过压 groups each hold one row of A, B, C boxes, matching bits 0–2 and 4–6 of
        // the grid status byte in decode.
        check(phases[p], QStringLiteral("失压"), &m_voltageLoss[static_cast<std::size_t>(p)], 0, p);
        check(phases[p], QStringLiteral("过压"), &m_overVoltage[static_cast<std::size_t>(p)], 0, p);
    }

    const QString days = QStringLiteral("周休日(打勾为工作日)");
    // Box d stands for bit d of restDayByte, with 日 as bit 0.
    check(QStringLiteral("日"), days, &m_days[0], 0, 0);
    for (int d = 1; d < kDayCount; ++d)
        check(QString::number(d), days, &m_days[static_cast<std::size_t>(d)], 0, d);
    return controls;
}

std::vector<Button> CAnHuiZhongHeXingXi::buttons() {
    // Buttons built here talk to the meter unless talksToMeter is cleared, as it is for the two
    // select buttons and exit.
    auto button = [](const QString& caption, std::function<void()> handler) {
        Button b;
        b.caption = caption;
        b.handler = std::move(handler);
        return b;
    };
    Button selectAll = button(QStringLiteral("全选"), [this] { this->selectAll(); });
    selectAll.liveCaption = &m_selectAllCaption;
    selectAll.talksToMeter = false;
    Button selectSettable =
        button(QStringLiteral("全选设置项"), [this] { this->selectSettable(); });
    selectSettable.talksToMeter = false;
    Button exit = button(QStringLiteral("退 出"), [] {});
    exit.role = ButtonRole::Close;
    exit.talksToMeter = false;
    return {button(QStringLiteral("读数据"), [this] { readData(); }),
            button(QStringLiteral("写数据"), [this] { this->writeData(); }),
            selectAll,
            selectSettable,
            button(QStringLiteral("广播校时"), [this] { broadcastClock(); }),
            exit};
}

// Identifier 0 always yields an empty name, even if a table entry carries it.
QString CAnHuiZhongHeXingXi::itemName(std::uint16_t identifier) const {
    for (const zhonghe::ItemDef& item : zhonghe::kItems)
        if (item.di == identifier && identifier != 0) return QString::fromUtf8(item.caption);
    return {};
}

// The three clear items are unticked at every opening and again by selectAll, so a clear is only
// sent after the user ticks it by hand.
void CAnHuiZhongHeXingXi::opening() {
    m_fields[kVoltageUpper] = QStringLiteral("2400");
    m_fields[kVoltageLower] = QStringLiteral("2000");
    m_fields[kActiveConstant] = QStringLiteral("2000");
    m_fields[kReactiveConstant] = QStringLiteral("2000");
    m_fields[kForwardPowerLimit] = QStringLiteral("0400");
    m_fields[kReversePowerLimit] = QStringLiteral("0400");
    m_fields[kCycleTime] = QStringLiteral("05");
    m_fields[kLowPowerItems] = QStringLiteral("12");
    m_fields[kCurrentFailure] = QStringLiteral("05015000");
    m_fields[kAutoReadDate] = QStringLiteral("0100");
    m_fields[kManageStatus] = QStringLiteral("04");
    m_days.fill(true);
    m_items[kEnergyClear] = false;
    m_items[kOtherClear] = false;
    m_items[kDemandClear] = false;
    showFields();
}

// The total counts only ticked items that have a read name, so the progress steps match the
// requests sent. The loop also ends early when a stop is requested.
void CAnHuiZhongHeXingXi::readData() {
    if (!g_comm) return;
    const CycleSettings settings = CycleSettings::read();
    const Bytes header = BuildAddressHeader(PadAddressRight(m_address));
    int total = 0;
    for (int i = 0; i < kItemCount; ++i)
        if (m_items[static_cast<std::size_t>(i)] && kItems[i].readName) ++total;
    screen::PassProgress progress(total);
    int done = 0;
    for (int i = 0; i < kItemCount && !StopRequested(); ++i) {
        const ItemDef& item = kItems[i];
        if (!m_items[static_cast<std::size_t>(i)] || !item.readName) continue;
        progress.item(done++);
        // The item's first clearedParts fields are emptied before the request, so a missing reply
        // leaves them blank rather than stale.
        for (int p = 0; p < item.clearedParts; ++p) m_fields[item.read[p].field].clear();
        const Bytes data = {static_cast<std::uint8_t>(item.di & 0xFF),
                            static_cast<std::uint8_t>(item.di >> 8)};
        RunCommandCycle(
            BuildRequest(header, 0x01, data, settings),
            QStringLiteral("正在抄读") + Utf8(item.readName), [this] { handleReply(); },
            settings.successCount, settings.failureCount, settings.mlys);
    }
    showFields();
}

Bytes CAnHuiZhongHeXingXi::passwordBlock() const {
    return anhui::WritePasswordBlock(m_password2);
}

// For example, with only 日 and 1 ticked the byte is 0x03.
std::uint8_t CAnHuiZhongHeXingXi::restDayByte() const {
    std::uint8_t value = 0;
    for (int d = 0; d < kDayCount; ++d)
        if (m_days[static_cast<std::size_t>(d)]) value |= static_cast<std::uint8_t>(1 << d);
    return value;
}

// The rest-day item sends its single day byte. Any other item pads each field to part.digits on
// the side the part names, then turns the two characters at each listed position into one byte,
// stopping at the first negative position. For example, "0400" with positions {2, 0} sends the
// byte made of "00" and then the byte made of "04".
Bytes CAnHuiZhongHeXingXi::itemValueBytes(int index) const {
    const ItemDef& item = kItems[index];
    if (item.special == Special::RestDays) return {restDayByte()};
    Bytes bytes;
    for (const WritePart& part : item.write) {
        if (part.field == kNoField) continue;
        const QString& value = m_fields[part.field];
        const QString text =
            part.padRight ? PadRight(value, part.digits) : PadLeft(value, part.digits);
        for (const std::int8_t position : part.pairs) {
            if (position < 0) break;
            bytes.push_back(CCommunication::HexToByte(text.mid(position, 2)));
        }
    }
    return bytes;
}

void CAnHuiZhongHeXingXi::writeData() {
    if (!g_comm) return;
    const CycleSettings settings = CycleSettings::read();
    const Bytes header = BuildAddressHeader(PadAddressRight(m_address));
    // The password block is built once and reused for every item in the pass.
    const Bytes password = passwordBlock();
    // One question before the pass; it names the address when every meter takes the writes.
    WriteGuard guard;
    if (!guard.confirmWrite(header, QStringLiteral("现在准备写数据，确定吗？"))) return;
    int total = 0;
    for (int i = 0; i < kItemCount; ++i)
        if (m_items[static_cast<std::size_t>(i)] && kItems[i].writeName) ++total;
    screen::PassProgress progress(total);
    int done = 0;
    for (int i = 0; i < kItemCount && !StopRequested(); ++i) {
        const ItemDef& item = kItems[i];
        if (!m_items[static_cast<std::size_t>(i)] || !item.writeName) continue;
        progress.item(done++);
        const Bytes value = itemValueBytes(i);
        Bytes data;
        // Data layout: identifier low byte, identifier high byte, password block, value bytes.
        data.reserve(2 + password.size() + value.size());
        data.push_back(static_cast<std::uint8_t>(item.di & 0xFF));
        data.push_back(static_cast<std::uint8_t>(item.di >> 8));
        data.insert(data.end(), password.begin(), password.end());
        data.insert(data.end(), value.begin(), value.end());
        RunCommandCycle(
            BuildRequest(header, 0x04, data, settings),
            QStringLiteral("正在设置") + Utf8(item.writeName), [this] { handleReply(); },
            settings.successCount, settings.failureCount, settings.mlys);
    }
    showFields();
}

// CT, PT and the three clear items are kept out of the toggle. The clears are then forced off, so
// select-all never ticks a clear.
void CAnHuiZhongHeXingXi::selectAll() {
    std::vector<bool*> boxes;
    for (int i = 0; i < kItemCount; ++i) {
        if (i == kCtItem || i == kPtItem || i == kEnergyClear || i == kOtherClear ||
            i == kDemandClear)
            continue;
        boxes.push_back(&m_items[static_cast<std::size_t>(i)]);
    }
    ToggleSelectAll(m_selectAllCaption, boxes);
    m_items[kEnergyClear] = false;
    m_items[kOtherClear] = false;
    m_items[kDemandClear] = false;
    showFields();
}

// This only ticks settable items and never unticks others.
void CAnHuiZhongHeXingXi::selectSettable() {
    for (int i = 0; i < kItemCount; ++i)
        if (kItems[i].settable) m_items[static_cast<std::size_t>(i)] = true;
    showFields();
}

// Only a confirmed broadcast is sent, as a single frame with the current UTC time and no reply
// cycle.
void CAnHuiZhongHeXingXi::broadcastClock() {
    if (!g_comm) return;
    if (!ConfirmBroadcastClock()) return;
    g_comm->SendFrame(BroadcastClockFrame(g_comm->clock().nowUtc(), CycleSettings::read()));
}

void CAnHuiZhongHeXingXi::modeWordEdited(int field) {
    // takeValues runs first so the text just typed is what gets tested for the trigger.
    takeValues();
    if (!g_comm) return;
    platform::SettingsStore& store = g_comm->settings();
    const QString trigger =
        store.readText(kSection, QStringLiteral("ModeWordShortcut"), QStringLiteral("KVL"));
    // An empty trigger would match every text: it switches the shortcut off.
    if (trigger.isEmpty() || !m_fields[static_cast<std::size_t>(field)].contains(trigger)) return;
    // When the edited mode word contains the trigger, the whole text is replaced by the stored
    // value from the settings.
    m_fields[static_cast<std::size_t>(field)] = store.readText(
        kSection, QStringLiteral("ModeWordShortcutValue"), QStringLiteral("5C27E0B94A13"));
    showFields();
}

void CAnHuiZhongHeXingXi::handleReply() {
    const Bytes frame = g_comm->CheckReply();
    if (!frame.empty()) {
        ShowStandardOutcome(frame);
        decodeReply(frame);
    }
    showFields();
}

void CAnHuiZhongHeXingXi::decodeReply(const Bytes& frame) {
    // Frames that do not parse as a read reply, such as write acknowledgements, are ignored.
    if (const std::optional<ReadReply> reply = ParseReadReply(frame))
        decode(reply->di, reply->data);
}

void CAnHuiZhongHeXingXi::decode(std::uint16_t di, const Bytes& data) {
    // An identifier with no read item in the table changes nothing.
    const ItemDef* item = FindReadItem(di);
    if (!item) return;
    // A row is filled only when every byte it shows has arrived; a status word needs its byte.
    if (item->special != Special::None && data.empty()) return;
    const DecodeResult result = DecodeByIdentifier(
        di, data, [item](std::uint16_t) { return ReadLayout(*item); },
        [this](int field, const QString& text) {
            // Field indexes outside m_fields are dropped rather than written.
            if (field >= 0 && field < kFieldCount) m_fields[static_cast<std::size_t>(field)] = text;
        });
    // A reply too short for the item's layout also leaves the status boxes unchanged.
    if (result == DecodeResult::TooShort) return;

    // The status byte carries the 0x33 offset. Only items without a special status can reach here
    // with empty data, and they do not use the word.
    const std::uint8_t word = data.empty() ? 0 : static_cast<std::uint8_t>(data[0] - 0x33);
    switch (item->special) {
        case Special::RunStatus:
            ShowBit(word, 0, m_autoReading, m_manualReading);
            ShowBit(word, 1, m_slidingDemand, m_blockDemand);
            ShowBit(word, 2, m_batteryOk, m_batteryLow);
            ShowBit(word, 4, m_forwardActive, m_reverseActive);
            ShowBit(word, 5, m_forwardReactive, m_reverseReactive);
            break;
        case Special::GridStatus:
            for (int p = 0; p < 3; ++p) {
                // Bits 0–2 are voltage loss for A, B and C, and bits 4–6 are over-voltage. Bit 3
                // is not shown.
                m_voltageLoss[static_cast<std::size_t>(p)] = Bit(word, p);
                m_overVoltage[static_cast<std::size_t>(p)] = Bit(word, 4 + p);
            }
            break;
        case Special::RestDays:
            for (int d = 0; d < kDayCount; ++d) m_days[static_cast<std::size_t>(d)] = Bit(word, d);
            break;
        case Special::None:
            break;
    }
}

}  // namespace quarvel
