#include <functional>
#include <utility>
#include <vector>

#include "ChangshaFixture.h"
#include "common/screen/PassProgress.h"
#include "quarvel/regional/changsha/Changsha.h"

namespace changsha_test {
namespace {

using Steps = std::vector<std::pair<int, int>>;

// The three Changsha windows for meter 1234, with a listener taking every report.
class ProgressTest : public ChangshaFixture {
public:
    ProgressTest() {
        screen::setProgressListener(
            [this](int done, int total) { seen.emplace_back(done, total); });
        parent.opening();
        parentUi.text(QStringLiteral("设备地址值")) = QStringLiteral("1234");
        parentUi.text(QStringLiteral("密码")) = QStringLiteral("12345678");
    }
    ~ProgressTest() override { screen::setProgressListener({}); }

    // Item 1 to n of n, then the end of the pass; none for a pass of one item.
    static Steps counted(int n) {
        Steps steps;
        if (n < 2) return steps;
        for (int k = 1; k <= n; ++k) steps.emplace_back(k, n);
        steps.emplace_back(0, 0);
        return steps;
    }

    quarvel::CChangsha parent;
    Driver parentUi{parent};
    Steps seen;
};

// A pass counts the items it sends, not the boxes ticked (a month without rate
// identifiers sends no 尖电量) nor the requests (ten for one day table).
TEST_F(ProgressTest, ReadPassesCountTheItemsTheySend) {
    struct Case {
        const char* name;
        std::function<void(ProgressTest&)> run;
        int items;
        std::size_t frames;
    };
    const Case cases[] = {
        {"长沙 读",
         [](ProgressTest& t) {
             t.parentUi.choose(QStringLiteral("电量抄读/月份"),
                               QStringLiteral("上3月用电量(单月值)"));
             for (const char* box : {"表号", "电量抄读/块抄", "电量抄读/尖电量"})
                 t.parentUi.tick(U(box)) = true;
             t.parentUi.press(QStringLiteral("通　信"));
         },
         2, 2},
        {"长沙 一项",
         [](ProgressTest& t) {
             t.parentUi.tick(QStringLiteral("表号")) = true;
             t.parentUi.press(QStringLiteral("通　信"));
         },
         1, 1},
        {"时区时段费率 读",
         [](ProgressTest& t) {
             t.parentUi.press(QStringLiteral("时区时段费率"));
             t.parent.shiduan().opening();
             Driver ui(t.parent.shiduan());
             for (const char* box :
                  {"日时段表数据/日时段表数据", "六费率数据/六费率数据", "时区表数据/1"})
                 ui.tick(U(box)) = true;
             ui.press(QStringLiteral("通信"));
         },
         3, 12},
        {"事件扩展 读",
         [](ProgressTest& t) {
             t.parentUi.press(QStringLiteral("事件扩展"));
             t.parent.events().opening();
             Driver ui(t.parent.events());
             for (const char* box : {"前一次", "前三次"}) ui.tick(U(box)) = true;
             ui.press(QStringLiteral("通    信"));
         },
         2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.run(*this);
        EXPECT_EQ(seen, counted(c.items));
        // The requests the pass sent, as many as the items need.
        EXPECT_EQ(takeWritten().size(), c.frames * 18u);
        seen.clear();
        for (const screen::Control& control : parentUi.controls())
            if (control.checked) *control.checked = false;
    }
}

}  // namespace
}  // namespace changsha_test
