// The "anhui" persona answers every identifier of the reading windows with its layout.
#include <set>

#include "ReadingsFixture.h"

namespace readings_test {
namespace {

// Each code must be an item of its own with the listed size, not something built from the
// neighbouring codes named beside it.
TEST(AnhuiPersonaReadings, CollidingCodesAreRecordsOfTheirOwn) {
    platform::VirtualClock clock;
    sim::MeterSim meter(clock);
    ASSERT_TRUE(sim::applyPersona(meter, QStringLiteral("anhui")));
    const struct {
        std::uint16_t di;
        std::size_t bytes;
    } cases[] = {
        {0xD88F, 20},                              // 上6月 反向有功 block, not D88A..D88D
        {0xD41F, 86},                              // first energy clear, not D417..D41E
        {0xD42F, 86},                              // second energy clear, not D420..D423
        {0xD40F, 86},                              // tariff-table switch, not D403..D40E
        {0xD46F, 55}, {0xD4BF, 60}, {0xD72F, 20},  // 上11月 反向有功需量时间 block
        {0xDA5F, 9},  {0xDA6F, 2},  {0x996F, 20},  // built from 9960..9964
        {0xA91F, 15}, {0xB92F, 20},
    };
    for (const auto& c : cases) {
        // An unknown code gives an empty optional. The assertion stops the test before the
        // dereference below.
        const std::optional<Bytes> item = meter.item(c.di);
        ASSERT_TRUE(item) << std::hex << c.di;
        EXPECT_EQ(item->size(), c.bytes) << std::hex << c.di;
    }
    // Values differ from item to item and from month to month.
    std::set<QString> values;
    // Fifteen items across months and groups are each turned into a hex string. A set of fifteen
    // means no two items share their bytes.
    for (const std::uint16_t di : {0x9410, 0x9810, 0x9411, 0xD750, 0xD770, 0xDA10, 0xDA20, 0x9510,
                                   0x9910, 0xA410, 0xA810, 0xB410, 0xB810, 0xA420, 0xA510})
        values.insert(
            QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(meter.item(di)->data()),
                                           static_cast<qsizetype>(meter.item(di)->size()))
                                    .toHex()));
    EXPECT_EQ(values.size(), 15u);
}

// Every window, every choice, every box: each reply arrives whole and is shown.
class EveryWindowTest : public AnHuiFixture {};

// Opens one window with no shared address, ticks every box where 全选 exists, and reads once for
// each choice.
template <class Window>
void ReadEveryChoice(AnHuiFixture& fixture, testing_support::RecordingHost& host,
                     const char* title) {
    Window screen;
    screen.setSharedAddress(QString());
    screen.opening();
    ScreenDriver ui(screen);
    if (screen.window().selectAll) ui.press(QStringLiteral("全选"));
    // A window without choice entries still gets one pass, since max keeps the count at least 1.
    const int choices = std::max<int>(1, static_cast<int>(screen.window().choice.entries.size()));
    int* choice = nullptr;
    // The loop has no break, so the last radio or list control found is the one set.
    for (const screen::Control& c : ui.controls())
        if (c.kind == screen::ControlKind::Radio || c.kind == screen::ControlKind::List)
            choice = c.number;
    for (int m = 0; m < choices; ++m) {
        if (choice) *choice = m;
        // Clearing the host on each pass limits the check to that choice's statuses. Any status
        // outside the three allowed forms, such as a timeout or short-length message, fails the
        // test.
        host.clear();
        ui.press(QStringLiteral("抄  读"));
        for (const QString& text : host.status)
            EXPECT_TRUE(text.startsWith(QStringLiteral("正在抄读")) ||
                        text == QStringLiteral("读数据正确返回------校验和正确") ||
                        text.contains(QStringLiteral("无此数据，未抄读")))
                << title << " " << m << ": " << text.toStdString();
    }
    (void)fixture;
}

// All ten reading windows are read, each tagged with its own title for failure messages.
TEST_F(EveryWindowTest, EveryReplyOfThePersonaIsWholeAndShown) {
    ReadEveryChoice<quarvel::CAnHuiYouGongXingXi>(*this, host, "有功信息");
    ReadEveryChoice<quarvel::CAnHuiWuGongXingXi>(*this, host, "无功信息");
    ReadEveryChoice<quarvel::CAnHuiZuiDaXuLiangXingXi>(*this, host, "最大需量信息");
    ReadEveryChoice<quarvel::CAnHuiDuanXiangXingXi>(*this, host, "断相信息");
    ReadEveryChoice<quarvel::CAnHuiDuanLiuXingXi>(*this, host, "断流信息");
    ReadEveryChoice<quarvel::CAnHuiDianLiangQingLingJiLu>(*this, host, "电量清零记录");
    ReadEveryChoice<quarvel::CAnHuiRiShiDuanFeiLvDianLiang>(*this, host, "日时段");
    ReadEveryChoice<quarvel::CAnHuiZuiDaXuLiangQingLingJiLv>(*this, host, "最大需量清零记录");
    ReadEveryChoice<quarvel::CAnHuiDianYaXingXi>(*this, host, "电压信息");
    ReadEveryChoice<quarvel::CAnHuiDianLiSunShiLiang>(*this, host, "电力瞬时量");
}

}  // namespace
}  // namespace readings_test
