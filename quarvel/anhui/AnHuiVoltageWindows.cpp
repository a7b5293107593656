// 电压信息 (supply, under- and over-voltage times of three months) and 电力瞬时量.
#include <array>
#include <string_view>

#include "AnHuiReadWindows.h"

namespace quarvel::anhui {

namespace {

// ---- 电压信息 -------------------------------------------------------------------

constexpr const char* kVoltageGroup = "用电、欠压、过压时间";
// Each row's first shape value (0, 3, 6) equals the index of that row's first field in
// kVoltageFields, and its second value 3 equals the fields per row. The byte width 3 matches the
// 6-digit fields.
constexpr ReadItem kVoltageRows[] = {
    {.caption = "当前月",
     .group = kVoltageGroup,
     .row = 1,
     .name = "当前月用电、欠压、过压时间数据块",
     .id = {0xDA3F},
     .shape = {0, 3, 0, {3}}},
    {.caption = "上月",
     .group = kVoltageGroup,
     .row = 2,
     .name = "上月用电、欠压、过压时间数据块",
     .id = {0xDA4F},
     .shape = {3, 3, 0, {3}}},
    {.caption = "上上月",
     .group = kVoltageGroup,
     .row = 3,
     .name = "上上月用电、欠压、过压时间数据块",
     .id = {0xDA5F},
     .shape = {6, 3, 0, {3}}},
};
constexpr const char* kVoltageFieldCaptions[3][3] = {
    {"当前月用电时间", "当前月欠压时间", "当前月过压时间"},
    {"上月用电时间", "上月欠压时间", "上月过压时间"},
    {"上上月用电时间", "上上月欠压时间", "上上月过压时间"}};

// Fills the fields row by row at index r*3+c. Rows start at 1 because row 0 holds kVoltageHeaders,
// and columns start at 1 because column 0 holds the item's box.
constexpr std::array<FieldDecl, 9> VoltageFields() {
    std::array<FieldDecl, 9> fields{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            fields[static_cast<std::size_t>(r * 3 + c)] = {
                kVoltageFieldCaptions[r][c], kVoltageGroup, r + 1, c + 1, 6, false};
    return fields;
}
constexpr auto kVoltageFields = VoltageFields();
constexpr LabelDecl kVoltageHeaders[] = {{"用电时间", kVoltageGroup, 0, 1},
                                         {"欠压时间", kVoltageGroup, 0, 2},
                                         {"过压时间", kVoltageGroup, 0, 3}};

// ---- 电力瞬时量 -----------------------------------------------------------------

struct Instant {
    const char* caption;
    const char* group;
    const char* name;
    std::uint16_t di;
    std::uint8_t bytes;
};

// The value field beside a box is named after it with "值" after it.
constexpr const char* FieldCaption(std::string_view box) {
    constexpr const char* kNames[][2] = {{"A相", "A相值"}, {"B相", "B相值"},
                                         {"C相", "C相值"}, {"瞬时", "瞬时值"},
                                         {"总", "总值"},   {"曲线读指令", "曲线读指令值"}};
    for (const auto& name : kNames)
        if (box == name[0]) return name[1];
    return nullptr;
}

constexpr Instant kInstants[] = {
    {"A相", "电压", "A相电压", 0xB611, 2},           {"B相", "电压", "B相电压", 0xB612, 2},
    {"C相", "电压", "C相电压", 0xB613, 2},           {"A相", "电流", "A相电流", 0xB621, 2},
    {"B相", "电流", "B相电流", 0xB622, 2},           {"C相", "电流", "C相电流", 0xB623, 2},
    {"瞬时", "有功功率", "瞬时有功功率", 0xB630, 3}, {"A相", "有功功率", "A相有功功率", 0xB631, 3},
    {"B相", "有功功率", "B相有功功率", 0xB632, 3},   {"C相", "有功功率", "C相有功功率", 0xB633, 3},
    {"瞬时", "无功功率", "瞬时无功功率", 0xB640, 2}, {"A相", "无功功率", "A相无功功率", 0xB641, 2},
    {"B相", "无功功率", "B相无功功率", 0xB642, 2},   {"C相", "无功功率", "C相无功功率", 0xB643, 2},
    {"总", "功率因数", "总功率因数", 0xB650, 2},     {"A相", "功率因数", "A相功率因数", 0xB651, 2},
    {"B相", "功率因数", "B相功率因数", 0xB652, 2},   {"C相", "功率因数", "C相功率因数", 0xB653, 2},
    {"曲线读指令", "曲线", "曲线读指令", 0xDA6F, 2},
};
constexpr std::size_t kInstantCount = std::size(kInstants);

// Rows within each group, in table order.
constexpr int RowInGroup(std::size_t i) {
    int row = 0;
    for (std::size_t j = 0; j < i; ++j)
        if (std::string_view(kInstants[j].group) == kInstants[i].group) ++row;
    return row;
}

constexpr std::array<ReadItem, kInstantCount> InstantItems() {
    std::array<ReadItem, kInstantCount> items{};
    for (std::size_t i = 0; i < kInstantCount; ++i) {
        const Instant& s = kInstants[i];
        // The shape's first value i pairs item i with field i of kInstantFields, one field per
        // identifier, and s.bytes gives that value's width in bytes.
        items[i] = {.caption = s.caption,
                    .group = s.group,
                    .row = RowInGroup(i),
                    .name = s.name,
                    .id = {s.di},
                    .shape = {static_cast<int>(i), 1, 0, {s.bytes}}};
    }
    return items;
}

constexpr std::array<FieldDecl, kInstantCount> InstantFields() {
    std::array<FieldDecl, kInstantCount> fields{};
    for (std::size_t i = 0; i < kInstantCount; ++i) {
        const Instant& s = kInstants[i];
        // The field width is two digits per byte. For example, the 3-byte active powers get 6
        // characters and the rest get 4.
        fields[i] = {FieldCaption(s.caption), s.group, RowInGroup(i), 1, 2 * s.bytes, false};
    }
    return fields;
}
constexpr auto kInstantItems = InstantItems();
constexpr auto kInstantFields = InstantFields();

}  // namespace

// Unlike the instant-value window, this one ticks every row when it opens and does not offer
// select-all.
const ReadWindow kDianYaWindow{
    .title = "电压信息",
    .items = kVoltageRows,
    .fields = kVoltageFields,
    .labels = kVoltageHeaders,
    .selectAll = false,
    .tickAllAtOpening = true,
};

// Every other ReadWindow setting is left at its default.
const ReadWindow kSunShiLiangWindow{
    .title = "电力瞬时量",
    .items = kInstantItems,
    .fields = kInstantFields,
};

}  // namespace quarvel::anhui
