/*
 * Implements two load-record screens of the Xining meter. CXiningLoadOne describes each of its
 * thirteen items as a list of Parts, each saying where its bytes sit in the answer and which field
 * they fill. identifier() and length() derive each request from the current month and extreme
 * choices, and read() asks for every ticked item through ReadItems and spreads each answer over
 * its fields. CXiningLoadTwo reads one block of 24 hourly values per phase for a chosen day and
 * quantity, walking that layout in read(). Both reset their choices and fields in opening() and
 * redraw through showFields().
 */
#include "XiningLoad.h"

#include <utility>

#include "ItemLoop.h"
#include "common/screen/Controls.h"
#include "prollen/link/ProllenComm.h"

namespace prollen {

namespace {

// One field an item fills: where its bytes start, how many, how they show.
struct Part {
    int field;
    int offset;
    int bytes;
    FieldFormat format;
};

// Field indexes of variant one.
enum : int {
    // Fields 0 to 7 match items 0 to 7 one to one, which controls() relies on when it pairs
    // kItemCaptions[i] with m_fields[i]. The minimum groups run value, time, last month's value,
    // its time, as MinimumParts expects.
    fNeutral, fUnbalance, fDemand, fYesterdayRate, fMonthRate, fLastMonthRate, fMonthUnbalance,
    fLastMonthUnbalance,
    fRunA, fRunB, fRunC, fUpperA, fUpperB, fUpperC, fLowerA, fLowerB, fLowerC,
    fLowA, fLowB, fLowC, fHighA, fHighB, fHighC,
    fMinDemand, fMinDemandTime, fLastMinDemand, fLastMinDemandTime,
    fMaxUnbalance, fMaxUnbalanceTime, fLastMaxUnbalance, fLastMaxUnbalanceTime,
    fAverageA, fAverageB, fAverageC,
    fFieldEnd
};
// Keeps every field index inside m_fields: the enum ends at 34, against 36 slots.
static_assert(fFieldEnd <= CXiningLoadOne::kFields);

const char16_t* const kFieldCaptions[fFieldEnd] = {
    u"中线性电流值", u"当前不平衡率值", u"当前需量值", u"上日负荷率值", u"本月负荷率值",
    u"上月负荷率值", u"本月不平衡值", u"上月不平衡值",
    u"运行时间A", u"运行时间B", u"运行时间C", u"上限时间A", u"上限时间B", u"上限时间C",
    u"下限时间A", u"下限时间B", u"下限时间C",
    u"最低A", u"最低B", u"最低C", u"最高A", u"最高B", u"最高C",
    u"本月最小需量", u"本月最小需量时间", u"上月最小需量", u"上月最小需量时间",
    u"本月最大不平衡率", u"本月最大不平衡率时间", u"上月最大不平衡率", u"上月最大不平衡率时间",
    u"平均电压A", u"平均电压B", u"平均电压C",
};

// Indexed by item: 8 and 9 are the items with a choice, 10 and 11 the this-month/last-month pairs,
// and 12 the average voltage.
const char16_t* const kItemCaptions[CXiningLoadOne::kItems] = {
    u"中线性电流", u"当前不平衡率", u"当前需量", u"上日负荷率", u"本月负荷率", u"上月负荷率",
    u"本月不平衡", u"上月不平衡", u"电压合格率", u"读取各项最低、最高数据或时间",
    u"读本上月最小需量及发生时间", u"读本上月最大不平衡率及发生时间", u"当前平均电压",
};

constexpr FieldFormat kN4 = numberFormat(4);
constexpr FieldFormat kN6 = numberFormat(6);
constexpr FieldFormat kN8 = numberFormat(8);
constexpr FieldFormat kV2 = valueFormat(2, 4, 2);

// The extremes list: twelve kinds, this month's six then last month's six.
const char16_t* const kExtremeNames[12] = {
    u"本月最低、最高ABC相电压",         u"本月最低、最高ABC相电压出现时间",
    u"本月最低、最高ABC相电流",         u"本月最低、最高ABC相电流出现时间",
    u"本月最低、最高中线性电流",        u"本月最低、最高中线性电流出现时间",
    u"上月最低、最高ABC相电压",         u"上月最低、最高ABC相电压出现时间",
    u"上月最低、最高ABC相电流",         u"上月最低、最高ABC相电流出现时间",
    u"上月最低、最高中线性电流",        u"上月最低、最高中线性电流出现时间",
};
// Parallel to kExtremeNames: the list index m_extreme picks the identifier.
constexpr std::uint16_t kExtremeDi[12] = {0xD930, 0xD931, 0xD934, 0xD935, 0xD936, 0xD937,
                                          0xD938, 0xD939, 0xD93A, 0xD93B, 0xD93C, 0xD93D};

// The parts of extreme kind k (k mod 6 decides the layout).
std::vector<Part> ExtremeParts(int k) {
    // Layouts by k % 6 are 0 voltage, 2 current and 4 neutral current, with the odd shapes holding
    // their times. Shapes 0 to 3 give six parts (low A, B, C, then high A, B, C) of 2 bytes each,
    // or 4 bytes for times. For example, k = 8 (shape 2) gives offsets 0, 2, … 10 in kV2 and a
    // length of 12. Shapes 4 and 5 fill only low A and high A.
    const int shape = k % 6;
    if (shape == 4) return {{fLowA, 0, 2, kV2}, {fHighA, 2, 2, kV2}};
    if (shape == 5) return {{fLowA, 0, 4, kN8}, {fHighA, 4, 4, kN8}};
    const int bytes = shape == 1 || shape == 3 ? 4 : 2;
    const FieldFormat format = shape == 0 ? kN4 : shape == 2 ? kV2 : kN8;
    std::vector<Part> parts;
    const int fields[] = {fLowA, fLowB, fLowC, fHighA, fHighB, fHighC};
    for (int i = 0; i < 6; ++i) parts.push_back({fields[i], i * bytes, bytes, format});
    return parts;
}

std::vector<Part> MinimumParts(int first, FieldFormat value) {
    // Four parts over 14 bytes: a 3-byte value at 0, its 4-byte time at 3, the second value at 7
    // and its time at 10. They fill fields first to first + 3 in that order.
    return {{first, 0, 3, value}, {first + 1, 3, 4, kN8},
            {first + 2, 7, 3, value}, {first + 3, 10, 4, kN8}};
}

std::vector<Part> ItemParts(int item, int extreme) {
    // An item outside 0 to 12 has no parts, so length() gives 0 for it.
    switch (item) {
        case 0: return {{fNeutral, 0, 2, kV2}};
        case 1: return {{fUnbalance, 0, 3, kN6}};
        case 2: return {{fDemand, 0, 3, valueFormat(4, 6, 4)}};
        case 3: case 4: case 5: case 6: case 7:
            // Items 3 to 7 land in fields 3 to 7, since fYesterdayRate is 3.
            return {{fYesterdayRate + item - 3, 0, 3, kN6}};
        case CXiningLoadOne::kQualification: {
            std::vector<Part> parts;
            // Nine 3-byte values at offsets 0, 3, … 24 (27 bytes) fill the run, upper and lower
            // times for A, B and C, in that order.
            for (int i = 0; i < 9; ++i) parts.push_back({fRunA + i, i * 3, 3, kN6});
            return parts;
        }
        case CXiningLoadOne::kExtremes: return ExtremeParts(extreme);
        case 10: return MinimumParts(fMinDemand, valueFormat(4, 6, 4));
        case 11: return MinimumParts(fMaxUnbalance, valueFormat(2, 6, 2));
        case 12: return {{fAverageA, 0, 2, kN4}, {fAverageB, 2, 2, kN4}, {fAverageC, 4, 2, kN4}};
    }
    return {};
}

// Entries 8 and 9 are only defaults: identifier() picks the identifiers of those items from the
// month and the list choice.
constexpr std::uint16_t kItemDi[CXiningLoadOne::kItems] = {
    0xD910, 0xD911, 0xD912, 0xD914, 0xD915, 0xD916, 0xD917, 0xD918, 0xD920, 0xD930, 0xD932,
    0xD933, 0xD913};

QString Spaced(const QString& title) {
    return QString(21, QLatin1Char(' ')) + title;
}

}  // namespace

CXiningLoadOne::CXiningLoadOne(CProllenComm& comm) : m_comm(comm) {}

QString CXiningLoadOne::title() const {
    return Spaced(QStringLiteral("读负荷记录数据（二）"));
}

std::uint16_t CXiningLoadOne::identifier(int item) const {
    // m_month 1 (上月) reads 0xD921; any other value reads 0xD920.
    if (item == kQualification) return m_month == 1 ? 0xD921 : 0xD920;
    // An out-of-range list choice falls back to the first kind. This is the same clamp that
    // length() and read() use, so the request and the layout stay matched.
    if (item == kExtremes) return kExtremeDi[m_extreme < 0 || m_extreme > 11 ? 0 : m_extreme];
    // Precondition: item is in 0 to 12, since kItemDi is indexed directly.
    return kItemDi[item];
}

int CXiningLoadOne::length(int item) const {
    // The length is the furthest byte any part ends at; e.g. item 10 ends at 10 + 4 = 14 and item
    // 12 at 4 + 2 = 6.
    int end = 0;
    for (const Part& p : ItemParts(item, m_extreme < 0 || m_extreme > 11 ? 0 : m_extreme))
        end = std::max(end, p.offset + p.bytes);
    return end;
}

std::vector<screen::Control> CXiningLoadOne::controls() {
    std::vector<screen::Control> c;
    // Sized for every control it holds: building the table moves none.
    c.reserve(2 * kItems + kFields + 16);
    const QString items = QStringLiteral("单项数据");
    // Items 0 to 7: the tick box goes in column 0 and the field in column 1 of row i, and tick and
    // field share index i.
    for (int i = 0; i < 8; ++i) {
        c.push_back(screen::check(QString::fromUtf16(kItemCaptions[i]), &m_ticks[i], items, i, 0));
        screen::Control f = display(QString::fromUtf16(kFieldCaptions[i]), &m_fields[i], items, i, 1);
        f.captionShown = false;
        c.push_back(std::move(f));
    }
    const QString average = QStringLiteral("当前平均电压");
    // The average voltage (item 12) has its own group: its box is on row 0 and its three fields
    // are on row 1.
    c.push_back(screen::check(average, &m_ticks[12], average, 0, 0));
    for (int i = 0; i < 3; ++i)
        c.push_back(display(QString::fromUtf16(kFieldCaptions[fAverageA + i]),
                            &m_fields[fAverageA + i], average, 1, i));

    const QString qualification = QStringLiteral("电压合格率");
    c.push_back(screen::check(qualification, &m_ticks[kQualification], qualification, 0, 0));
    // The radio's choice lands in m_month, which identifier() reads when the next read builds its
    // requests.
    screen::Control month = screen::radio(QStringLiteral("月份"),
                                          {QStringLiteral("本月"), QStringLiteral("上月")},
                                          &m_month, qualification, 0, 1);
    month.captionShown = false;
    c.push_back(month);
    // Three rows of A, B, C: run time on row 1, upper-limit time on row 2 and lower-limit time on
    // row 3.
    for (int i = 0; i < 9; ++i)
        c.push_back(display(QString::fromUtf16(kFieldCaptions[fRunA + i]), &m_fields[fRunA + i],
                            qualification, 1 + i / 3, i % 3));

    const QString extremes = QStringLiteral("最低最高");
    c.push_back(screen::check(QString::fromUtf16(kItemCaptions[kExtremes]), &m_ticks[kExtremes],
                              extremes, 0, 0));
    // The list is built member by member. Its chosen index goes into m_extreme, which decides both
    // the identifier and the layout of the next read.
    screen::Control list;
    list.caption = QStringLiteral("数据种类");
    list.group = extremes;
    list.kind = screen::ControlKind::List;
    for (const char16_t* name : kExtremeNames) list.choices << QString::fromUtf16(name);
    list.number = &m_extreme;
    list.row = 1;
    list.column = 0;
    c.push_back(list);
    // Low A, B, C go on row 2 and high A, B, C on row 3. The neutral-current kinds fill only the
    // first field of each row.
    for (int i = 0; i < 6; ++i)
        c.push_back(display(QString::fromUtf16(kFieldCaptions[fLowA + i]), &m_fields[fLowA + i],
                            extremes, 2 + i / 3, i % 3));

    const QString minimum = QStringLiteral("本上月数据");
    // Items 10 and 11 share one group. Each takes its box row plus two rows below, with value and
    // time side by side and this month first, so item 11 starts at row 3.
    for (int item : {10, 11}) {
        const int first = item == 10 ? fMinDemand : fMaxUnbalance;
        const int row = item == 10 ? 0 : 3;
        c.push_back(
            screen::check(QString::fromUtf16(kItemCaptions[item]), &m_ticks[item], minimum, row, 0));
        for (int i = 0; i < 4; ++i)
            c.push_back(display(QString::fromUtf16(kFieldCaptions[first + i]),
                                &m_fields[first + i], minimum, row + 1 + i / 2, i % 2));
    }
    return c;
}

std::vector<screen::Button> CXiningLoadOne::buttons() {
    return readAndClose([this] { read(); });
}

void CXiningLoadOne::opening() {
    m_ticks.fill(false);
    m_month = 0;
    m_extreme = 0;
    for (QString& f : m_fields) f.clear();
    showFields();
}

void CXiningLoadOne::read() {
    // Items are asked in their index order: the table order, the average voltage last.
    std::vector<ReadItem> items;
    // which maps a callback index back to its item, since unticked items are left out of items.
    std::vector<int> which;
    for (int item = 0; item < kItems; ++item)
        if (m_ticks[item]) {
            items.push_back({identifier(item), length(item)});
            which.push_back(item);
        }
    // Clamped the same way identifier() and length() clamped it when the requests were built, so
    // each answer is cut with the layout it was asked for.
    const int extreme = m_extreme < 0 || m_extreme > 11 ? 0 : m_extreme;
    ReadItems(m_comm, items, [&](int index, bool ok, const platform::Bytes& data) {
        const int item = which[static_cast<std::size_t>(index)];
        if (item == kExtremes) {
            // The neutral-current kinds fill only the A fields: the others are cleared.
            for (int f = fLowA; f <= fHighC; ++f) m_fields[f].clear();
        }
        // On failure, every part's field shows kFailedText. Fields outside the item's parts keep
        // their text, apart from the extreme fields cleared above.
        for (const Part& p : ItemParts(item, extreme))
            m_fields[p.field] = ok ? FormatField(data, p.offset, p.bytes, p.format) : kFailedText;
        showFields();
    });
    showFields();
}

CXiningLoadTwo::CXiningLoadTwo(CProllenComm& comm) : m_comm(comm) {}

QString CXiningLoadTwo::title() const {
    return Spaced(QStringLiteral("读负荷记录数据（三）"));
}

std::uint16_t CXiningLoadTwo::identifier() const {
    // Out-of-range choices fall back to 0. The low byte is 0x22 + day + 3·data, so identifiers run
    // from 0xD922 to 0xD92A; e.g. 25日 (2) with 中线性电流 (2) gives 0x22 + 2 + 6 = 0x2A.
    const int day = m_day < 0 || m_day > 2 ? 0 : m_day;
    const int data = m_data < 0 || m_data > 2 ? 0 : m_data;
    return static_cast<std::uint16_t>(0xD900 | (0x22 + day + 3 * data));
}

int CXiningLoadTwo::length() const {
    // Three phase blocks of 24 hours give 3·24·2 = 144 bytes. Neutral current, whose column B has
    // 3-byte values, gives 24·2 + 24·3 + 24·2 = 168. Any other m_data takes 144, matching the 0
    // that identifier() clamps it to.
    return m_data == 2 ? 168 : 144;
}

std::vector<screen::Control> CXiningLoadTwo::controls() {
    std::vector<screen::Control> c;
    // Sized for every control it holds: building the table moves none.
    c.reserve(m_values.size() * m_values[0].size() + 16);
    c.push_back(heading(QStringLiteral("读取整点数据")));
    c.push_back(screen::radio(QStringLiteral("时间选择"),
                              {QStringLiteral("5日"), QStringLiteral("15日"), QStringLiteral("25日")},
                              &m_day));
    c.push_back(screen::radio(QStringLiteral("数据选择"),
                              {QStringLiteral("电压"), QStringLiteral("电流"),
                               QStringLiteral("中线性电流")},
                              &m_data));
    const QString phases[3] = {QStringLiteral("A相"), QStringLiteral("B相"), QStringLiteral("C相")};
    // Hours 0 to 11 and 12 to 23 form two groups of twelve rows each: row h % 12, with the phase
    // as the column.
    for (int half = 0; half < 2; ++half) {
        const QString group = half == 0 ? QStringLiteral("0点至11点") : QStringLiteral("12点至23点");
        for (int h = half * 12; h < half * 12 + 12; ++h) {
            const QString hour = QStringLiteral("%1点").arg(h);
            for (int p = 0; p < 3; ++p) {
                screen::Control f = display(hour + phases[p], &m_values[h][p], group, h % 12, p);
                f.rowHeader = hour;
                f.columnHeader = phases[p];
                f.captionShown = false;
                c.push_back(std::move(f));
            }
        }
    }
    return c;
}

std::vector<screen::Button> CXiningLoadTwo::buttons() {
    return readAndClose([this] { read(); });
}

void CXiningLoadTwo::opening() {
    m_day = 0;
    m_data = 0;
    for (auto& hour : m_values)
        for (QString& v : hour) v.clear();
    showFields();
}

void CXiningLoadTwo::read() {
    const int data = m_data < 0 || m_data > 2 ? 0 : m_data;
    // There is a single request, so the callback ignores its index. The answer holds the phase
    // blocks one after another, each in hour order; for neutral current, A takes bytes 0 to 47, B
    // 48 to 119 and C 120 to 167.
    ReadItems(m_comm, {{identifier(), length()}}, [&](int, bool ok, const platform::Bytes& bytes) {
        int offset = 0;
        for (int p = 0; p < 3; ++p) {
            // Neutral current: column B holds demand of three bytes, four decimals.
            const bool demand = data == 2 && p == 1;
            const int size = demand ? 3 : 2;
            // Voltage uses numberFormat(4) in every column. Currents use the 2-byte value format,
            // except column B of neutral current, which uses the 3-byte one.
            const FieldFormat format = data == 0   ? numberFormat(4)
                                       : demand    ? valueFormat(4, 6, 4)
                                                   : valueFormat(2, 4, 2);
            for (int h = 0; h < kHours; ++h) {
                m_values[h][p] = ok ? FormatField(bytes, offset, size, format) : kFailedText;
                offset += size;
            }
        }
    });
    // Fields are redrawn only here, after ReadItems returns, not after each answer.
    showFields();
}

}  // namespace prollen
