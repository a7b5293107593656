// 有功信息, 无功信息 and 最大需量信息: registers of the current month and the two
// before by a step per month; later months only as blocks on the month codes.
#include <array>

#include "AnHuiReadWindows.h"

namespace quarvel::anhui {

namespace {

constexpr const char* kMonths[] = {"当前",  "上月",  "上上月", "上3月", "上4月",  "上5月",
                                   "上6月", "上7月", "上8月",  "上9月", "上10月", "上11月"};
constexpr ChoiceDecl kTwelveMonths{ChoiceKind::Radio, "月份", "月份选择", kMonths, 6, -1, 0, false};
constexpr ChoiceDecl kThreeMonths{ChoiceKind::Radio,
                                  "月份",
                                  "月份选择",
                                  std::span<const char* const>(kMonths, 3),
                                  3,
                                  -1,
                                  0,
                                  false};

constexpr const char* kCells[] = {"总", "尖", "峰", "平", "谷", "块抄"};
constexpr const char* kCellFields[] = {"总值", "尖值", "峰值", "平值", "谷值"};

constexpr std::uint8_t kEnergyBytes = 4;
constexpr std::uint8_t kDemandBytes = 3;
constexpr std::uint8_t kTimeBytes = 4;

// ---- 有功信息 -------------------------------------------------------------------

constexpr int kActiveItems = 19;
constexpr int kActiveFields = 18;

constexpr const char* kActiveGroups[] = {"总有功指数", "正向有功指数", "反向有功指数"};
constexpr const char* kActiveCaptions[3][6] = {
    {"总有功总指数", "总有功尖指数", "总有功峰指数", "总有功平指数", "总有功谷指数",
     "总有功指数块"},
    {"正向有功总指数", "正向有功尖指数", "正向有功峰指数", "正向有功平指数", "正向有功谷指数",
     "正向有功指数块"},
    {"反向有功总指数", "反向有功尖指数", "反向有功峰指数", "反向有功平指数", "反向有功谷指数",
     "反向有功指数块"}};
constexpr const char* kActiveFieldCaptions[3][5] = {
    {"总有功总指数值", "总有功尖指数值", "总有功峰指数值", "总有功平指数值", "总有功谷指数值"},
    {"正向有功总指数值", "正向有功尖指数值", "正向有功峰指数值", "正向有功平指数值",
     "正向有功谷指数值"},
    {"反向有功总指数值", "反向有功尖指数值", "反向有功峰指数值", "反向有功平指数值",
     "反向有功谷指数值"}};
constexpr const char* kReverseGroup = "反向数据";
// Months 3 to 11: four blocks a month (总有功, 正向有功, 反向有功, 反向数据) from D79F.
constexpr MonthCodes kActiveMonthBlocks{0xD79F, 3, 11, 4};

// Singles: D730+k, 9010+k, 9020+k, one step a month; blocks from the month codes later.
struct ActiveGroup {
    std::uint16_t single;
    std::uint16_t step;
    std::uint16_t block;
};
constexpr ActiveGroup kActiveRules[] = {
    {0xD730, 0x20, 0xD73F}, {0x9010, 0x400, 0x901F}, {0x9020, 0x400, 0x902F}};

constexpr std::array<ReadItem, kActiveItems> ActiveItems() {
    std::array<ReadItem, kActiveItems> items{};
    for (int g = 0; g < 3; ++g) {
        const ActiveGroup& rule = kActiveRules[g];
        for (int k = 0; k < 6; ++k) {
            ReadItem& item = items[static_cast<std::size_t>(g * 6 + k)];
            item.caption = kActiveCaptions[g][k];
            item.group = kActiveGroups[g];
            item.row = k;
            item.name = kActiveCaptions[g][k];
            if (k < 5) {
                item.id = {static_cast<std::uint16_t>(rule.single + k), rule.step, 3};
                item.shape = {g * 5 + k, 1, 0, {kEnergyBytes}};
                // 总有功 singles empty their field also for months that have no code.
                item.clearWithoutCode = g == 0;
            } else {
                item.id = {rule.block, rule.step, 3, kActiveMonthBlocks, g};
                item.shape = {g * 5, 5, 0, {kEnergyBytes}};
            }
        }
    }
    ReadItem& reverse = items[18];
    reverse.caption = "反向数据";
    reverse.group = kReverseGroup;
    reverse.row = 0;
    reverse.name = "反向数据块";
    reverse.id = {0xD74F, 0x20, 3, kActiveMonthBlocks, 3};
    reverse.shape = {15, 3, 0, {3, 4, 4}};
    return items;
}

constexpr std::array<FieldDecl, kActiveFields> ActiveFields() {
    std::array<FieldDecl, kActiveFields> fields{};
    for (int g = 0; g < 3; ++g)
        for (int k = 0; k < 5; ++k)
            fields[static_cast<std::size_t>(g * 5 + k)] = {
                kActiveFieldCaptions[g][k], kActiveGroups[g], k, 1, 8, false};
    fields[15] = {"总累计反向时间", kReverseGroup, 1, 0, 6};
    fields[16] = {"最后一次反向起始时间", kReverseGroup, 2, 0, 8};
    fields[17] = {"最后一次反向结束时间", kReverseGroup, 3, 0, 8};
    return fields;
}

constexpr auto kActiveItemTable = ActiveItems();
constexpr auto kActiveFieldTable = ActiveFields();

// ---- 无功信息 -------------------------------------------------------------------

constexpr int kReactiveGroups = 7;
constexpr const char* kReactiveGroupNames[] = {
    "总无功指数",       "正向无功指数",     "反向无功指数",    "第一象限无功指数",
    "第四象限无功指数", "第二象限无功指数", "第三象限无功指数"};
constexpr const char* kReactivePrefixes[] = {"总无功",       "正向无功",     "反向无功",
                                             "第一象限无功", "第四象限无功", "第二象限无功",
                                             "第三象限无功"};
constexpr const char* kEndings[] = {"总指数", "尖指数", "峰指数", "平指数", "谷指数", "指数块"};

// Register k (0-4, F for the block) of group g, month m: DA(m k) for 总无功;
// otherwise (91 + 4m)(g k): 9110 is 正向 总 of this month, 916F the 第三象限 block.
constexpr IdRule ReactiveRule(int g, int k) {
    const int low = k < 5 ? k : 0xF;
    if (g == 0) return {static_cast<std::uint16_t>(0xDA00 + low), 0x10, 3};
    return {static_cast<std::uint16_t>(0x9100 + g * 0x10 + low), 0x400, 3};
}

constexpr std::array<ReadItem, kReactiveGroups * 6> ReactiveItems() {
    std::array<ReadItem, kReactiveGroups * 6> items{};
    for (int g = 0; g < kReactiveGroups; ++g)
        for (int k = 0; k < 6; ++k) {
            ReadItem& item = items[static_cast<std::size_t>(g * 6 + k)];
            item.caption = kCells[k];
            item.group = kReactiveGroupNames[g];
            item.row = k;
            item.name = kReactivePrefixes[g];
            item.nameTail = kEndings[k];
            item.id = ReactiveRule(g, k);
            item.shape = k < 5 ? ReplyShape{g * 5 + k, 1, 0, {kEnergyBytes}}
                               : ReplyShape{g * 5, 5, 0, {kEnergyBytes}};
        }
    return items;
}

constexpr std::array<FieldDecl, kReactiveGroups * 5> ReactiveFields() {
    std::array<FieldDecl, kReactiveGroups * 5> fields{};
    for (int g = 0; g < kReactiveGroups; ++g)
        for (int k = 0; k < 5; ++k)
            fields[static_cast<std::size_t>(g * 5 + k)] = {
                kCellFields[k], kReactiveGroupNames[g], k, 1, 8, false};
    return fields;
}

constexpr auto kReactiveItemTable = ReactiveItems();
constexpr auto kReactiveFieldTable = ReactiveFields();

// ---- 最大需量信息 ---------------------------------------------------------------

constexpr int kDemandGroups = 8;
constexpr const char* kDemandGroupNames[] = {
    "正向有功需量", "正向有功需量时间", "反向有功需量", "反向有功需量时间",
    "正向无功需量", "正向无功需量时间", "反向无功需量", "反向无功需量时间"};
// Status names of the singles and of the block of each group. The 正向有功需量
// block had none of its own; it is named in the manner of the others.
constexpr const char* kDemandSingleNames[] = {
    "正向有功最大需量",     "当前正向有功最大需量发生时间",
    "当前反向有功最大需量", "当前反向有功最大需量发生时间",
    "当前正向无功最大需量", "当前正向无功最大需量发生时间",
    "反向无功最大需量",     "当前反向无功最大需量发生时间"};
constexpr const char* kDemandBlockNames[] = {
    "当前正向有功最大需量块", "当前正向有功最大需量发生时间块",
    "当前反向有功最大需量块", "当前反向有功最大需量发生时间块",
    "当前正向无功最大需量块", "正向无功最大需量发生时间块",
    "当前反向无功最大需量块", "当前反向无功最大需量发生时间块"};
// Months 3 to 11: the four active-power blocks a month from D4CF.
constexpr MonthCodes kDemandMonthBlocks{0xD4CF, 3, 11, 4};

constexpr std::array<ReadItem, kDemandGroups * 6> DemandItems() {
    std::array<ReadItem, kDemandGroups * 6> items{};
    for (int g = 0; g < kDemandGroups; ++g) {
        const bool time = g % 2 == 1;
        const bool reactive = g >= 4;
        const bool reverse = g % 4 >= 2;
        // DI1: A0 or B0 (+1 for reactive) + 4 a month; DI0: 10 or 20 (reverse) + k.
        const int di1 = (time ? 0xB0 : 0xA0) + (reactive ? 1 : 0);
        const int di0 = reverse ? 0x20 : 0x10;
        const std::uint8_t width = time ? kTimeBytes : kDemandBytes;
        const ReplyShape block{g * 5, 5, 0, {width}};
        for (int k = 0; k < 6; ++k) {
            ReadItem& item = items[static_cast<std::size_t>(g * 6 + k)];
            item.caption = kCells[k];
            item.group = kDemandGroupNames[g];
            item.row = k;
            item.id = {static_cast<std::uint16_t>(di1 << 8 | (di0 + (k < 5 ? k : 0xF))), 0x400, 3};
            item.shape = k < 5 ? ReplyShape{g * 5 + k, 1, 0, {width}} : block;
            item.name = k < 5 ? kDemandSingleNames[g] : kDemandBlockNames[g];
            // Items without a code for the month show no value of another month.
            item.clearWithoutCode = true;
            if (g < 4 && (k == 5 || g == 0)) {
                // Later months: the active-power blocks; a 正向有功需量 single reads its block.
                item.id.later = kDemandMonthBlocks;
                item.id.laterColumn = g;
                item.laterShape = block;
                item.laterName = kDemandBlockNames[g];
            }
        }
    }
    return items;
}

constexpr std::array<FieldDecl, kDemandGroups * 5> DemandFields() {
    std::array<FieldDecl, kDemandGroups * 5> fields{};
    for (int g = 0; g < kDemandGroups; ++g)
        for (int k = 0; k < 5; ++k)
            fields[static_cast<std::size_t>(g * 5 + k)] = {
                kCellFields[k], kDemandGroupNames[g], k, 1, g % 2 == 1 ? 8 : 6, false};
    return fields;
}

constexpr auto kDemandItemTable = DemandItems();
constexpr auto kDemandFieldTable = DemandFields();

}  // namespace

const ReadWindow kYouGongWindow{
    .title = "有功信息",
    .choice = kTwelveMonths,
    .items = kActiveItemTable,
    .fields = kActiveFieldTable,
};

const ReadWindow kWuGongWindow{
    .title = "无功信息",
    .choice = kThreeMonths,
    .items = kReactiveItemTable,
    .fields = kReactiveFieldTable,
    .namedByGroup = true,
};

const ReadWindow kZuiDaXuLiangWindow{
    .title = "最大需量信息",
    .choice = kTwelveMonths,
    .items = kDemandItemTable,
    .fields = kDemandFieldTable,
    .namedByGroup = true,
};

}  // namespace quarvel::anhui
