/*
 * Reads up to ten past event records of one chosen kind. The list picks the kind, and the tick on
 * each occurrence row picks which of the last ten records to read. read sends one 8-byte item per
 * ticked row through ReadItems. Each good reply fills its row's time and value fields, while a
 * failed read writes kFailedText into all three of the row's fields. identifier derives each
 * record's identifier from kind and occurrence, and tickAll sets or clears every row's tick.
 */
#include "UserDefinedData.h"

#include "ItemLoop.h"
#include "common/screen/Controls.h"
#include "prollen/link/ProllenComm.h"

namespace prollen {

namespace {

// The list shows the kinds in this order, and index k here is the kind passed to identifier.
constexpr const char16_t* kKindNames[CUserDefinedData::kKinds] = {
    u"编程月日时分及编程标识字",
    u"A相失压起始日月时分及当时功率和电流标识",
    u"B相失压起始日月时分及当时功率和电流标识",
    u"C相失压起始日月时分及当时功率和电流标识",
    u"超功率跳闸日月时分及当时功率",
    u"欠费跳闸日月时分及当时剩余电费",
    u"超功率报警日月时分及当时功率",
    u"欠费报警日月时分及当时剩余电费",
    u"A相失压恢复日月时分及当时功率",
    u"B相失压恢复日月时分及当时功率",
    u"C相失压恢复日月时分及当时功率",
    u"掉电月日时分及0",
    u"购电月日时分及购电量",
    u"清需量月日时分及清前最大需量",
    u"清零月日时分及清前有功电量",
    u"初始电量月日时分及初始前有功电量",
    u"校时月日时分及校前月日时分",
    u"不平衡超限月日时分及当时不平衡率",
    u"不平衡恢复月日时分及当时不平衡率",
    u"电压逆相序发生日月时分及当时功率",
    u"电压逆相序恢复日月时分及当时功率",
    u"电流逆相序发生日月时分及当时功率",
    u"电流逆相序恢复日月时分及当时功率",
    u"上电月日时分及0",
    u"复位月日时分及0",
    u"A相过压月日时分及当时电压",
    u"B相过压月日时分及当时电压",
    u"C相过压月日时分及当时电压",
    u"A相过压恢复月日时分及当时电压",
    u"B相过压恢复月日时分及当时电压",
    u"C相过压恢复月日时分及当时电压",
    u"A相失流起始月日时分及当时电流",
    u"B相失流起始月日时分及当时电流",
    u"C相失流起始月日时分及当时电流",
    u"A相失流恢复月日时分及当时电流",
    u"B相失流恢复月日时分及当时电流",
    u"C相失流恢复月日时分及当时电流",
    u"调表月日时分及0",
    u"调BASE月日时分及0",
};

constexpr const char16_t* kOrdinals[CUserDefinedData::kOccurrences] = {
    u"前一次", u"前二次", u"前三次", u"前四次", u"前五次",
    u"前六次", u"前七次", u"前八次", u"前九次", u"前十次"};

// Four bytes of time, followed by four bytes of value.
constexpr int kRecordBytes = 8;
const QString kGroup = QStringLiteral("事件记录");

}  // namespace

CUserDefinedData::CUserDefinedData(CProllenComm& comm) : m_comm(comm) {}

QStringList CUserDefinedData::kindNames() {
    QStringList names;
    for (const char16_t* name : kKindNames) names << QString::fromUtf16(name);
    return names;
}

std::uint16_t CUserDefinedData::identifier(int kind, int occurrence) {
    // Sixteen kinds share each high byte. For example, kind 17 with occurrence 3 gives di1 0xE1
    // and di0 0x12, so the identifier is 0xE112. Occurrences run from 1 to 10, so the low digit
    // runs from 0 to 9.
    const int di1 = 0xE0 + kind / 16;
    const int di0 = (kind % 16) * 0x10 + occurrence - 1;
    return static_cast<std::uint16_t>(di1 << 8 | di0);
}

QString CUserDefinedData::title() const {
    return QStringLiteral("读取用户自定义数据");
}

std::vector<screen::Control> CUserDefinedData::controls() {
    std::vector<screen::Control> c;
    screen::Control list;
    list.caption = QStringLiteral("数据分组");
    list.kind = screen::ControlKind::List;
    list.choices = kindNames();
    list.number = &m_kind;
    c.push_back(list);
    // Row n holds the tick in column 0, the time in column 1, the value in column 2 and the status
    // in column 3. Row 0 (前一次) reads occurrence 1.
    for (int n = 0; n < kOccurrences; ++n) {
        const QString ordinal = QString::fromUtf16(kOrdinals[n]);
        c.push_back(screen::check(ordinal, &m_ticks[n], kGroup, n, 0));
        screen::Control wide = display(ordinal + QStringLiteral("时间"), &m_times[n], kGroup, n, 1);
        wide.captionShown = false;
        c.push_back(wide);
        screen::Control value = display(ordinal + QStringLiteral("数据"), &m_values[n], kGroup, n, 2);
        value.captionShown = false;
        c.push_back(value);
        screen::Control failure =
            display(ordinal + QStringLiteral("状态"), &m_failure[n], kGroup, n, 3);
        failure.captionShown = false;
        c.push_back(failure);
    }
    return c;
}

std::vector<screen::Button> CUserDefinedData::buttons() {
    return readTickAllAndClose([this] { read(); }, [this](bool ticked) { tickAll(ticked); });
}

void CUserDefinedData::opening() {
    m_kind = -1;
    m_ticks.fill(false);
    for (auto* fields : {&m_times, &m_values, &m_failure})
        for (QString& f : *fields) f.clear();
    showFields();
}

void CUserDefinedData::tickAll(bool ticked) {
    m_ticks.fill(ticked);
    showFields();
}

void CUserDefinedData::read() {
    // When no kind is chosen, or the choice is out of range, kind 0 (编程月日时分及编程标识字) is read.
    const int kind = m_kind < 0 || m_kind >= kKinds ? 0 : m_kind;
    std::vector<ReadItem> items;
    std::vector<int> occurrences;
    for (int n = 0; n < kOccurrences; ++n)
        if (m_ticks[n]) {
            items.push_back({identifier(kind, n + 1), kRecordBytes});
            // Unticked rows are skipped, so occurrences maps ReadItems' index back to its row. For
            // example, ticks on rows 2 and 5 give items 0 and 1.
            occurrences.push_back(n);
        }
    ReadItems(m_comm, items, [&](int index, bool ok, const platform::Bytes& data) {
        const int n = occurrences[static_cast<std::size_t>(index)];
        if (ok) {
            // The time in the order received; the value with its last byte most significant.
            m_times[n] = FormatField(data, 0, 4, orderedFormat());
            m_values[n] = FormatField(data, 4, 4, numberFormat(8));
            // The third field is written only on failure: a good read leaves it as it was.
        } else {
            m_times[n] = m_values[n] = m_failure[n] = kFailedText;
        }
        showFields();
    });
    // This last redraw also runs when no row was ticked and nothing was read.
    showFields();
}

}  // namespace prollen
