/*
 * One screen class serves three register reads, picked by Kind from a table of titles, captions,
 * the base identifier byte, reply length and format. The user picks a month, active or reactive, a
 * direction or quadrant, and ticks tariffs and the total. identifier() builds each two-byte item
 * identifier from these choices. read() sends one request per ticked item through ReadItems and
 * writes each reply, formatted or as the failure text, into its field. typeEdited and
 * directionEdited keep type and direction consistent, and itemName turns an identifier back into
 * words.
 */
#include "RegisterReads.h"

#include "ItemLoop.h"
#include "common/platform/UserHost.h"
#include "common/screen/Controls.h"
#include "prollen/link/ProllenComm.h"

namespace prollen {

namespace {

// di1 is the high identifier byte for this month's active register, bytes is the reply length per
// item, and format is how FormatField shows the reply.
struct KindInfo {
    const char16_t* title;
    const char16_t* heading;
    const char16_t* totalTick;
    const char16_t* totalField;
    std::uint8_t di1;  // this month, active
    int bytes;
    FieldFormat format;
};

const KindInfo& info(CRegisterReads::Kind kind) {
    static const KindInfo kinds[] = {
        {u"读取电量", u"读   取   电   量", u"ZDL", u"总电量", 0x90, 4, valueFormat(2, 8, 2)},
        {u"读取最大需量", u"读  最  大  需  量", u"ZXL", u"总需量", 0xA0, 3, valueFormat(4, 6, 4)},
        {u"读取最大需量发生时间", u"读最大需量发生时间", u"ZXL", u"总需量", 0xB0, 4,
         numberFormat(8)},
    };
    // Kind's enumerators index the table in order, so each Kind needs a row at the same position.
    return kinds[static_cast<int>(kind)];
}

}  // namespace

CRegisterReads::CRegisterReads(CProllenComm& comm, Kind kind) : m_comm(comm), m_kind(kind) {}

QString CRegisterReads::title() const {
    return QString::fromUtf16(info(m_kind).title);
}

std::vector<screen::Control> CRegisterReads::controls() {
    const KindInfo& k = info(m_kind);
    std::vector<screen::Control> c;
    c.push_back(heading(QString::fromUtf16(k.heading)));
    c.push_back(screen::radio(QStringLiteral("月份"),
                              {QStringLiteral("本月"), QStringLiteral("上月"),
                               QStringLiteral("上上月")},
                              &m_month));
    screen::Control type =
        screen::radio(QStringLiteral("类型"), {QStringLiteral("有功"), QStringLiteral("无功")},
                      &m_type);
    type.edited = [this] { typeEdited(); };
    c.push_back(type);
    screen::Control direction = screen::radio(
        QStringLiteral("方向"),
        {QStringLiteral("正向"), QStringLiteral("反向"), QStringLiteral("1象限"),
         QStringLiteral("2象限"), QStringLiteral("3象限"), QStringLiteral("4象限")},
        &m_direction);
    direction.perRow = 3;
    direction.edited = [this] { directionEdited(); };
    c.push_back(direction);
    const QString group = QStringLiteral("费率");
    // Tariffs fill two column pairs of seven rows: t=0..6 go in columns 0–1 and t=7..13 in columns
    // 2–3. For example, t=9 lands on row 2, column 2. The total takes row 7.
    for (int t = 0; t < kTariffs; ++t) {
        const int row = t % 7;
        const int column = t / 7 * 2;
        c.push_back(screen::check(QStringLiteral("fl%1").arg(t + 1), &m_tariffTicks[t], group, row,
                                  column));
        c.push_back(display(QStringLiteral("费率%1").arg(t + 1), &m_tariffs[t], group, row,
                            column + 1));
    }
    c.push_back(screen::check(QString::fromUtf16(k.totalTick), &m_totalTick, group, 7, 0));
    c.push_back(display(QString::fromUtf16(k.totalField), &m_total, group, 7, 1));
    return c;
}

std::vector<screen::Button> CRegisterReads::buttons() {
    return readAndClose([this] { read(); });
}

void CRegisterReads::opening() {
    m_month = 0;
    m_type = kActive;
    m_direction = kForward;
    // Each opening starts with no tariff ticked, only the total ticked, and all fields empty.
    m_tariffTicks.fill(false);
    m_totalTick = true;
    for (QString& t : m_tariffs) t.clear();
    m_total.clear();
    showFields();
}

// Active registers exist only forward and reverse: a quadrant goes with 无功.
void CRegisterReads::typeEdited() {
    if (m_type == kActive && m_direction >= kFirstQuadrant) m_direction = kForward;
}

void CRegisterReads::directionEdited() {
    if (m_direction >= kFirstQuadrant) m_type = kReactive;
}

// "上月 无功 2象限 费率3": the month, type and direction chosen, then the item.
QString CRegisterReads::itemName(std::uint16_t id) const {
    static const char16_t* const months[] = {u"本月", u"上月", u"上上月"};
    static const char16_t* const types[] = {u"有功", u"无功"};
    static const char16_t* const directions[] = {u"正向", u"反向", u"1象限", u"2象限", u"3象限", u"4象限"};
    // Searches items 0..14 for the one whose identifier, under the current choices, equals id. An
    // id of 0 (active with a quadrant) matches nothing and gives an empty name.
    for (int item = 0; item <= kTariffs; ++item) {
        if (identifier(item) != id || id == 0) continue;
        // Out-of-range month or direction indices are read as 0, the same as identifier() does, so
        // names match the identifiers sent.
        const int month = m_month < 0 || m_month > 2 ? 0 : m_month;
        const int direction = m_direction < 0 || m_direction > 5 ? 0 : m_direction;
        return QStringLiteral("%1 %2 %3 %4")
            .arg(QString::fromUtf16(months[month]),
                 QString::fromUtf16(types[m_type == kReactive ? 1 : 0]),
                 QString::fromUtf16(directions[direction]),
                 item == 0 ? QString::fromUtf16(info(m_kind).totalField)
                           : QStringLiteral("费率%1").arg(item));
    }
    return {};
}

// Example: Energy, 上月 (1), 无功 (1), 2象限 (direction 3), tariff 3 gives di1 = 0x90 + 4 + 1 = 0x95 and
// di0 = 4*0x10 + 3 = 0x43, so the identifier is 0x9543.
std::uint16_t CRegisterReads::identifier(int item) const {
    const int month = m_month < 0 || m_month > 2 ? 0 : m_month;
    const int type = m_type == kReactive ? 1 : 0;
    const int direction = m_direction < 0 || m_direction > 5 ? 0 : m_direction;
    // 0 marks a choice that has no register; read() tests for it before sending anything.
    if (type == 0 && direction >= kFirstQuadrant) return 0;
    const int di1 = info(m_kind).di1 + month * 4 + type;
    const int di0 = (direction + 1) * 0x10 + item;
    return static_cast<std::uint16_t>(di1 << 8 | di0);
}

void CRegisterReads::read() {
    // Item 0 stands for every item here, since the refused combination does not depend on the
    // item.
    if (identifier(0) == 0) {
        m_comm.host().message(QStringLiteral("有功只有正向和反向，象限只能与无功一起选择"),
                              QStringLiteral("系统提示"), platform::MessageIcon::Information);
        return;
    }
    // Tariffs 1 to 14, then the total.
    std::vector<ReadItem> items;
    // fields runs parallel to items, so the index the callback gets picks the field of the same
    // request.
    std::vector<QString*> fields;
    for (int t = 0; t < kTariffs; ++t) {
        if (!m_tariffTicks[t]) continue;
        items.push_back({identifier(t + 1), info(m_kind).bytes});
        fields.push_back(&m_tariffs[t]);
    }
    if (m_totalTick) {
        items.push_back({identifier(0), info(m_kind).bytes});
        fields.push_back(&m_total);
    }
    // Each reply redraws the fields, so results appear one by one as they come in.
    ReadItems(m_comm, items, [&](int index, bool ok, const platform::Bytes& data) {
        *fields[index] = ok ? FormatField(data, 0, info(m_kind).bytes, info(m_kind).format)
                            : kFailedText;
        showFields();
    });
    // A final redraw shows the fields even when nothing was ticked.
    showFields();
}

}  // namespace prollen
