/*
 * Builds the load-record screen and reads one block for it. The controls are a four-way radio
 * option, an 8-digit given-time field, and display fields laid out from kCells. Each display field
 * is bound to one entry of m_fields, and the option and time controls are bound to m_option and
 * m_time. read() builds the selector from those members, calls ReadBlock, splits the block with
 * SplitLoadRecord, and writes the result back into the same members before refreshing.
 */
#include "LoadRecordScreen.h"

#include <utility>

#include "common/platform/UserHost.h"
#include "common/screen/Controls.h"
#include "prollen/link/ProllenComm.h"

namespace prollen {

namespace {

// One display field. A cell without a column is placed on its own under its row caption; a cell
// with a column goes into the grid.
struct Cell {
    LoadField field;
    const char16_t* group;
    const char16_t* row;     // grid row, or the field's caption outside the grid
    const char16_t* column;  // grid column; null outside the grid
};

// The position of a column here gives its grid column index. Every column string used in kCells
// must appear in this list, because the search in controls() stops only on a match.
const char16_t* const kColumns[] = {u"A相", u"B相", u"C相", u"总数"};

// Cells are listed in display order. Consecutive grid cells with the same row caption share one
// grid row, and 频率 sits under the A相 column.
constexpr Cell kCells[] = {
    {kActiveFlag, u"瞬时量", u"有功方向标志", nullptr},
    {kReactiveFlag, u"瞬时量", u"无功方向标志", nullptr},
    {kVoltageA, u"瞬时量", u"电压", u"A相"},
    {kVoltageB, u"瞬时量", u"电压", u"B相"},
    {kVoltageC, u"瞬时量", u"电压", u"C相"},
    {kCurrentA, u"瞬时量", u"电流", u"A相"},
    {kCurrentB, u"瞬时量", u"电流", u"B相"},
    {kCurrentC, u"瞬时量", u"电流", u"C相"},
    {kActiveA, u"瞬时量", u"有功功率", u"A相"},
    {kActiveB, u"瞬时量", u"有功功率", u"B相"},
    {kActiveC, u"瞬时量", u"有功功率", u"C相"},
    {kActiveTotal, u"瞬时量", u"有功功率", u"总数"},
    {kReactiveA, u"瞬时量", u"无功功率", u"A相"},
    {kReactiveB, u"瞬时量", u"无功功率", u"B相"},
    {kReactiveC, u"瞬时量", u"无功功率", u"C相"},
    {kReactiveTotal, u"瞬时量", u"无功功率", u"总数"},
    {kFactorA, u"瞬时量", u"功率因数", u"A相"},
    {kFactorB, u"瞬时量", u"功率因数", u"B相"},
    {kFactorC, u"瞬时量", u"功率因数", u"C相"},
    {kFactorTotal, u"瞬时量", u"功率因数", u"总数"},
    {kFrequency, u"瞬时量", u"频率", u"A相"},
    {kForwardActive, u"总量", u"正向有功", nullptr},
    {kInductive, u"总量", u"感性无功", nullptr},
    {kReverseActive, u"总量", u"反向有功", nullptr},
    {kCapacitive, u"总量", u"容性无功", nullptr},
    {kQuadrant1, u"四象限无功总量", u"一象限", nullptr},
    {kQuadrant2, u"四象限无功总量", u"二象限", nullptr},
    {kQuadrant3, u"四象限无功总量", u"三象限", nullptr},
    {kQuadrant4, u"四象限无功总量", u"四象限", nullptr},
    {kActiveDemand, u"需量数据", u"当前有功需量", nullptr},
    {kReactiveDemand, u"需量数据", u"当前无功需量", nullptr},
};

constexpr std::uint8_t kBlockDi1 = 0xD1;
// This table is indexed by Option, so its order follows kGivenTime, kCurrent, kLatest, kEarliest.
constexpr std::uint8_t kOptionDi0[] = {0x10, 0x11, 0x13, 0x12};

}  // namespace

CLoadRecordScreen::CLoadRecordScreen(CProllenComm& comm) : m_comm(comm) {}

QString CLoadRecordScreen::title() const {
    return QStringLiteral("读负荷记录数据");
}

std::vector<screen::Control> CLoadRecordScreen::controls() {
    std::vector<screen::Control> c;
    c.push_back(heading(QStringLiteral("读负荷记录数据（每次读取一块数据）")));
    const QString options = QStringLiteral("选项");
    screen::Control option = screen::radio(
        options,
        {QStringLiteral("给定月日时分"), QStringLiteral("读当前数据块"),
         QStringLiteral("读最近数据块"), QStringLiteral("读最早数据块")},
        &m_option, options);
    option.perRow = 2;
    option.captionShown = false;
    c.push_back(option);
    screen::Control time = screen::text(QStringLiteral("给定月日时分"), &m_time, 8, options);
    time.fieldClass = screen::FieldClass::Digits;
    c.push_back(time);

    // gridRow starts at -1 so that the first grid row gets index 0; fields are placed at row 2 +
    // gridRow.
    int gridRow = -1;
    QString lastRow;
    for (const Cell& cell : kCells) {
        const QString group = QString::fromUtf16(cell.group);
        const QString row = QString::fromUtf16(cell.row);
        QString* value = &m_fields[cell.field];
        if (!cell.column) {
            c.push_back(display(row, value, group));
            continue;
        }
        // A new grid row starts only when the row caption changes. For example, 电压 becomes grid
        // row 0 (placed at row 2), and 电流 becomes grid row 1 (placed at row 3).
        if (row != lastRow) {
            ++gridRow;
            lastRow = row;
        }
        const QString column = QString::fromUtf16(cell.column);
        int col = 0;
        while (QString::fromUtf16(kColumns[col]) != column) ++col;
        // The hidden caption joins row and column, for example "电压A相", so every grid field still
        // has its own caption.
        screen::Control field = display(row + column, value, group, 2 + gridRow, col);
        field.rowHeader = row;
        field.columnHeader = column;
        field.captionShown = false;
        c.push_back(std::move(field));
    }
    return c;
}

std::vector<screen::Button> CLoadRecordScreen::buttons() {
    return readAndClose([this] { read(); });
}

void CLoadRecordScreen::opening() {
    m_option = kGivenTime;
    m_time.clear();
    for (QString& f : m_fields) f.clear();
    showFields();
}

Bytes CLoadRecordScreen::selector() const {
    // An out-of-range option falls back to the given-time selector.
    const int option = m_option < kGivenTime || m_option > kEarliest ? kGivenTime : m_option;
    // The three options other than kGivenTime send only these three bytes; the given time adds
    // four more.
    Bytes out{kOptionDi0[option], kBlockDi1, 0x01};
    if (option == kGivenTime) {
        // MMDDhhmm; eight digits at most, so every pair stays below 100.
        const int n = std::max(DecimalPrefix(m_time.left(8)), 0);
        out.push_back(ToBcd(n % 100));
        out.push_back(ToBcd(n % 10000 / 100));
        out.push_back(ToBcd(n % 1000000 / 10000));
        out.push_back(ToBcd(n / 1000000 % 100));
    }
    return out;
}

void CLoadRecordScreen::fillAll(const QString& text) {
    m_time = text;
    for (QString& f : m_fields) f = text;
}

void CLoadRecordScreen::read() {
    const Bytes request = selector();
    Bytes record;
    // The second argument is true exactly for the three-byte selectors, that is, every option
    // other than a given time.
    if (!m_comm.ReadBlock(request, request.size() == 3, record)) {
        // A read the user stopped leaves the screen as it was.
        if (!m_comm.stopRequested()) fillAll(kEmptyText);
        showFields();
        return;
    }
    const LoadRecord split = SplitLoadRecord(record);
    switch (split.outcome) {
        case LoadRecord::Outcome::NoRecord:
            // NoRecord leaves the fields, the status bar and the display untouched.
            return;
        case LoadRecord::Outcome::Empty:
            fillAll(kEmptyText);
            break;
        case LoadRecord::Outcome::Record:
            m_time = split.time;
            m_fields = split.fields;
            break;
    }
    // A field that shows "空" or "无" is explained in the status bar.
    if (!split.reason.isEmpty()) m_comm.host().showStatus(split.reason, 0);
    showFields();
}

}  // namespace prollen
