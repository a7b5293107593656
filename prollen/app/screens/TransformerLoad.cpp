/*
 * Reads distribution-transformer meter data on demand. read turns each ticked section into
 * requests, each pairing one read item with the fields its reply fills. It hands the items to
 * ReadItems and writes each reply into the fields of the request with the same index. The daily
 * record is a single 112-byte item spread over two grids by the kPlaceRuns table, a load kind
 * gives one item per field, and each ticked single gives one item. The same tables drive controls,
 * so grid cells exist only where a record value is placed, and itemName maps each of these
 * identifiers back to a readable name.
 */
#include "TransformerLoad.h"

#include <QStringList>
#include <utility>

#include "ItemLoop.h"
#include "common/platform/UserHost.h"
#include "common/screen/Controls.h"
#include "prollen/link/ProllenComm.h"

namespace prollen {

namespace {

using T = CTransformerLoad;

constexpr FieldFormat kInteger = numberFormat(0);       // "%d"
constexpr FieldFormat kDecimal = valueFormat(2, 4, 2);  // "%4.2f"
constexpr FieldFormat kSixWide = valueFormat(2, 6, 2);  // "%6.2f"

// A run of values of the daily record and where they are shown: `count` values
// from `first` go to consecutive pairs from `pair` of one row of one grid.
struct PlaceRun {
    // This is the index of the run's first value in the record, and its bytes start at first times
    // kPlaceBytes.
    int first;
    int count;
    T::Grid grid;
    T::Row row;
    // This is the first pair (column) the run fills. Value i of the run goes to pair + i, so pair
    // + count must not exceed kPairs.
    int pair;
    // Selects whether the run fills the value field or the time field of each pair.
    T::Slot slot;
    FieldFormat format;
};

// The maxima fill the upper grid and the minima the lower one, except the total
// current's minimum (upper grid, 总电流 column, active-power row) and the
// temperatures (lower grid, 温度 column, active-power and reactive-power rows).
constexpr PlaceRun kPlaceRuns[] = {
    {0, 3, T::Upper, T::Voltage, 0, T::Value, kInteger},
    {3, 3, T::Upper, T::Current, 0, T::Value, kDecimal},
    {6, 1, T::Upper, T::Current, 3, T::Value, kDecimal},
    {7, 3, T::Upper, T::Active, 0, T::Value, kDecimal},
    {10, 3, T::Upper, T::Reactive, 0, T::Value, kDecimal},
    {13, 1, T::Lower, T::Active, 3, T::Value, kInteger},
    {14, 3, T::Upper, T::Voltage, 0, T::Time, kInteger},
    {17, 3, T::Upper, T::Current, 0, T::Time, kInteger},
    {20, 1, T::Upper, T::Current, 3, T::Time, kInteger},
    {21, 3, T::Upper, T::Active, 0, T::Time, kInteger},
    {24, 3, T::Upper, T::Reactive, 0, T::Time, kInteger},
    {27, 1, T::Lower, T::Active, 3, T::Time, kInteger},
    {28, 3, T::Lower, T::Voltage, 0, T::Value, kInteger},
    {31, 3, T::Lower, T::Current, 0, T::Value, kDecimal},
    {34, 1, T::Upper, T::Active, 3, T::Value, kDecimal},
    {35, 3, T::Lower, T::Active, 0, T::Value, kDecimal},
    {38, 3, T::Lower, T::Reactive, 0, T::Value, kDecimal},
    {41, 1, T::Lower, T::Reactive, 3, T::Value, kInteger},
    {42, 3, T::Lower, T::Voltage, 0, T::Time, kInteger},
    {45, 3, T::Lower, T::Current, 0, T::Time, kInteger},
    {48, 1, T::Upper, T::Active, 3, T::Time, kInteger},
    {49, 3, T::Lower, T::Active, 0, T::Time, kInteger},
    {52, 3, T::Lower, T::Reactive, 0, T::Time, kInteger},
    {55, 1, T::Lower, T::Reactive, 3, T::Time, kInteger},
};

// The runs cover the record's values once each, in order.
constexpr bool RunsCoverRecord() {
    // Checked at compile time: each run must start where the one before it ended and must fit in
    // the four pairs, and together the runs must reach kPlaces. That way each of the 56 values
    // gets exactly one field, and read's offsets stay inside the 112-byte reply. A table that
    // breaks this order fails the build.
    int next = 0;
    for (const PlaceRun& run : kPlaceRuns) {
        if (run.first != next || run.pair + run.count > T::kPairs) return false;
        next += run.count;
    }
    return next == T::kPlaces;
}
static_assert(RunsCoverRecord());

// Each record value takes two bytes. So value 34 starts at byte 68, and the daily request asks for
// 56 × 2 = 112 bytes.
constexpr int kPlaceBytes = 2;
// The daily record of day d has the identifier kDayBase + d, with d running from 0 (当日) to 39.
constexpr std::uint16_t kDayBase = 0xE600;

// Whether the grid has fields at this row and pair (the fourth pair only where a
// value of the record goes).
bool Placed(int grid, int row, int pair) {
    // Going by the runs, every row has the first three pairs. The fourth pair exists only in the
    // upper grid's current and active-power rows and the lower grid's active-power and
    // reactive-power rows.
    for (const PlaceRun& run : kPlaceRuns)
        if (run.grid == grid && run.row == row && pair >= run.pair && pair < run.pair + run.count)
            return true;
    return false;
}

// How one load-data kind is read: the identifier offsets from its base, field by
// field (A相, B相, C相, then 供电可靠率 when there are four), and each value's shape.
struct KindShape {
    int fields;
    // Field f is read from base + offsets[f]. With kLoadRate, 当前电流负荷率 (base 0xE400) reads A相 at
    // 0xE401 and 供电可靠率 at 0xE400, while the three-field kinds read base, base + 1 and base + 2.
    std::uint8_t offsets[T::kLoadFields];
    // This is the reply length of each field's item, and also the number of bytes that get
    // formatted.
    int bytes;
    FieldFormat format;
};
constexpr KindShape kLoadRate{4, {1, 2, 3, 0}, 3, kSixWide};
constexpr KindShape kQualification{3, {0, 1, 2, 0}, 3, kSixWide};
constexpr KindShape kEnergy{3, {0, 1, 2, 0}, 4, kInteger};

struct LoadKind {
    const char16_t* name;
    std::uint16_t base;
    const KindShape* shape;
};

// The table's order is the order of the 数据种类 list, so m_kind indexes it directly.
constexpr LoadKind kLoadKinds[T::kKinds] = {
    {u"当前电流负荷率", 0xE400, &kLoadRate},       {u"上1月电流负荷率", 0xE410, &kLoadRate},
    {u"上2月电流负荷率", 0xE420, &kLoadRate},      {u"上3月电流负荷率", 0xE430, &kLoadRate},
    {u"当月电压合格率", 0xE501, &kQualification},  {u"上1月电压合格率", 0xE511, &kQualification},
    {u"上2月电压合格率", 0xE521, &kQualification}, {u"上3月电压合格率", 0xE531, &kQualification},
    {u"当前有功电能", 0xE701, &kEnergy},           {u"当前无功电能", 0xE704, &kEnergy},
    {u"当前反向有功电能", 0xE707, &kEnergy},       {u"当前反向无功电能", 0xE70A, &kEnergy},
    {u"上1月有功电能", 0xE711, &kEnergy},          {u"上1月无功电能", 0xE714, &kEnergy},
    {u"上1月反向有功电能", 0xE717, &kEnergy},      {u"上1月反向无功电能", 0xE71A, &kEnergy},
    {u"上2月有功电能", 0xE721, &kEnergy},          {u"上2月无功电能", 0xE724, &kEnergy},
    {u"上2月反向有功电能", 0xE727, &kEnergy},      {u"上2月反向无功电能", 0xE72A, &kEnergy},
    {u"上3月有功电能", 0xE731, &kEnergy},          {u"上3月无功电能", 0xE734, &kEnergy},
    {u"上3月反向有功电能", 0xE737, &kEnergy},      {u"上3月反向无功电能", 0xE73A, &kEnergy},
};

struct SingleItem {
    const char16_t* name;   // names the tick box and its field
    const char16_t* shown;  // the text beside the tick box
    int row;                // row of the 单项数据 group
    int place;              // place in the row, from the left
    // This is the identifier read for the item, and itemName matches it back to the item's name.
    std::uint16_t di;
    int bytes;
    FieldFormat format;
    bool signBit;  // bit 7 of the highest byte is the sign
};

// In the order they are read. Rows 0 and 1 start with their caption.
constexpr SingleItem kSingleItems[T::kSingles] = {
    {u"电压偏差A相", u"A相", 0, 0, 0xB666, 3, kSixWide, true},
    {u"电压偏差B相", u"B相", 0, 1, 0xB667, 3, kSixWide, true},
    {u"电压偏差C相", u"C相", 0, 2, 0xB668, 3, kSixWide, true},
    {u"过压时间A相", u"A相", 1, 0, 0xB351, 3, kSixWide, false},
    {u"过压时间B相", u"B相", 1, 1, 0xB352, 3, kSixWide, false},
    {u"过压时间C相", u"C相", 1, 2, 0xB353, 3, kSixWide, false},
    {u"过压时间总", u"总", 1, 3, 0xB350, 3, kSixWide, false},
    {u"电网频率", u"电网频率", 2, 0, 0xB661, 2, kDecimal, false},
    {u"当前温度", u"当前温度", 2, 1, 0xB664, 3, kSixWide, false},
    {u"当前电流不平衡率", u"当前电流不平衡率", 2, 2, 0xB665, 3, kSixWide, false},
};
// These captions sit in column 0 of rows 0 and 1. Row 2 has none, and its items start in column 1
// like the rest.
const char16_t* const kSingleRows[2] = {u"电压偏差", u"过压时间"};

const char16_t* const kRowHeaders[T::kRows] = {u"电压", u"电流", u"有功功率", u"无功功率"};
const char16_t* const kPhases[3] = {u"A相", u"B相", u"C相"};
const char16_t* const kFourthPair[2] = {u"总电流", u"温度"};
const char16_t* const kGridGroups[2] = {u"最大值", u"最小值"};

const QString kDailyCaption = QStringLiteral("日负荷数据");
const QString kLoadCaption = QStringLiteral("负荷数据");
const QString kDayListCaption = QStringLiteral("请选择抄录的日期");

// Grid fields are at most "99.99" wide, or "无效".
constexpr int kGridFieldLength = 6;

// One field a request fills: where its bytes start, how many, how they show.
struct Target {
    QString* field;
    int offset;
    int bytes;
    FieldFormat format;
    bool signBit;
};

struct Request {
    ReadItem item;
    std::vector<Target> targets;
};

// Formats the target's bytes from its offset. Only targets flagged with signBit take their sign
// from bit 7 of the highest byte.
QString Show(const platform::Bytes& data, const Target& t) {
    return t.signBit ? FormatSignedField(data, t.offset, t.bytes, t.format)
                     : FormatField(data, t.offset, t.bytes, t.format);
}

}  // namespace

CTransformerLoad::CTransformerLoad(CProllenComm& comm) : m_comm(comm) {}

QString CTransformerLoad::itemName(std::uint16_t identifier) const {
    // Day records run from kDayBase to kDayBase + 39: 0xE600 is named 当日 and 0xE605 is named 上5日.
    if (identifier >= kDayBase && identifier < kDayBase + T::kDays)
        return identifier == kDayBase ? QStringLiteral("当日负荷数据")
                                      : QStringLiteral("上%1日负荷数据").arg(identifier - kDayBase);
    // Each field's identifier is compared. The fourth field of a four-field kind is 供电可靠率, so
    // 0xE410 gives 上1月电流负荷率供电可靠率.
    for (const LoadKind& kind : kLoadKinds)
        for (int f = 0; f < kind.shape->fields; ++f)
            if (kind.base + kind.shape->offsets[f] == identifier)
                return QString::fromUtf16(kind.name) +
                       (f < 3 ? QString::fromUtf16(kPhases[f]) : QStringLiteral("供电可靠率"));
    for (const SingleItem& item : kSingleItems)
        if (item.di == identifier) return QString::fromUtf16(item.name);
    // An identifier found in none of the three tables gets an empty name.
    return {};
}

QString CTransformerLoad::title() const {
    return QStringLiteral("读负荷数据（配变表）");
}

std::vector<screen::Control> CTransformerLoad::controls() {
    std::vector<screen::Control> c;
    // Sized for every control it holds: building the table moves none.
    c.reserve(kRows * kPairs * 4 + kLoadFields + 3 * kSingles + 16);
    c.push_back(screen::check(kDailyCaption, &m_dailyTick, kDailyCaption, 0, 0));
    screen::Control days;
    days.caption = kDayListCaption;
    days.group = kDailyCaption;
    days.kind = screen::ControlKind::List;
    days.choices << QStringLiteral("当日");
    // Choice d is 上d日, so the list index equals the day offset that read adds to kDayBase.
    for (int d = 1; d < kDays; ++d) days.choices << QStringLiteral("上%1日").arg(d);
    days.number = &m_day;
    days.row = 0;
    days.column = 1;
    c.push_back(days);
    screen::Control note = heading(QStringLiteral("依次为最大最小值及时间"), kDailyCaption);
    note.row = 0;
    note.column = 2;
    c.push_back(note);

    for (int g = 0; g < 2; ++g) {
        const QString group = QString::fromUtf16(kGridGroups[g]);
        for (int r = 0; r < kRows; ++r) {
            const QString row = QString::fromUtf16(kRowHeaders[r]);
            for (int p = 0; p < kPairs; ++p) {
                // Pairs no run covers get no cells. This leaves the fourth column empty in the
                // upper grid's voltage and reactive-power rows and in the lower grid's voltage and
                // current rows.
                if (!Placed(g, r, p)) continue;
                // The fourth column is 总电流 in the upper (maxima) grid and 温度 in the lower (minima)
                // grid.
                const QString column = QString::fromUtf16(p < 3 ? kPhases[p] : kFourthPair[g]);
                for (int slot = 0; slot < 2; ++slot) {
                    // A time slot's header looks like "A相时间". Row plus header, such as "电流A相时间",
                    // gives each cell a caption of its own.
                    const QString header = slot == Value ? column : column + QStringLiteral("时间");
                    screen::Control cell = display(row + header, &m_grids[g][r][p][slot], group);
                    cell.rowHeader = row;
                    cell.columnHeader = header;
                    cell.captionShown = false;
                    cell.maxLength = kGridFieldLength;
                    c.push_back(cell);
                }
            }
        }
    }

    c.push_back(screen::check(kLoadCaption, &m_loadTick, kLoadCaption, 0, 0));
    screen::Control kinds;
    kinds.caption = QStringLiteral("数据种类");
    kinds.captionShown = false;
    kinds.group = kLoadCaption;
    kinds.kind = screen::ControlKind::List;
    for (const LoadKind& k : kLoadKinds) kinds.choices << QString::fromUtf16(k.name);
    kinds.number = &m_kind;
    kinds.row = 0;
    kinds.column = 1;
    c.push_back(kinds);
    screen::Control kindNote =
        heading(QStringLiteral("（电流电压合格率、有无功功率）"), kLoadCaption);
    kindNote.row = 0;
    kindNote.column = 2;
    c.push_back(kindNote);
    const char16_t* const loadFields[kLoadFields] = {u"A相", u"B相", u"C相", u"供电可靠率"};
    for (int f = 0; f < kLoadFields; ++f)
        c.push_back(display(QString::fromUtf16(loadFields[f]), &m_load[f], kLoadCaption, 1, f));

    const QString singles = QStringLiteral("单项数据");
    for (int r = 0; r < 2; ++r) {
        screen::Control label = heading(QString::fromUtf16(kSingleRows[r]), singles);
        label.row = r;
        label.column = 0;
        c.push_back(label);
    }
    // The box (named in full, its caption not shown), the short text, the field.
    for (int s = 0; s < kSingles; ++s) {
        const SingleItem& item = kSingleItems[s];
        const QString name = QString::fromUtf16(item.name);
        // Each item takes three columns after the caption column 0: place 0 uses columns 1 to 3,
        // and place 3 uses columns 10 to 12.
        const int column = 1 + item.place * 3;
        screen::Control box = screen::check(name, &m_singleTicks[s], singles, item.row, column);
        box.captionShown = false;
        c.push_back(std::move(box));
        screen::Control shown = heading(QString::fromUtf16(item.shown), singles);
        shown.row = item.row;
        shown.column = column + 1;
        c.push_back(shown);
        screen::Control field = display(name, &m_singles[s], singles, item.row, column + 2);
        field.captionShown = false;
        c.push_back(std::move(field));
    }
    return c;
}

std::vector<screen::Button> CTransformerLoad::buttons() {
    return readAndClose([this] { read(); });
}

void CTransformerLoad::opening() {
    for (Cells& grid : m_grids)
        for (auto& row : grid)
            for (auto& pair : row)
                for (QString& f : pair) f.clear();
    m_dailyTick = m_loadTick = false;
    // With -1 the lists show no choice, so a section ticked without a choice is reported by read
    // instead of being read with a default.
    m_day = m_kind = -1;
    for (QString& f : m_load) f.clear();
    m_singleTicks.fill(false);
    for (QString& f : m_singles) f.clear();
    showFields();
}

void CTransformerLoad::read() {
    std::vector<Request> requests;
    QStringList unchosen;
    if (m_dailyTick) {
        if (m_day < 0 || m_day >= kDays) {
            // The section that has no choice is only reported. The other ticked sections are still
            // read.
            unchosen << QStringLiteral("日负荷数据未读取：%1").arg(kDayListCaption);
        } else {
            // For example, m_day 5 gives identifier 0xE605 with a 112-byte reply.
            Request day{{static_cast<std::uint16_t>(kDayBase + m_day), kPlaces * kPlaceBytes}, {}};
            for (const PlaceRun& run : kPlaceRuns)
                for (int i = 0; i < run.count; ++i)
                    day.targets.push_back({&m_grids[run.grid][run.row][run.pair + i][run.slot],
                                           (run.first + i) * kPlaceBytes, kPlaceBytes, run.format,
                                           false});
            requests.push_back(std::move(day));
        }
    }
    if (m_loadTick) {
        if (m_kind < 0 || m_kind >= kKinds) {
            unchosen << QStringLiteral("负荷数据未读取：请选择负荷数据的种类");
        } else {
            const LoadKind& kind = kLoadKinds[m_kind];
            const KindShape& shape = *kind.shape;
            // Each field gets its own request, with a single target at offset 0 of its own reply.
            for (int f = 0; f < shape.fields; ++f)
                requests.push_back(
                    {{static_cast<std::uint16_t>(kind.base + shape.offsets[f]), shape.bytes},
                     {{&m_load[f], 0, shape.bytes, shape.format, false}}});
        }
    }
    for (int s = 0; s < kSingles; ++s) {
        if (!m_singleTicks[s]) continue;
        const SingleItem& item = kSingleItems[s];
        requests.push_back(
            {{item.di, item.bytes}, {{&m_singles[s], 0, item.bytes, item.format, item.signBit}}});
    }
    // The warning comes before any read and lists each unchosen section on its own line.
    if (!unchosen.isEmpty())
        m_comm.host().message(unchosen.join(QLatin1Char('\n')), title(),
                              platform::MessageIcon::Warning);

    std::vector<ReadItem> items;
    // items keeps the order of requests, so the index that ReadItems reports picks the request
    // whose targets receive the reply.
    for (const Request& r : requests) items.push_back(r.item);
    // A failed request shows "无" in its fields, so no earlier value passes for fresh.
    ReadItems(m_comm, items, [&](int index, bool ok, const platform::Bytes& data) {
        for (const Target& t : requests[static_cast<std::size_t>(index)].targets)
            *t.field = ok ? Show(data, t) : kFailedText;
        // The fields are redrawn after each reply, so they fill in as replies arrive.
        showFields();
    });
    // This last redraw also runs when nothing was ticked and no item was read.
    showFields();
}

}  // namespace prollen
