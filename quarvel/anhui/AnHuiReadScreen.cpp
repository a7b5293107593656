/*
 * Runs a table-driven meter read window: each ReadItem names a check box, an identifier rule and a
 * reply shape, and each FieldDecl a text field that replies fill. The constructor compiles every
 * item's shapes into byte layouts; controls places each box with the fields beside it; readData
 * sends one request per distinct identifier for the chosen month, and handleReply decodes each
 * reply into m_fields through layoutOf. m_choice governs every identifier lookup, and m_asked
 * keeps the last requested identifier for messages about replies that cannot be decoded.
 */
#include "AnHuiReadScreen.h"

#include <QStringList>
#include <set>
#include <string_view>
#include <utility>

#include "common/screen/Controls.h"
#include "common/screen/PassProgress.h"
#include "quarvel/link/CommandCycle.h"
#include "quarvel/link/Communication.h"

namespace quarvel::anhui {

using platform::Bytes;
using screen::Button;
using screen::ButtonRole;
using screen::Control;

namespace {

QString Utf8(const char* text) {
    return text ? QString::fromUtf8(text) : QString();
}

// Two table texts alike, a missing one counting as empty.
bool SameText(const char* a, const char* b) {
    return std::string_view(a ? a : "") == std::string_view(b ? b : "");
}

QString Hex4(std::uint16_t di) {
    return QStringLiteral("%1").arg(di, 4, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

QString ShortReplyText(std::uint16_t di, int needed, int received) {
    return QStringLiteral("数据长度不足：%1应有%2字节，只收到%3字节")
        .arg(Hex4(di))
        .arg(needed)
        .arg(received);
}

QString OtherIdentifierText(std::uint16_t asked, std::uint16_t received) {
    return QStringLiteral("返回的数据标识%1不是所抄读的%2，未显示")
        .arg(Hex4(received), Hex4(asked));
}

QString NoCodeText(const QString& choice, const QStringList& items) {
    return QStringLiteral("%1无此数据，未抄读：%2").arg(choice, items.join(QStringLiteral("、")));
}

// A fixed identifier when stepped is 0; otherwise a negative choice has no code, the first stepped
// choices step from first (first 0x9010, step 0x400, stepped 3 give 0x9810 for choice 2), and
// later choices go to the later month codes, or to none when later.first is 0.
std::optional<std::uint16_t> IdRule::code(int choice) const {
    if (stepped == 0) return first;
    if (choice < 0) return std::nullopt;
    if (choice < stepped) return static_cast<std::uint16_t>(first + step * choice);
    if (later.first == 0) return std::nullopt;
    return later.code(choice, laterColumn);
}

CAnHuiReadScreen::CAnHuiReadScreen(const ReadWindow& window)
    : m_window(window),
      m_fields(window.fields.size()),
      m_ticked(new bool[window.items.size()]()),
      m_selectAllCaption(QStringLiteral("全选")) {
    // m_ticked starts all false and m_fields holds one text per field; m_layouts gets one entry
    // per item, in item order, so their indexes match.
    for (const ReadItem& item : window.items)
        m_layouts.push_back({compile(item.shape), compile(item.laterShape)});
}

CAnHuiReadScreen::~CAnHuiReadScreen() = default;

// Gives each cell its byte offset and width: the first cell takes lead when positive, the rest
// cycle through widths, restarting at the first when the list ends or reaches a 0. Widths {4} over
// five cells give offsets 0, 4, 8, 12, 16; {3, 4, 4} over three give 0, 3, 7. A shape with no
// cells gives an empty layout.
std::vector<LayoutField> CAnHuiReadScreen::compile(const ReplyShape& shape) {
    std::vector<LayoutField> layout;
    int byte = 0;
    int turn = 0;
    for (int cell = 0; cell < shape.cells; ++cell) {
        int width = 0;
        if (cell == 0 && shape.lead > 0) {
            width = shape.lead;
        } else {
            if (turn >= static_cast<int>(shape.widths.size()) || shape.widths[turn] == 0) turn = 0;
            width = shape.widths[turn++];
        }
        m_patterns.push_back(ValuePattern(byte, width));
        layout.push_back({shape.firstField + cell, m_patterns.back().c_str()});
        byte += width;
    }
    return layout;
}

QString CAnHuiReadScreen::title() const {
    return Utf8(m_window.title);
}

std::vector<Control> CAnHuiReadScreen::controls() {
    std::vector<Control> controls;
    controls.reserve(1 + m_window.items.size() + m_window.fields.size() + m_window.labels.size());
    const ChoiceDecl& choice = m_window.choice;
    // The choice control comes first, built as a radio group and switched to a list for
    // ChoiceKind::List.
    if (choice.kind != ChoiceKind::None) {
        QStringList entries;
        for (const char* entry : choice.entries) entries << screen::tableText(entry);
        Control c = screen::radio(screen::tableText(choice.caption), entries, &m_choice,
                                  screen::tableText(choice.group), choice.row, choice.column);
        if (choice.kind == ChoiceKind::List) c.kind = screen::ControlKind::List;
        c.perRow = choice.perRow;
        c.captionShown = choice.captionShown;
        controls.push_back(std::move(c));
    }
    // Each box, then the fields its reply fills beside it (fields placed elsewhere
    // follow after the boxes).
    std::vector<bool> placed(m_window.fields.size(), false);
    auto addField = [&](int index) {
        const FieldDecl& f = m_window.fields[static_cast<std::size_t>(index)];
        Control c =
            screen::text(screen::tableText(f.caption), &m_fields[static_cast<std::size_t>(index)],
                         f.digits, screen::tableText(f.group), f.row, f.column);
        c.captionShown = f.captionShown;
        c.rowHeader = screen::tableText(f.rowHeader);
        c.columnHeader = screen::tableText(f.columnHeader);
        controls.push_back(std::move(c));
        placed[static_cast<std::size_t>(index)] = true;
    };
    for (std::size_t i = 0; i < m_window.items.size(); ++i) {
        const ReadItem& item = m_window.items[i];
        // Items without a caption get no box; readData reads them on every pass.
        if (!item.caption) continue;
        controls.push_back(screen::check(screen::tableText(item.caption), &m_ticked[i],
                                         screen::tableText(item.group), item.row, item.column));
        const FieldDecl* beside = nullptr;
        // Fields in the item's shape range that share its row and group go right after its box;
        // placed keeps a field from being added twice where shapes overlap, since a block's range
        // covers its singles' fields.
        for (int f = item.shape.firstField; f >= 0 && f < item.shape.firstField + item.shape.cells;
             ++f) {
            beside = &m_window.fields[static_cast<std::size_t>(f)];
            if (beside->row == item.row && SameText(beside->group, item.group) &&
                !placed[static_cast<std::size_t>(f)])
                addField(f);
        }
    }
    for (const LabelDecl& label : m_window.labels) {
        Control c;
        c.kind = screen::ControlKind::Label;
        c.caption = screen::tableText(label.caption);
        c.group = screen::tableText(label.group);
        c.row = label.row;
        c.column = label.column;
        controls.push_back(std::move(c));
    }
    // Fields placed beside no box come last, after the labels.
    for (std::size_t f = 0; f < m_window.fields.size(); ++f)
        if (!placed[f]) addField(static_cast<int>(f));
    return controls;
}

std::vector<Button> CAnHuiReadScreen::buttons() {
    std::vector<Button> buttons;
    Button read;
    read.caption = QStringLiteral("抄  读");
    read.isDefault = true;
    read.handler = [this] { readData(); };
    buttons.push_back(read);
    if (m_window.selectAll) {
        Button all;
        all.caption = QStringLiteral("全选");
        all.liveCaption = &m_selectAllCaption;
        all.talksToMeter = false;
        all.handler = [this] { selectAll(); };
        buttons.push_back(all);
    }
    Button exit = screen::closeButton(QStringLiteral("退  出"));
    exit.talksToMeter = false;
    buttons.push_back(exit);
    return buttons;
}

QString CAnHuiReadScreen::itemName(std::uint16_t identifier) const {
    for (const ReadItem& item : m_window.items) {
        // Takes the first item whose code for the current choice matches; an item with no code
        // never matches. A %1 in the name becomes the 1-based choice, so choice 4 gives 5.
        if (item.id.code(m_choice) != identifier) continue;
        if (item.caption) return QString::fromUtf8(item.caption);
        if (!item.name) continue;
        QString name = QString::fromUtf8(item.name);
        if (name.contains(QLatin1String("%1"))) name = name.arg(m_choice + 1);
        return name + QString::fromUtf8(item.nameTail ? item.nameTail : "");
    }
    return {};
}

void CAnHuiReadScreen::opening() {
    m_choice = 0;
    if (m_window.tickAllAtOpening)
        for (std::size_t i = 0; i < m_window.items.size(); ++i) m_ticked[i] = true;
    showFields();
}

void CAnHuiReadScreen::selectAll() {
    std::vector<bool*> boxes;
    // Only captioned items have boxes, so only they are toggled.
    for (std::size_t i = 0; i < m_window.items.size(); ++i)
        if (m_window.items[i].caption) boxes.push_back(&m_ticked[i]);
    ToggleSelectAll(m_selectAllCaption, boxes);
    showFields();
}

const ReplyShape& CAnHuiReadScreen::shapeFor(const ReadItem& item) const {
    // The later shape applies only when the choice is one of the item's later ones and the item
    // declares a later shape with cells.
    return item.id.isLater(m_choice) && item.laterShape.cells > 0 ? item.laterShape : item.shape;
}

Layout CAnHuiReadScreen::layoutFor(int index) const {
    const ReadItem& item = m_window.items[static_cast<std::size_t>(index)];
    const Compiled& compiled = m_layouts[static_cast<std::size_t>(index)];
    return item.id.isLater(m_choice) && item.laterShape.cells > 0 ? Layout(compiled.laterLayout)
                                                                  : Layout(compiled.layout);
}

// Only the identifiers of the choice now made are decoded: a reply for another
// month or record must not be shown under this one.
Layout CAnHuiReadScreen::layoutOf(std::uint16_t di) const {
    for (std::size_t i = 0; i < m_window.items.size(); ++i) {
        const std::optional<std::uint16_t> code = m_window.items[i].id.code(m_choice);
        // The first item matching di decides the layout, even when several items share that
        // identifier; with no match an empty Layout comes back.
        if (code && *code == di) return layoutFor(static_cast<int>(i));
    }
    return {};
}

void CAnHuiReadScreen::clearShape(const ReplyShape& shape) {
    // Field indexes outside m_fields, and negative first fields, are skipped.
    for (int f = shape.firstField; f >= 0 && f < shape.firstField + shape.cells; ++f)
        if (f < static_cast<int>(m_fields.size())) m_fields[static_cast<std::size_t>(f)].clear();
}

QString CAnHuiReadScreen::statusName(const ReadItem& item) const {
    const char* name = item.id.isLater(m_choice) && item.laterName ? item.laterName : item.name;
    QString text = Utf8(name) + Utf8(item.nameTail);
    if (text.contains(QLatin1String("%1"))) text = text.arg(m_choice + 1);
    return text;
}

QString CAnHuiReadScreen::messageName(const ReadItem& item) const {
    // Group-prefixed names tell apart items whose captions repeat in each group, such as 总.
    if (m_window.namedByGroup && item.group)
        return Utf8(item.group) + QLatin1Char('/') + Utf8(item.caption);
    return Utf8(item.caption);
}

void CAnHuiReadScreen::readData() {
    if (!g_comm) return;
    const CycleSettings settings = CycleSettings::read();
    const Bytes header = BuildAddressHeader(PadAddressRight(m_address));
    // The requests of this pass: ticked items with a code, each block once.
    std::set<std::uint16_t> toSend;
    for (std::size_t i = 0; i < m_window.items.size(); ++i) {
        const ReadItem& item = m_window.items[i];
        if (item.caption && !m_ticked[i]) continue;
        if (const std::optional<std::uint16_t> code = item.id.code(m_choice)) toSend.insert(*code);
    }
    screen::PassProgress progress(static_cast<int>(toSend.size()));
    std::set<std::uint16_t> sent;
    QStringList withoutCode;
    for (std::size_t i = 0; i < m_window.items.size() && !StopRequested(); ++i) {
        const ReadItem& item = m_window.items[i];
        if (item.caption && !m_ticked[i]) continue;
        // For a shared code, the first ticked item in table order decides the shape cleared and
        // the status name, as later ones are skipped below.
        const ReplyShape& shape = shapeFor(item);
        const std::optional<std::uint16_t> code = item.id.code(m_choice);
        if (!code) {
            // Clears stale values only where the item asks to; every item without a code is named
            // in the message after the loop.
            if (item.clearWithoutCode) clearShape(shape);
            withoutCode << messageName(item);
            continue;
        }
        // A block that several ticked items stand for goes out once per pass.
        if (!sent.insert(*code).second) continue;
        progress.item(static_cast<int>(sent.size()) - 1);
        // Cleared and shown before sending, so an earlier value is not left in view while waiting.
        clearShape(shape);
        showFields();
        // handleReply names this identifier in its messages about short or foreign replies.
        m_asked = *code;
        // Identifier low byte first.
        const Bytes data = {static_cast<std::uint8_t>(*code & 0xFF),
                            static_cast<std::uint8_t>(*code >> 8)};
        RunCommandCycle(
            BuildRequest(header, 0x01, data, settings),
            QStringLiteral("正在抄读") + statusName(item), [this] { handleReply(); },
            settings.successCount, settings.failureCount, settings.mlys);
    }
    if (!withoutCode.isEmpty()) {
        const ChoiceDecl& choice = m_window.choice;
        // An out-of-range choice leaves the choice text empty in the message.
        const QString choiceText =
            m_choice >= 0 && m_choice < static_cast<int>(choice.entries.size())
                ? Utf8(choice.entries[static_cast<std::size_t>(m_choice)])
                : QString();
        ShowStatusText(NoCodeText(choiceText, withoutCode));
    }
    showFields();
}

void CAnHuiReadScreen::handleReply() {
    const Bytes frame = g_comm->CheckReply();
    // Nothing is decoded for an empty frame; the fields are only redrawn.
    if (frame.empty()) {
        showFields();
        return;
    }
    const std::optional<ReadReply> reply = ParseReadReply(frame);
    if (!reply) {
        // A read reply too short to carry an identifier is a short reply like any other.
        if (frame.size() > 8 && frame[8] == 0x81) {
            g_replyOk = 0;
            if (g_alarmBeep) AlarmBeep(2);
            // Needed counts the layout's bytes plus the two identifier bytes, set against the
            // frame's length byte, or 0 when the frame has none.
            const int length = frame.size() > 9 ? frame[9] : 0;
            ShowStatusText(
                ShortReplyText(m_asked, LayoutBytesNeeded(layoutOf(m_asked)) + 2, length));
        } else {
            ShowStandardOutcome(frame);
        }
        showFields();
        return;
    }
    const DecodeResult result = DecodeByIdentifier(
        reply->di, reply->data, [this](std::uint16_t di) { return layoutOf(di); },
        [this](int field, const QString& text) {
            // Field indexes from the layout outside m_fields are dropped.
            if (field >= 0 && field < static_cast<int>(m_fields.size()))
                m_fields[static_cast<std::size_t>(field)] = text;
        });
    switch (result) {
        case DecodeResult::Filled:
            ShowStandardOutcome(frame);
            break;
        case DecodeResult::TooShort:
            // Counted as a failed read: nothing shown, the cycle may try again.
            g_replyOk = 0;
            if (g_alarmBeep) AlarmBeep(2);
            // Here the layout's bytes alone are set against the data bytes the parsed reply
            // carries.
            ShowStatusText(ShortReplyText(reply->di, LayoutBytesNeeded(layoutOf(reply->di)),
                                          static_cast<int>(reply->data.size())));
            break;
        case DecodeResult::Unknown:
            g_replyOk = 0;
            if (g_alarmBeep) AlarmBeep(2);
            // Names both the identifier asked for and the one that came back.
            ShowStatusText(OtherIdentifierText(m_asked, reply->di));
            break;
    }
    showFields();
}

}  // namespace quarvel::anhui
