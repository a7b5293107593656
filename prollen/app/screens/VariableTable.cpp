/*
 * Builds the 读写变量表 screen from two constant tables: a grid of twelve rows by phase column, where
 * each cell is a data identifier with its byte count and format, and seven single items.
 * controls() binds a tick box and a display field to m_gridTicks/m_grid and
 * m_singleTicks/m_singles for each cell, skipping cells whose identifier is 0. read() turns the
 * ticked boxes into one ReadItems request list and writes each answer, or kFailedText, into the
 * bound field, calling showFields() after every result. opening() clears all ticks and fields, and
 * itemName() maps an identifier back to its caption.
 */
#include "VariableTable.h"

#include <utility>

#include "ItemLoop.h"
#include "common/screen/Controls.h"
#include "prollen/link/ProllenComm.h"

namespace prollen {

namespace {

constexpr FieldFormat kInteger = numberFormat(0);
// Times (MMDDhhmm) keep their leading zeros.
constexpr FieldFormat kTime = numberFormat(8);

// One grid row: every cell shares the row's byte count and format. A 0 identifier means that phase
// has no cell, so no box or field is built for it and read() skips it.
struct GridRow {
    const char16_t* label;
    std::uint16_t di[CVariableTable::kColumns];  // A, B, C, total; 0 none
    int bytes;
    FieldFormat format;
    bool keptByTickAll;  // 全部选定 / 全部取消 leave these boxes as they are
};

// Rows 电压, 电流 and 频率 have no total, so their fourth column stays empty on screen.
constexpr GridRow kGridRows[CVariableTable::kRows] = {
    {u"断相/失压次数", {0xB311, 0xB312, 0xB313, 0xB310}, 2, kInteger, false},
    {u"断相/失压时间", {0xB321, 0xB322, 0xB323, 0xB320}, 3, kInteger, false},
    {u"全失压时间", {0xB325, 0xB326, 0xB327, 0xB324}, 3, kInteger, true},
    {u"失流时间", {0xB329, 0xB32A, 0xB32B, 0xB328}, 3, kInteger, true},
    {u"起始时刻", {0xB331, 0xB332, 0xB333, 0xB330}, 4, kTime, false},
    {u"结束时刻", {0xB341, 0xB342, 0xB343, 0xB340}, 4, kTime, false},
    {u"电压", {0xB611, 0xB612, 0xB613, 0}, 2, kInteger, false},
    {u"电流", {0xB621, 0xB622, 0xB623, 0}, 2, valueFormat(2, 4, 2), false},
    {u"瞬时有功", {0xB631, 0xB632, 0xB633, 0xB630}, 3, valueFormat(4, 6, 4), false},
    {u"瞬时无功", {0xB641, 0xB642, 0xB643, 0xB640}, 2, valueFormat(2, 4, 2), false},
    {u"功率因数", {0xB651, 0xB652, 0xB653, 0xB650}, 2, valueFormat(3, 4, 3), false},
    {u"频率", {0xB661, 0xB662, 0xB663, 0}, 2, valueFormat(2, 4, 2), false},
};

struct Single {
    const char16_t* caption;
    std::uint16_t di;
    int bytes;
    FieldFormat format;
};

constexpr Single kSingleItems[CVariableTable::kSingles] = {
    {u"编程次数", 0xB212, 2, kInteger},       {u"编程时间", 0xB210, 4, kTime},
    {u"清需量时间", 0xB211, 4, kTime},     {u"清需量次数", 0xB213, 2, kInteger},
    {u"电池工作时间", 0xB214, 3, kInteger},   {u"正向有功上限", 0xB634, 2, valueFormat(2, 4, 2)},
    {u"反向有功上限", 0xB635, 2, valueFormat(2, 4, 2)},
};

const char16_t* const kColumnHeaders[CVariableTable::kColumns] = {u"A相", u"B相", u"C相", u"总数"};

const QString kGridGroup = QStringLiteral("变量表");
const QString kSingleGroup = QStringLiteral("其它");

}  // namespace

CVariableTable::CVariableTable(CProllenComm& comm) : m_comm(comm) {}

QString CVariableTable::title() const {
    return QStringLiteral("读写变量表");
}

QString CVariableTable::itemName(std::uint16_t identifier) const {
    // The grid is searched first, so an identifier found in both tables takes the grid name; e.g.
    // 0xB312 gives 断相/失压次数B相. The identifier != 0 test keeps 0 from matching the empty cells, and
    // an unknown identifier returns an empty string.
    for (const GridRow& row : kGridRows)
        for (int col = 0; col < kColumns; ++col)
            if (identifier != 0 && row.di[col] == identifier)
                return QString::fromUtf16(row.label) + QString::fromUtf16(kColumnHeaders[col]);
    for (const Single& single : kSingleItems)
        if (single.di == identifier) return QString::fromUtf16(single.caption);
    return {};
}

std::vector<screen::Control> CVariableTable::controls() {
    std::vector<screen::Control> c;
    // Sized for every control it holds: building the table moves none.
    c.reserve(1 + kRows * (1 + 2 * kColumns) + 2 * kSingles + 8);
    c.push_back(heading(QStringLiteral("读    写    变    量    表")));
    // Each row: its caption, then a tick box named by its phase beside its field.
    for (int r = 0; r < kRows; ++r) {
        const QString row = QString::fromUtf16(kGridRows[r].label);
        screen::Control label = heading(row, kGridGroup);
        label.row = r;
        label.column = 0;
        c.push_back(label);
        for (int col = 0; col < kColumns; ++col) {
            if (kGridRows[r].di[col] == 0) continue;
            const QString column = QString::fromUtf16(kColumnHeaders[col]);
            // Column col takes layout columns 1 + 2·col and 2 + 2·col; e.g. the total (col 3) sits
            // in 7 and 8. A skipped cell leaves both empty, so the columns stay aligned across
            // rows.
            c.push_back(screen::check(column, &m_gridTicks[r][col], kGridGroup, r, 1 + col * 2));
            screen::Control field =
                display(row + column, &m_grid[r][col], kGridGroup, r, 2 + col * 2);
            // The caption (row label plus phase) is set but not drawn, since the tick box beside
            // the field already shows the phase.
            field.captionShown = false;
            c.push_back(std::move(field));
        }
    }
    for (int s = 0; s < kSingles; ++s) {
        const QString caption = QString::fromUtf16(kSingleItems[s].caption);
        // Singles fill columns of four rows: single s goes to row s % 4 with its box in column s /
        // 4 * 2. For example, s = 5 gives row 1, the box in column 2 and the field in column 3.
        const int row = s % 4;
        const int column = s / 4 * 2;
        c.push_back(screen::check(caption, &m_singleTicks[s], kSingleGroup, row, column));
        screen::Control field = display(caption, &m_singles[s], kSingleGroup, row, column + 1);
        field.captionShown = false;
        c.push_back(std::move(field));
    }
    return c;
}

std::vector<screen::Button> CVariableTable::buttons() {
    return readTickAllAndClose([this] { read(); }, [this](bool ticked) { tickAll(ticked); });
}

void CVariableTable::opening() {
    for (auto& row : m_gridTicks) row.fill(false);
    for (auto& row : m_grid)
        for (QString& f : row) f.clear();
    m_singleTicks.fill(false);
    for (QString& f : m_singles) f.clear();
    showFields();
}

void CVariableTable::tickAll(bool ticked) {
    for (int r = 0; r < kRows; ++r)
        if (!kGridRows[r].keptByTickAll) m_gridTicks[r].fill(ticked);
    m_singleTicks.fill(ticked);
    showFields();
}

void CVariableTable::read() {
    std::vector<ReadItem> items;
    std::vector<std::pair<QString*, FieldFormat>> fields;
    // items and fields are pushed together, so the index the callback receives picks both the
    // request and its target field.
    for (int r = 0; r < kRows; ++r)
        for (int col = 0; col < kColumns; ++col)
            if (m_gridTicks[r][col] && kGridRows[r].di[col] != 0) {
                items.push_back({kGridRows[r].di[col], kGridRows[r].bytes});
                fields.emplace_back(&m_grid[r][col], kGridRows[r].format);
            }
    for (int s = 0; s < kSingles; ++s)
        if (m_singleTicks[s]) {
            items.push_back({kSingleItems[s].di, kSingleItems[s].bytes});
            fields.emplace_back(&m_singles[s], kSingleItems[s].format);
        }
    // Each answer is formatted from offset 0 over the length that was requested, and a failed item
    // shows kFailedText. The fields are redrawn after each answer.
    ReadItems(m_comm, items, [&](int index, bool ok, const platform::Bytes& data) {
        const auto& [field, format] = fields[static_cast<std::size_t>(index)];
        *field = ok ? FormatField(data, 0, items[static_cast<std::size_t>(index)].length, format)
                    : kFailedText;
        showFields();
    });
    // Redraws once more after ReadItems returns, which also runs when nothing was ticked and the
    // request list is empty.
    showFields();
}

}  // namespace prollen
