/*
 * Drives one parameter-table screen from a ScreenDef. The constructor lays out a flat vector of
 * texts in which each item's fields, plus one 读出 slot for a masked item, start at m_first.
 * controls() binds on-screen controls to those strings and to m_bits, m_lists and the tick flags.
 * opening() clears all state and reloads texts from the settings; read() and write() turn ticked
 * items into one Request per entry and run them through RunItems. write() validates every request
 * before sending, confirms after 全部选定, stores each item's texts once, then sends.
 * CParameterCalendar adds a mode radio and two child screens built from the other two definitions.
 */
#include "ParameterTables.h"

#include <utility>

#include "ItemLoop.h"
#include "common/platform/SettingsStore.h"
#include "common/platform/UserHost.h"
#include "common/screen/Controls.h"
#include "prollen/link/ProllenComm.h"

namespace prollen {

using namespace parameters;

namespace {

const QString kTitle = QStringLiteral("读参量表");
const QString kWriteFailedText = QStringLiteral("出错");
const QString kReadOutCaption = QStringLiteral("读出");
// Box index b stands for bit 6 - b of the status byte, so 0x05 ticks m_bits[4] ("2") and m_bits[6]
// ("0").
constexpr int kBitCount = 7;  // boxes "6" ... "0"

// A null table pointer becomes an empty QString, so captions, group names and part captions can be
// compared and joined without checks.
QString text16(const char16_t* text) {
    return text ? QString::fromUtf16(text) : QString();
}

// Why a field's text is refused, naming the field.
QString refusalText(const QString& name, EncodeError error, int bytes, int decimals) {
    // Each EncodeError maps to its own message, and None gives an empty text. TooLarge quotes
    // LargestBcdText for the field's byte count and decimals. TooLong allows two hex digits per
    // byte, so a 4-byte field allows 8.
    switch (error) {
        case EncodeError::Empty:
            return QStringLiteral("“%1”不能为空。").arg(name);
        case EncodeError::NotNumber:
            return decimals > 0 ? QStringLiteral("“%1”须为数值，例如 12.5。").arg(name)
                                : QStringLiteral("“%1”只能输入数字 0-9。").arg(name);
        case EncodeError::Negative:
            return QStringLiteral("“%1”不能为负数。").arg(name);
        case EncodeError::TooLarge:
            return QStringLiteral("“%1”超出范围：最大为 %2。")
                .arg(name, LargestBcdText(bytes, decimals));
        case EncodeError::NotHex:
            return QStringLiteral("“%1”只能输入十六进制数字 0-9、A-F。").arg(name);
        case EncodeError::TooLong:
            return QStringLiteral("“%1”最多 %2 个十六进制数字。").arg(name).arg(2 * bytes);
        case EncodeError::None:
            break;
    }
    return {};
}

}  // namespace

// m_first gives each item's offset into m_fields. For example, a 10-entry table takes slots 0 to
// 9, and a following masked single item takes 10 plus its 读出 slot 11, so the next item starts at
// 12. A Bits item takes no slots.
CParameterScreen::CParameterScreen(CProllenComm& comm, const ScreenDef& def)
    : m_comm(comm), m_def(def), m_ticks(static_cast<std::size_t>(def.itemCount)) {
    int total = 0;
    for (int i = 0; i < def.itemCount; ++i) {
        m_first.push_back(total);
        total += fieldCount(i) + (item(i).readOut ? 1 : 0);
    }
    // Sized once: the controls point into it.
    m_fields.resize(static_cast<std::size_t>(total));
}

QString CParameterScreen::title() const {
    return kTitle;
}

QString CParameterScreen::escapeButton() const {
    return kCloseCaption;
}

// A table of 10 one-part entries has 10 fields, and a single reply split into 3 parts has 3.
int CParameterScreen::fieldCount(int i) const {
    return item(i).shown == Shown::Bits ? 0 : item(i).entries * item(i).parts;
}

int CParameterScreen::itemIndex(const QString& caption) const {
    for (int i = 0; i < m_def.itemCount; ++i)
        if (text16(item(i).caption) == caption) return i;
    return -1;
}

// k may run up to fieldCount(i), one past the item's own fields, which is the 读出 slot that
// readOut() relies on.
QString& CParameterScreen::field(int i, int k) {
    return m_fields[static_cast<std::size_t>(m_first[static_cast<std::size_t>(i)] + k)];
}

QString& CParameterScreen::readOut(int i) {
    return field(i, fieldCount(i));
}

// The list choice shifts every entry of the item. With di 100, step 16, choice 2 and entry 3, the
// result is 100 + 32 + 3 = 135, truncated to 16 bits.
std::uint16_t CParameterScreen::identifier(int i, int entry) const {
    const Item& it = item(i);
    int shift = 0;
    if (it.list >= 0 && it.list < m_def.listCount) {
        const List& list = m_def.lists[it.list];
        const int chosen = m_lists[static_cast<std::size_t>(it.list)];
        // No entry chosen (or one the list lacks): the first applies.
        shift = chosen >= 0 && chosen < list.count ? chosen * list.step : 0;
    }
    return static_cast<std::uint16_t>(it.di + shift + entry);
}

// Reverse lookup through identifier(), so it follows the lists' current choices; the first match
// wins. Table entries are named 1-based, for example "caption 4" for entry 3, and an unknown
// identifier gives an empty name.
QString CParameterScreen::itemName(std::uint16_t id) const {
    for (int i = 0; i < m_def.itemCount; ++i)
        for (int entry = 0; entry < item(i).entries; ++entry)
            if (identifier(i, entry) == id)
                return item(i).entries > 1 ? QStringLiteral("%1 %2").arg(text16(item(i).caption)).arg(entry + 1)
                                           : text16(item(i).caption);
    return {};
}

// A pattern ending in '#' is numbered per field, so "m_rsd#" with 3 fields gives m_rsd1, m_rsd2
// and m_rsd3. Because fieldCount is 0 for a Bits item, such a pattern gives it no keys.
QStringList CParameterScreen::keys(int i) const {
    const Item& it = item(i);
    if (!it.keys) return {};
    const QString pattern = QString::fromLatin1(it.keys);
    if (!pattern.endsWith(QLatin1Char('#'))) return pattern.split(QLatin1Char(' '));
    QStringList out;
    for (int k = 1; k <= fieldCount(i); ++k) out << pattern.chopped(1) + QString::number(k);
    return out;
}

// Builds the name used in refusal messages: a table entry is "caption/k+1", a multi-part reply
// uses its part caption, and a single field takes the group prefix only when the group names its
// items.
QString CParameterScreen::fieldName(int i, int k) const {
    const Item& it = item(i);
    const QString caption = text16(it.caption);
    if (it.entries > 1) return caption + QLatin1Char('/') + QString::number(k + 1);
    if (it.parts > 1) {
        const QStringList parts = text16(it.partCaptions).split(QLatin1Char('|'));
        return caption + QLatin1Char('/') + (k < parts.size() ? parts[k] : QString::number(k + 1));
    }
    const Group& group = m_def.groups[it.group];
    return group.namesItems ? text16(group.caption) + QLatin1Char('/') + caption : caption;
}

std::vector<screen::Control> CParameterScreen::controls() {
    std::vector<screen::Control> c;
    // A box and a 读出 label per item, a field per value, the bit boxes: building moves none.
    c.reserve(2 * static_cast<std::size_t>(m_def.itemCount) + m_fields.size() + m_bits.size() + 4);
    // Per-group slot counter for the single items laid out side by side.
    std::vector<int> placed(static_cast<std::size_t>(m_def.groupCount), 0);
    // Group by group, so the groups show in their declared order.
    std::vector<int> order;
    for (int g = 0; g < m_def.groupCount; ++g)
        for (int i = 0; i < m_def.itemCount; ++i)
            if (item(i).group == g) order.push_back(i);
    for (const int i : order) {
        const Item& it = item(i);
        const Group& g = m_def.groups[it.group];
        const QString group = text16(g.caption);
        const QString caption = text16(it.caption);
        // At least 1, because perRow divides the row and column arithmetic below.
        const int perRow = std::max(g.perRow, 1);
        screen::Control box = screen::check(caption, &tick(i), group);
        if (it.shown == Shown::Bits) {
            // The item's box, the boxes "6" ... "0" in the row below, indented.
            box.row = 0;
            box.column = 0;
            c.push_back(box);
            // The bit boxes sit on row 1, columns 1 to 7, under the item's box at row 0, column 0.
            for (int b = 0; b < kBitCount; ++b)
                c.push_back(screen::check(QString::number(kBitCount - 1 - b),
                                          &m_bits[static_cast<std::size_t>(b)], group, 1, 1 + b));
            continue;
        }
        const int fields = fieldCount(i);
        if (it.entries > 1) {
            // A table: its box, then its entries beside it in rows of perRow.
            box.row = 0;
            box.column = 0;
            c.push_back(box);
            // With perRow 5, entry 7 (k = 6) lands on row 1, column 2; column 0 holds the table's
            // box.
            for (int k = 0; k < fields; ++k) {
                screen::Control f = screen::text(QString::number(k + 1), &field(i, k), 0, group,
                                                 k / perRow, 1 + k % perRow);
                f.captionShown = false;
                c.push_back(std::move(f));
            }
            continue;
        }
        if (fields > 1) {
            // Several values of one reply: the box, then the named fields below it.
            box.row = 0;
            box.column = 0;
            c.push_back(box);
            const QStringList parts = text16(it.partCaptions).split(QLatin1Char('|'));
            // Rows start at 1, under the box. A part without a caption is named by its 1-based
            // number.
            for (int k = 0; k < fields; ++k)
                c.push_back(screen::text(k < parts.size() ? parts[k] : QString::number(k + 1),
                                         &field(i, k), 0, group, 1 + k / perRow, k % perRow));
            continue;
        }
        // Single items side by side, perRow to a row: box and field; a masked
        // entry has its 读出 field in the row below.
        const int slot = placed[static_cast<std::size_t>(it.group)];
        // A masked item takes two slots.
        placed[static_cast<std::size_t>(it.group)] += it.readOut ? 2 : 1;
        box.row = slot / perRow;
        // Each slot uses two columns, box then field, so with perRow 3, slot 4 sits on row 1,
        // column 2.
        box.column = slot % perRow * 2;
        c.push_back(box);
        screen::Control f = it.readOut ? screen::secret(caption, &field(i), 0, group)
                                       : screen::text(caption, &field(i), 0, group);
        // Items the meter only reports cannot be edited.
        if (it.sent == Sent::None) f.readOnly = true;
        f.captionShown = false;
        f.row = box.row;
        f.column = box.column + 1;
        c.push_back(std::move(f));
        if (it.readOut) {
            // "读出" under the box; the field is named after its item ("…(写入)读出").
            screen::Control label = heading(kReadOutCaption, group);
            label.row = box.row + 1;
            label.column = box.column;
            c.push_back(label);
            screen::Control shown =
                display(caption + kReadOutCaption, &readOut(i), group, box.row + 1, box.column + 1);
            shown.captionShown = false;
            c.push_back(shown);
        }
    }
    // Every list goes on row 2, column 0 of its group, and its choice is bound to m_lists[l].
    for (int l = 0; l < m_def.listCount; ++l) {
        const List& list = m_def.lists[l];
        screen::Control choice;
        choice.caption = text16(list.caption);
        choice.group = text16(m_def.groups[list.group].caption);
        choice.kind = screen::ControlKind::List;
        choice.choices = ListChoices(m_def, l);
        choice.number = &m_lists[static_cast<std::size_t>(l)];
        choice.row = 2;
        choice.column = 0;
        c.push_back(choice);
    }
    return c;
}

// Order matters for CParameterCalendar::buttons, which inserts its child buttons before the last
// one (close).
std::vector<screen::Button> CParameterScreen::buttons() {
    return {screen::valueButton(QStringLiteral("全部选定"), [this] { tickAll(true); }),
            screen::valueButton(QStringLiteral("全部取消"), [this] { tickAll(false); }),
            screen::meterButton(
                QStringLiteral("读出"), [this] { read(); }, true),
            screen::meterButton(QStringLiteral("写入"), [this] { write(); }),
            screen::closeButton(kCloseCaption)};
}

// Ticks, texts, bits, list choices and the 全部选定 flag are reset before loading, so nothing carries
// over from the last visit. Keys missing from the store give 0 or empty text.
void CParameterScreen::opening() {
    platform::SettingsStore& store = m_comm.settings();
    for (Tick& t : m_ticks) t.on = false;
    for (QString& f : m_fields) f.clear();
    m_bits.fill(false);
    m_lists.fill(0);
    m_selectedAll = false;
    for (int i = 0; i < m_def.itemCount; ++i) {
        const QStringList names = keys(i);
        if (item(i).shown == Shown::Bits) {
            if (names.isEmpty()) continue;
            // The status word is kept as one integer under the item's first key and unpacked into
            // the seven boxes.
            const int byte = store.readInt(kSection, names.first(), 0);
            for (int b = 0; b < kBitCount; ++b)
                m_bits[static_cast<std::size_t>(b)] = (byte >> (kBitCount - 1 - b)) & 1;
            continue;
        }
        // Only as many fields as both keys and fields allow are loaded.
        for (int k = 0; k < names.size() && k < fieldCount(i); ++k)
            field(i, k) = store.readText(kSection, names[k], QString());
    }
    showFields();
}

// Only items the table marks with tickAll change. The flag makes the next 写入 ask for confirmation.
void CParameterScreen::tickAll(bool ticked) {
    for (int i = 0; i < m_def.itemCount; ++i)
        if (item(i).tickAll) tick(i) = ticked;
    m_selectedAll = ticked;
    showFields();
}

// Requests follow item order with entries 0 upward, so a table's entries stay consecutive. When
// writing, items that are only read are left out.
std::vector<CParameterScreen::Request> CParameterScreen::tickedRequests(bool writing) const {
    std::vector<Request> out;
    for (int i = 0; i < m_def.itemCount; ++i) {
        if (!m_ticks[static_cast<std::size_t>(i)].on) continue;
        if (writing && item(i).sent == Sent::None) continue;
        for (int e = 0; e < item(i).entries; ++e) out.push_back({i, e});
    }
    return out;
}

void CParameterScreen::read() {
    const std::vector<Request> requests = tickedRequests(false);
    RunItems(m_comm, static_cast<int>(requests.size()), [&](int index) {
        const Request& r = requests[static_cast<std::size_t>(index)];
        // The status-word boxes stay clear when the read fails.
        if (item(r.item).shown == Shown::Bits) m_bits.fill(false);
        platform::Bytes data;
        const bool ok = m_comm.ReadData(identifier(r.item, r.entry), item(r.item).bytes, data);
        show(r.item, r.entry, ok, data);
        // The screen refreshes after each request, so results appear while the pass is still
        // running.
        showFields();
    });
    showFields();
}

// On a failed read, the text fields show kFailedText, and the bit boxes keep the cleared state
// that read() set.
void CParameterScreen::show(int i, int entry, bool ok, const platform::Bytes& data) {
    const Item& it = item(i);
    switch (it.shown) {
        case Shown::Bits:
            if (ok && !data.empty()) {
                // The first byte less 0x33 sets the boxes; a raw 0x38 gives 0x05, ticking "2" and
                // "0".
                const int byte = static_cast<std::uint8_t>(data[0] - 0x33);
                for (int b = 0; b < kBitCount; ++b)
                    m_bits[static_cast<std::size_t>(b)] = (byte >> (kBitCount - 1 - b)) & 1;
            }
            return;
        case Shown::BcdDigits:
            field(i) = ok ? BcdDigitsText(data, 0, it.bytes) : kFailedText;
            return;
        case Shown::HexBytes:
            (it.readOut ? readOut(i) : field(i)) =
                ok ? HexBytesText(data, 0, it.bytes) : kFailedText;
            return;
        case Shown::Format: {
            // Part k is cut from offset k × per, and entry e fills fields e × parts onward. With 6
            // bytes and 3 parts, per is 2 and part 1 uses bytes 2 and 3.
            const int per = it.bytes / it.parts;
            for (int k = 0; k < it.parts; ++k)
                field(i, entry * it.parts + k) =
                    ok ? FormatField(data, k * per, per, it.format) : kFailedText;
            return;
        }
    }
}

// A Sent::Bits item always returns exactly one byte, packed from the boxes. Otherwise the item's
// bytes are split evenly over its parts, and each part's text is encoded and appended in order.
// The first refused part ends the call with an empty result.
platform::Bytes CParameterScreen::encode(int i, int entry, QString* refusal) const {
    const Item& it = item(i);
    if (it.sent == Sent::Bits) {
        std::uint8_t byte = 0;
        for (int b = 0; b < kBitCount; ++b)
            if (m_bits[static_cast<std::size_t>(b)])
                byte |= static_cast<std::uint8_t>(1 << (kBitCount - 1 - b));
        return {byte};
    }
    // Hex sends the whole request from one field, whatever the item's part count.
    const int parts = it.sent == Sent::Hex ? 1 : it.parts;
    const int per = it.bytes / parts;
    platform::Bytes out;
    for (int k = 0; k < parts; ++k) {
        const int index = entry * parts + k;
        const QString& text =
            m_fields[static_cast<std::size_t>(m_first[static_cast<std::size_t>(i)] + index)];
        Encoded e;
        if (it.sent == Sent::Number)
            e = NumberToBcd(text, per);
        else if (it.sent == Sent::Value)
            e = ValueToBcd(text, per, it.decimals);
        else
            e = HexTextToBytes(text, per);
        if (!e.ok()) {
            if (refusal)
                *refusal = refusalText(fieldName(i, index), e.error, per,
                                       it.sent == Sent::Value ? it.decimals : 0);
            return {};
        }
        out.insert(out.end(), e.bytes.begin(), e.bytes.end());
    }
    return out;
}

bool CParameterScreen::storeKeys(int i, QString& message) {
    platform::SettingsWrites writes(m_comm.settings(), kSection);
    const QStringList names = keys(i);
    // encode() on a Sent::Bits item never returns empty, so [0] is always present.
    if (item(i).sent == Sent::Bits) {
        if (!names.isEmpty()) writes.integer(names.first(), encode(i, 0, nullptr)[0]);
    } else {
        // Texts are stored as typed, one key per field, in the same order opening() reads them
        // back.
        for (int k = 0; k < names.size() && k < fieldCount(i); ++k)
            writes.text(names[k], field(i, k));
    }
    if (writes.ok()) return true;
    message = writes.message();
    return false;
}

bool CParameterScreen::confirmAll(const std::vector<Request>& requests) {
    QStringList names;
    bool clock = false, constants = false, password = false;
    int last = -1;
    for (const Request& r : requests) {
        // A table's requests are consecutive, so each item is listed once however many entries it
        // sends.
        if (r.item == last) continue;
        last = r.item;
        const Item& it = item(r.item);
        const Group& group = m_def.groups[it.group];
        names << (group.namesItems ? text16(group.caption) + QLatin1Char('/') : QString()) +
                     text16(it.caption);
        clock = clock || it.care == Care::Clock;
        constants = constants || it.care == Care::Constant;
        password = password || it.care == Care::Password;
    }
    QStringList careful;
    // The care flags of the written items decide which sensitive kinds the warning names.
    if (clock) careful << QStringLiteral("电表时钟");
    if (constants) careful << QStringLiteral("电表常数");
    if (password) careful << QStringLiteral("密码权限及密码");
    QString text = QStringLiteral("将向电表写入全部选定的 %1 项：\n%2\n")
                       .arg(names.size())
                       .arg(names.join(QStringLiteral("、")));
    if (!careful.isEmpty())
        text += QStringLiteral("其中包括%1。\n").arg(careful.join(QStringLiteral("、")));
    text += QStringLiteral("确定写入吗？");
    return m_comm.host().confirm(text, title(), platform::MessageIcon::Warning);
}

void CParameterScreen::write() {
    const std::vector<Request> requests = tickedRequests(true);
    // With nothing ticked (or only read-only items), nothing is checked, asked or sent.
    if (requests.empty()) return;
    // Every ticked entry is checked before anything is sent: an empty or bad field
    // would otherwise go out as zeros (the clock, the constants, the password item).
    for (const Request& r : requests) {
        QString refusal;
        if (encode(r.item, r.entry, &refusal).empty()) {
            m_comm.host().message(refusal, title(), platform::MessageIcon::Stop);
            return;
        }
    }
    // Confirmation is asked only after 全部选定, and only once every field has passed.
    if (m_selectedAll && !confirmAll(requests)) return;
    // stored remembers the last item whose texts were saved, and told stops a second save-error
    // message within one pass.
    int stored = -1;
    bool told = false;
    RunItems(m_comm, static_cast<int>(requests.size()), [&](int index) {
        const Request& r = requests[static_cast<std::size_t>(index)];
        const Item& it = item(r.item);
        // A table's ten texts are kept before its first entry is sent; the frames
        // are built from the fields, so a failed save is told once and the pass goes on.
        if (r.item != stored) {
            QString message;
            if (!storeKeys(r.item, message) && !told) {
                m_comm.host().message(message, title(), platform::MessageIcon::Stop);
                told = true;
            }
            stored = r.item;
        }
        // This was already validated above, so it is non-empty here.
        const platform::Bytes data = encode(r.item, r.entry, nullptr);
        if (!m_comm.WriteData(identifier(r.item, r.entry), it.bytes, data)) {
            // A failed write marks only the affected entry's fields with 出错, or the 读出 field of a
            // masked item; a bit-box item shows nothing.
            if (it.readOut)
                readOut(r.item) = kWriteFailedText;
            else if (it.sent != Sent::Bits)
                for (int k = 0; k < (it.sent == Sent::Hex ? 1 : it.parts); ++k)
                    field(r.item, r.entry * it.parts + k) = kWriteFailedText;
        }
        showFields();
    });
    showFields();
}

// Both child screens share the same link as the calendar.
CParameterCalendar::CParameterCalendar(CProllenComm& comm)
    : CParameterScreen(comm, CalendarDef()),
      m_otherOne(comm, OtherOneDef()),
      m_otherTwo(comm, OtherTwoDef()) {}

std::vector<screen::Control> CParameterCalendar::controls() {
    std::vector<screen::Control> c = CParameterScreen::controls();
    screen::Control mode =
        screen::radio(QStringLiteral("读写方式"), {QStringLiteral("单项"), QStringLiteral("块")},
                      &m_mode, QStringLiteral("读写方式"));
    mode.captionShown = false;  // the group box says it
    c.push_back(mode);
    return c;
}

std::vector<screen::Button> CParameterCalendar::buttons() {
    std::vector<screen::Button> b = CParameterScreen::buttons();
    // Inserted before the last button, so the close button stays at the end.
    b.insert(b.end() - 1,
             {screen::childButton(QStringLiteral("其他参数(一)"), [this] { return &m_otherOne; }),
              screen::childButton(QStringLiteral("其他参数(二)"), [this] { return &m_otherTwo; })});
    return b;
}

void CParameterCalendar::opening() {
    // Reset before the base opening() so that its showFields() shows the cleared mode.
    m_mode = 0;
    CParameterScreen::opening();
}

}  // namespace prollen
