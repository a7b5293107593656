// The event-record windows: phase and current loss, energy clear records, the
// tariff-table switch record and the demand clear records.
#include <array>

#include "AnHuiReadWindows.h"

namespace quarvel::anhui {

namespace {

// Value widths in bytes.
constexpr std::uint8_t kDuration = 3;
constexpr std::uint8_t kCount = 2;
constexpr std::uint8_t kStamp = 4;
constexpr std::uint8_t kDemand = 3;
constexpr std::uint8_t kEnergy = 4;
// Field digits are twice these widths: the six-byte record time gives a twelve-digit field, a
// four-byte stamp eight digits.
constexpr std::uint8_t kRecordTime = 6;

// One item with its own field beside its box.
struct Single {
    // Tick-box caption; also the status name when `name` is null.
    const char* caption;
    // Caption of the value field; SingleFields sets captionShown false, so it is not displayed
    // beside the box.
    const char* fieldCaption;
    // Status name when it differs from the caption; null falls back to the caption.
    const char* name;
    std::uint16_t di;
    // Reply width in bytes; the field gets twice as many digits.
    std::uint8_t bytes;
    const char* group;
    // Row inside the group box; the item's box sits in column 0 and its field in column 1.
    int row;
};

// Turns each Single into an item whose reply fills exactly one field, the one at its own index, so
// the item and field arrays built from the same list stay in step. The fifth entry of kPhaseLoss
// (总断相次数, two bytes) becomes shape {4, 1, 0, {2}}: field 4 from reply bytes 0-1. Only `first` of
// the IdRule is set, so the identifier ignores any choice.
template <std::size_t N>
constexpr std::array<ReadItem, N> SingleItems(const Single (&singles)[N]) {
    std::array<ReadItem, N> items{};
    for (std::size_t i = 0; i < N; ++i) {
        const Single& s = singles[i];
        items[i] = {.caption = s.caption,
                    .group = s.group,
                    .row = s.row,
                    .name = s.name ? s.name : s.caption,
                    .id = {s.di},
                    .shape = {static_cast<int>(i), 1, 0, {s.bytes}}};
    }
    return items;
}

// Builds the matching fields: column 1 beside the box, caption hidden, 2 × bytes digits, so a
// four-byte stamp gets an eight-digit field.
template <std::size_t N>
constexpr std::array<FieldDecl, N> SingleFields(const Single (&singles)[N]) {
    std::array<FieldDecl, N> fields{};
    for (std::size_t i = 0; i < N; ++i) {
        const Single& s = singles[i];
        fields[i] = {s.fieldCaption, s.group, s.row, 1, 2 * s.bytes, false};
    }
    return fields;
}

// ---- 断相信息 -------------------------------------------------------------------

constexpr const char* kTotals = "累计时间";
constexpr const char* kCounts = "次数";
constexpr const char* kStarts = "起始时间";
constexpr const char* kEnds = "结束时间";
constexpr const char* kWhole = "全断相";

// Entry order is field order: moving an entry moves which field its reply fills. The last two
// carry their own status names, worded differently from their captions.
constexpr Single kPhaseLoss[] = {
    {"断相时间累计值", "断相时间累计值值", nullptr, 0xB320, kDuration, kTotals, 0},
    {"A相断相时间累计值", "A相断相时间累计值值", nullptr, 0xB321, kDuration, kTotals, 1},
    {"B相断相时间累计值", "B相断相时间累计值值", nullptr, 0xB322, kDuration, kTotals, 2},
    {"C相断相时间累计值", "C相断相时间累计值值", nullptr, 0xB323, kDuration, kTotals, 3},
    {"总断相次数", "总断相次数值", nullptr, 0xB310, kCount, kCounts, 0},
    {"A相断相次数", "A相断相次数值", nullptr, 0xB311, kCount, kCounts, 1},
    {"B相断相次数", "B相断相次数值", nullptr, 0xB312, kCount, kCounts, 2},
    {"C相断相次数", "C相断相次数值", nullptr, 0xB313, kCount, kCounts, 3},
    {"最近一次断相起始时间", "最近一次断相起始时间值", nullptr, 0xB330, kStamp, kStarts, 0},
    {"A相最近一次断相起始时间", "A相最近一次断相起始时间值", nullptr, 0xB331, kStamp, kStarts, 1},
    {"B相最近一次断相起始时间", "B相最近一次断相起始时间值", nullptr, 0xB332, kStamp, kStarts, 2},
    {"C相最近一次断相起始时间", "C相最近一次断相起始时间值", nullptr, 0xB333, kStamp, kStarts, 3},
    {"最近一次断相结束时间", "最近一次断相结束时间值", nullptr, 0xB340, kStamp, kEnds, 0},
    {"A相最近一次断相结束时间", "A相最近一次断相结束时间值", nullptr, 0xB341, kStamp, kEnds, 1},
    {"B相最近一次断相结束时间", "B相最近一次断相结束时间值", nullptr, 0xB342, kStamp, kEnds, 2},
    {"C相最近一次断相结束时间", "C相最近一次断相结束时间值", nullptr, 0xB343, kStamp, kEnds, 3},
    {"全断相时间累计值", "全断相时间累计值值", nullptr, 0xD88A, kDuration, kWhole, 0},
    {"全断相次数", "全断相次数值", nullptr, 0xD88B, kCount, kWhole, 1},
    {"全断相最近一次起始时间", "全断相最近一次起始时间值", "全断相最近一次断相起始时间", 0xD88C,
     kStamp, kWhole, 2},
    {"全断相最近一次结束时间", "全断相最近一次结束时间值", "全断相最近一次断相结束时间", 0xD88D,
     kStamp, kWhole, 3},
};
constexpr auto kPhaseLossItems = SingleItems(kPhaseLoss);
constexpr auto kPhaseLossFields = SingleFields(kPhaseLoss);

// ---- 断流信息 -------------------------------------------------------------------

constexpr const char* kCurrentCounts = "断流次数";
// Shares the totals and start-time group boxes with phase loss, has its own count group and no
// end-time group; twelve entries give fields 0-11.
constexpr Single kCurrentLoss[] = {
    {"断流时间累计值", "断流时间累计值值", nullptr, 0xD417, kDuration, kTotals, 0},
    {"A相断流时间累计值", "A相断流时间累计值值", nullptr, 0xD418, kDuration, kTotals, 1},
    {"B相断流时间累计值", "B相断流时间累计值值", nullptr, 0xD419, kDuration, kTotals, 2},
    {"C相断流时间累计值", "C相断流时间累计值值", nullptr, 0xD41A, kDuration, kTotals, 3},
    {"总断流次数", "总断流次数值", nullptr, 0xD41B, kCount, kCurrentCounts, 0},
    {"A相断流次数", "A相断流次数值", nullptr, 0xD41C, kCount, kCurrentCounts, 1},
    {"B相断流次数", "B相断流次数值", nullptr, 0xD41D, kCount, kCurrentCounts, 2},
    {"C相断流次数", "C相断流次数值", nullptr, 0xD41E, kCount, kCurrentCounts, 3},
    {"最近一次断流起始时间", "最近一次断流起始时间值", nullptr, 0xD420, kStamp, kStarts, 0},
    {"A相最近一次断流起始时间", "A相最近一次断流起始时间值", nullptr, 0xD421, kStamp, kStarts, 1},
    {"B相最近一次断流起始时间", "B相最近一次断流起始时间值", nullptr, 0xD422, kStamp, kStarts, 2},
    {"C相最近一次断流起始时间", "C相最近一次断流起始时间值", nullptr, 0xD423, kStamp, kStarts, 3},
};
constexpr auto kCurrentLossItems = SingleItems(kCurrentLoss);
constexpr auto kCurrentLossFields = SingleFields(kCurrentLoss);

// ---- Records of a time and twenty energy values ---------------------------------

constexpr const char* kTariffs[] = {"总", "尖", "峰", "平", "谷"};

// A time field, then four groups of five energy fields.
// A time field (in row `row` of the window's top, below a record choice), then
// four groups of five energy fields.
constexpr std::array<FieldDecl, 21> RecordFields(const char* time, int row,
                                                 const char* const (&groups)[4]) {
    // Field 0 is the record time, twelve digits in column 0 outside any group; field 1 + g*5 + k
    // is tariff k of group g, one row per tariff. For g = 2, k = 3: field 14, caption 平, row 3 of
    // groups[2].
    std::array<FieldDecl, 21> fields{};
    fields[0] = {time, nullptr, row, 0, 2 * kRecordTime};
    for (int g = 0; g < 4; ++g)
        for (int k = 0; k < 5; ++k)
            fields[static_cast<std::size_t>(1 + g * 5 + k)] = {kTariffs[k], groups[g], k, 0, 8};
    return fields;
}
// A six-byte lead for the time, then 20 cells of four bytes (the zero widths after kEnergy end the
// turn), 86 bytes in all: field 1 takes bytes 6-9, field 20 bytes 82-85.
constexpr ReplyShape kRecordShape{0, 21, kRecordTime, {kEnergy}};

constexpr const char* kClearRecords[] = {"第一次电量清零记录", "第二次电量清零记录",
                                         "第三次电量清零记录", "第四次电量清零记录",
                                         "第五次电量清零记录"};
constexpr const char* kClearGroups[4] = {"正向有功指数", "反向有功指数", "正向无功指数",
                                         "反向无功指数"};
// No caption, so no tick box: read at every press. The list choice picks the record: choice 0 asks
// 0xD41F, each later one 0x10 more, up to 0xD45F for the fifth; all five list entries are stepped,
// so none looks up `later`.
constexpr ReadItem kEnergyClear[] = {
    {.name = "电量清零记录", .id = {0xD41F, 0x10, 5}, .shape = kRecordShape}};
// Row 1 leaves row 0 of the top to the record list.
constexpr auto kEnergyClearFields = RecordFields("清零时间", 1, kClearGroups);

constexpr const char* kSwitchGroups[4] = {"总有功指数", "正向有功指数", "总无功指数",
                                          "正向无功指数"};
// Stepped 0, so 0xD40F is read whatever the choice; this window has no choice control.
constexpr ReadItem kSwitchRecord[] = {
    {.name = "日时段费率表切换电量记录", .id = {0xD40F}, .shape = kRecordShape}};
// Row 0, since no choice sits above the time here.
constexpr auto kSwitchFields = RecordFields("日时段费率表切换时间", 0, kSwitchGroups);

// ---- 最大需量清零记录 -----------------------------------------------------------

constexpr const char* kDemandClearItems = "抄读项目";
constexpr const char* kFiveClears = "最近五次最大需量清零记录";
constexpr const char* kDemandGroups[4] = {"正向有功需量", "反向有功需量", "正向无功需量",
                                          "反向无功需量"};
constexpr const char* kN[] = {"N=1", "N=2", "N=3", "N=4", "N=5"};
constexpr const char* kTimes[] = {"第一次", "第二次", "第三次", "第四次", "第五次"};
constexpr const char* kTableColumns[] = {"清零时间", "最大需量值", "发生时间"};
constexpr const char* kTableCaptions[5][3] = {
    {"第一次清零时间", "第一次最大需量值", "第一次发生时间"},
    {"第二次清零时间", "第二次最大需量值", "第二次发生时间"},
    {"第三次清零时间", "第三次最大需量值", "第三次发生时间"},
    {"第四次清零时间", "第四次最大需量值", "第四次发生时间"},
    {"第五次清零时间", "第五次最大需量值", "第五次发生时间"}};

// Fields 0 and 1 are the two single values; the five-record table starts at 2.
constexpr int kTableFirst = 2;
// Fifteen table cells (five records of three columns) come before the twenty demand values, which
// take fields 17-36.
constexpr int kDemandFirst = kTableFirst + 15;

// Four items in rows 0-3 of one group; only the last has a stepped identifier, so the N choice
// affects it alone. The block item cycles widths 4, 3, 4: each record takes 11 bytes (55 in all)
// and field 2 + 3i + c gets record i's column c. The last item asks 0xD47F for N=1 and 0x10 more
// per N (0xD4BF for N=5), filling fields 17-36 with three bytes each.
constexpr ReadItem kDemandClear[] = {
    {.caption = "最近一次最大需量清零时间",
     .group = kDemandClearItems,
     .row = 0,
     .name = "最近一次最大需量清零时间",
     .id = {0xB211},
     .shape = {0, 1, 0, {kStamp}}},
    {.caption = "最大需量清零次数",
     .group = kDemandClearItems,
     .row = 1,
     .name = "最大需量清零次数",
     .id = {0xB213},
     .shape = {1, 1, 0, {kCount}}},
    {.caption = "最近五次最大需量清零时间、最大需量值、发生时间",
     .group = kDemandClearItems,
     .row = 2,
     .name = "最近五次最大需量清零数据块",
     .id = {0xD46F},
     .shape = {kTableFirst, 15, 0, {kStamp, kDemand, kStamp}}},
    {.caption = "最近第 N 次需量清零时的数据块",
     .group = kDemandClearItems,
     .row = 3,
     .name = "最近第%1次需量清零时的数据块",
     .id = {0xD47F, 0x10, 5},
     .shape = {kDemandFirst, 20, 0, {kDemand}}},
};

// Table cells take row -1 and carry row and column headers that place them in the kFiveClears
// table; the demand value column has six digits for its three bytes, the two times eight for four.
// The demand groups repeat the five tariff rows at six digits each.
constexpr std::array<FieldDecl, kDemandFirst + 20> DemandClearFields() {
    std::array<FieldDecl, kDemandFirst + 20> fields{};
    // Digits match the reply widths: eight for the four-byte stamp, four for the two-byte count.
    fields[0] = {"最近一次最大需量清零时间值", kDemandClearItems, 0, 1, 8, false};
    fields[1] = {"最大需量清零次数值", kDemandClearItems, 1, 1, 4, false};
    for (int i = 0; i < 5; ++i)
        for (int c = 0; c < 3; ++c)
            fields[static_cast<std::size_t>(kTableFirst + i * 3 + c)] = {
                kTableCaptions[i][c], kFiveClears, -1,        0,
                c == 1 ? 6 : 8,       false,       kTimes[i], kTableColumns[c]};
    for (int g = 0; g < 4; ++g)
        for (int k = 0; k < 5; ++k)
            fields[static_cast<std::size_t>(kDemandFirst + g * 5 + k)] = {
                kTariffs[k], kDemandGroups[g], k, 0, 6};
    return fields;
}
constexpr auto kDemandClearFields = DemandClearFields();

}  // namespace

// No choice control, and the select-all button is kept.
const ReadWindow kDuanXiangWindow{
    .title = "断相信息",
    .items = kPhaseLossItems,
    .fields = kPhaseLossFields,
};

const ReadWindow kDuanLiuWindow{
    .title = "断流信息",
    .items = kCurrentLossItems,
    .fields = kCurrentLossFields,
};

// No select-all button, since the only item has no box; the list sits at row 0, column 0, above
// the time field.
const ReadWindow kDianLiangQingLingWindow{
    .title = "电量清零记录",
    .choice = {ChoiceKind::List, "清零记录", nullptr, kClearRecords, 0, 0, 0},
    .items = kEnergyClear,
    .fields = kEnergyClearFields,
    .selectAll = false,
};

const ReadWindow kRiShiDuanWindow{
    .title = "日时段费率表切换电量记录",
    .items = kSwitchRecord,
    .fields = kSwitchFields,
    .selectAll = false,
};

// Five radio entries on one row, in row 4 of the item group under the four tick boxes.
const ReadWindow kXuLiangQingLingWindow{
    .title = "最大需量清零记录",
    .choice = {ChoiceKind::Radio, "N", kDemandClearItems, kN, 5, 4, 0},
    .items = kDemandClear,
    .fields = kDemandClearFields,
};

}  // namespace quarvel::anhui
