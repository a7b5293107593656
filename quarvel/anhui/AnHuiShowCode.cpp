/*
 * Builds the screen that chooses which of 169 meter quantities appear in the automatic or the
 * key-stepped display list, reads that list from the meter and writes it back. Every check box is
 * bound straight to one flag in m_items, and the boxes are laid out from three tables: 21 single
 * items, five grids and 30 holidays, whose positions map one-to-one onto item numbers 0 to 168.
 * The mode radio picks identifier D400 or D401 and resets the ticks to that mode's defaults. A
 * read sends the identifier and handleReply fills the boxes from the map in the reply; a write
 * packs the ticked boxes into the 22-byte map and sends it after the user confirms.
 */
#include "AnHuiShowCode.h"

#include "AnHuiCommon.h"
#include "AnHuiReadScreen.h"
#include "common/screen/Controls.h"
#include "quarvel/link/CommandCycle.h"
#include "quarvel/link/Communication.h"
#include "quarvel/link/MeterCodec.h"
#include "quarvel/link/WriteGuard.h"

namespace quarvel {

using platform::Bytes;
using screen::Button;
using screen::Control;

namespace {

QString Utf8(const char* text) {
    return QString::fromUtf8(text);
}

constexpr std::uint16_t kAutoDi = 0xD400;
constexpr std::uint16_t kKeyDi = 0xD401;

// Items 0 to 20: one quantity each.
constexpr const char* kSingles[] = {
    "当前日期",           "时间",
    "自动抄表日期",       "资产条形码",
    "周休日状态字",       "最大需量周期",
    "滑差时间",           "屏幕循显时间",
    "输出脉冲宽度",       "波特率",
    "断流判定比例及阀值", "电压合格率上限阀值",
    "电压合格率下限阀值", "正向有功功率上限值",
    "正向有功功率下限值", "电表有功常数",
    "电表无功常数",       "有功反向累计总时间",
    "负荷记录间隔时间",   "周休日采用的时段表号",
    "现在执行时段表编号",
};
// There are 21 singles, so they take items 0 to 20 and the first grid starts at 21.
constexpr int kSingleCount = sizeof(kSingles) / sizeof(kSingles[0]);

// Items in row-by-row grids from `first`: rows × columns consecutive bits.
struct Grid {
    const char* group;
    int first;
    // Unused slots are null and Count skips them; the item of row r, column c is first + r ×
    // columns + c, so each grid's first must be the previous first plus that grid's rows ×
    // columns.
    const char* rows[12];
    const char* columns[6];
};

// Traced: 最大需量 2×6 covers 21..32, 电量指数 12×5 covers 33..92, 断相断流 7×4 covers 93..120, 电压电流 2×3
// covers 121..126, 功率 3×4 covers 127..138, which leaves 139 onward for the holidays.
constexpr Grid kGrids[] = {
    {"最大需量",
     21,
     {"当前正向有功最大需量", "当前反向有功最大需量"},
     {"总", "尖", "峰", "平", "谷", "总最大需量时间"}},
    {"电量指数",
     33,
     {"当前总有功指数", "当前正向有功指数", "当前反向有功指数", "当前总无功指数",
      "当前正向无功指数", "当前反向无功指数", "上月总有功指数", "上月正向有功指数",
      "上月反向有功指数", "上月总无功指数", "上月正向无功指数", "上月反向无功指数"},
     {"总", "尖", "峰", "平", "谷"}},
    {"断相断流",
     93,
     {"断相时间累计值", "断相次数", "最近一次断相起始时间", "最近一次断相结束时间",
      "断流时间累计值", "断流次数", "最近一次断流起始时间"},
     {"总", "A相", "B相", "C相"}},
    {"电压电流", 121, {"电压", "电流"}, {"A相", "B相", "C相"}},
    {"功率", 127, {"有功功率", "无功功率", "功率因数"}, {"总", "A相", "B相", "C相"}},
};

// Items 139 to 168: the day tables of holidays one to thirty, ten to a group.
constexpr int kFirstHoliday = 139;
constexpr const char* kHolidayGroups[] = {
    "第一到十节假日采用的日时段表号",
    "第十一到第二十节假日采用的日时段表号",
    "第二十一到三十节假日采用的日时段表号",
};
// Five boxes to a row, so each group of ten holidays takes two rows.
constexpr int kHolidaysPerRow = 5;

// The default sets: automatic, and key-stepped (the automatic set plus 93 to 120).
constexpr int kAutoDefaults[] = {0, 1, 38, 40, 41, 42, 43, 45, 46, 47, 48, 127};
// The key-stepped extras 93..120 are exactly the cells of the 断相断流 grid.
constexpr int kKeyFirstExtra = 93;
constexpr int kKeyLastExtra = 120;

template <std::size_t N>
constexpr int Count(const char* const (&texts)[N]) {
    int n = 0;
    for (const char* t : texts)
        if (t) ++n;
    return n;
}

// 1 .. 30 in Chinese numerals: 一, 十, 十一, 二十, 二十一.
QString ChineseNumber(int n) {
    static const char* const kDigits[] = {"", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
    // Traced: 10 gives tens 1 and ones 0, so only 十 is written; 21 gives 二, 十, 一; 7 gives only 七.
    const int tens = n / 10;
    const int ones = n % 10;
    QString text;
    if (tens > 1) text += Utf8(kDigits[tens]);
    if (tens > 0) text += QStringLiteral("十");
    text += Utf8(kDigits[ones]);
    return text;
}

}  // namespace

CAnHuiShowCode::CAnHuiShowCode() : m_selectAllCaption(QStringLiteral("全选")) {}

QString CAnHuiShowCode::title() const {
    return QStringLiteral("自动、按键显示数据域");
}

std::vector<Control> CAnHuiShowCode::controls() {
    std::vector<Control> controls;
    // The box pointer goes into m_items, so ticking a box changes the item flag directly and
    // displayMap sees it without a copy step.
    auto box = [this](int item) { return &m_items[static_cast<std::size_t>(item)]; };

    Control mode = screen::radio(QStringLiteral("数据域选择"),
                                 {QStringLiteral("自动显示"), QStringLiteral("按键显示")}, &m_mode,
                                 QStringLiteral("数据域选择"));
    mode.captionShown = false;  // the group box says it
    // Choosing a mode replaces every tick with that mode's defaults, so ticks made before the
    // switch are lost.
    mode.edited = [this] { modeChosen(); };
    controls.push_back(mode);

    const QString singles = QStringLiteral("单项数据");
    // Three to a row: item i sits at row i / 3, column i % 3, so item 20 lands at row 6, column 2.
    for (int i = 0; i < kSingleCount; ++i)
        controls.push_back(screen::check(Utf8(kSingles[i]), box(i), singles, i / 3, i % 3));

    for (const Grid& grid : kGrids) {
        const int rows = Count(grid.rows);
        const int columns = Count(grid.columns);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                const QString row = Utf8(grid.rows[r]);
                const QString column = Utf8(grid.columns[c]);
                // Example: 电量指数 row 2 (当前反向有功指数), column 3 (平) is item 33 + 2 × 5 + 3 = 46.
                Control cell = screen::check(row + column, box(grid.first + r * columns + c),
                                             Utf8(grid.group), r, c);
                cell.rowHeader = row;
                cell.columnHeader = column;
                cell.captionShown = false;
                controls.push_back(cell);
            }
    }

    for (int h = 0; h < 30; ++h) {
        const int inGroup = h % 10;
        // Example: holiday 17 has h = 16, so it goes in group 1 with inGroup 6, at row 1, column
        // 1, item 155.
        controls.push_back(screen::check(ChineseNumber(h + 1), box(kFirstHoliday + h),
                                         Utf8(kHolidayGroups[h / 10]), inGroup / kHolidaysPerRow,
                                         inGroup % kHolidaysPerRow));
    }
    return controls;
}

std::vector<Button> CAnHuiShowCode::buttons() {
    Button selectAll;
    selectAll.caption = QStringLiteral("全选");
    // ToggleSelectAll updates this caption, and the button shows it instead of its fixed caption.
    selectAll.liveCaption = &m_selectAllCaption;
    selectAll.talksToMeter = false;
    selectAll.handler = [this] { this->selectAll(); };
    return {screen::meterButton(QStringLiteral("抄  读"), [this] { readData(); }),
            screen::meterButton(QStringLiteral("写数据"), [this] { writeData(); }), selectAll,
            screen::closeButton(QStringLiteral("退  出"))};
}

void CAnHuiShowCode::tickDefaults(int mode) {
    // Only sets flags and clears none; callers that want exactly the defaults must clear first.
    for (const int item : kAutoDefaults) m_items[static_cast<std::size_t>(item)] = true;
    if (mode == 1)
        for (int item = kKeyFirstExtra; item <= kKeyLastExtra; ++item)
            m_items[static_cast<std::size_t>(item)] = true;
}

void CAnHuiShowCode::opening() {
    m_mode = 0;
    // Opening always returns to the automatic mode and adds its defaults; ticks left from before
    // are not cleared here.
    tickDefaults(0);
    showFields();
}

void CAnHuiShowCode::modeChosen() {
    // Clearing first keeps the other mode's defaults, such as the key-only items 93..120, from
    // staying ticked.
    m_items.fill(false);
    tickDefaults(m_mode == 1 ? 1 : 0);
    showFields();
}

std::uint16_t CAnHuiShowCode::identifier() const {
    return m_mode == 1 ? kKeyDi : kAutoDi;
}

void CAnHuiShowCode::selectAll() {
    std::vector<bool*> boxes;
    for (bool& item : m_items) boxes.push_back(&item);
    ToggleSelectAll(m_selectAllCaption, boxes);
    showFields();
}

Bytes CAnHuiShowCode::displayMap() const {
    // Example: item 127 sets bit 7 of byte 15; bits 1 to 7 of byte 21 stay zero because the items
    // stop at 168.
    Bytes map(kMapBytes, 0);
    for (int n = 0; n < kItemCount; ++n)
        if (m_items[static_cast<std::size_t>(n)])
            map[static_cast<std::size_t>(n / 8)] |= static_cast<std::uint8_t>(1 << (n % 8));
    return map;
}

void CAnHuiShowCode::readData() {
    if (!g_comm) return;
    const CycleSettings settings = CycleSettings::read();
    const Bytes header = BuildAddressHeader(PadAddressRight(m_address));
    const std::uint16_t di = identifier();
    // The identifier goes low byte first, so D401 is sent as 01 D4; each accepted reply goes
    // through handleReply.
    RunCommandCycle(
        BuildRequest(header, 0x01,
                     {static_cast<std::uint8_t>(di & 0xFF), static_cast<std::uint8_t>(di >> 8)},
                     settings),
        QStringLiteral("正在抄读自动、按键显示数据域"), [this] { handleReply(); },
        settings.successCount, settings.failureCount, settings.mlys);
    showFields();
}

void CAnHuiShowCode::writeData() {
    if (!g_comm) return;
    const CycleSettings settings = CycleSettings::read();
    const Bytes header = BuildAddressHeader(PadAddressRight(m_address));
    WriteGuard guard;
    if (!guard.confirmWrite(header, QStringLiteral("现在准备写数据，确定吗？"))) return;
    // The map goes in without the 0x33 offset that decodeReply removes from reply bytes.
    const Bytes data = anhui::WriteItemData(identifier(), m_password2, displayMap());
    RunCommandCycle(
        BuildRequest(header, 0x04, data, settings), QStringLiteral("正在设置"),
        [this] { handleReply(); }, settings.successCount, settings.failureCount, settings.mlys);
    showFields();
}

void CAnHuiShowCode::handleReply() {
    const Bytes frame = g_comm->CheckReply();
    // An empty frame means the check rejected the reply, so neither the outcome nor the boxes
    // change.
    if (!frame.empty()) {
        ShowStandardOutcome(frame);
        decodeReply(frame);
    }
    showFields();
}

void CAnHuiShowCode::decodeReply(const Bytes& frame) {
    const std::optional<ReadReply> reply = ParseReadReply(frame);
    // Replies for any identifier other than D400 or D401 leave the boxes as they are.
    if (!reply || (reply->di != kAutoDi && reply->di != kKeyDi)) return;
    if (reply->data.size() < static_cast<std::size_t>(kMapBytes)) {
        // A short map is an error: the boxes keep what they showed.
        ShowStatusText(
            anhui::ShortReplyText(reply->di, kMapBytes, static_cast<int>(reply->data.size())));
        return;
    }
    m_items.fill(false);
    // Only the 169 items count: bits past the last one (byte 21, bits 1 to 7) are ignored.
    for (int n = 0; n < kItemCount; ++n) {
        const auto byte =
            static_cast<std::uint8_t>(reply->data[static_cast<std::size_t>(n / 8)] - 0x33);
        m_items[static_cast<std::size_t>(n)] = (byte >> (n % 8)) & 1;
    }
}

}  // namespace quarvel
