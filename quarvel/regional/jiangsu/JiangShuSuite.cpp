// Registers the Jiangsu single-phase screen and its broadcast display window
// (persona "jiangsu").
#include <memory>

#include "JiangShu.h"
#include "JiangShuShow.h"
#include "common/screen/SuiteRegistry.h"

namespace quarvel {

namespace {
// The display window is made afresh at each opening, so it starts with 日期.
struct JiangShuScreens {
    CJiangShu screen;
    std::unique_ptr<CJiangShuShow> show;
};
}  // namespace

void registerSuite_jiangsu(screen::SuiteRegistry& registry) {
    JiangShuScreens& screens = registry.keep<JiangShuScreens>();
    const QString menu = QStringLiteral("通信协议(&T)");
    const QString persona = QStringLiteral("jiangsu");
    registry.add(screen::ScreenEntry{
        .menu = menu,
        .caption = QStringLiteral("江苏协议(单相表)(&J)"),
        .prompt = {},
        .open = [&screens] { return &screens.screen; },
        .closed = {},
        .persona = persona,
    });
    registry.add(screen::ScreenEntry{
        .menu = menu,
        .caption = QStringLiteral("江苏显示扩展"),
        .prompt = {},
        .open =
            [&screens] {
                screens.show = std::make_unique<CJiangShuShow>();
                return screens.show.get();
            },
        .closed = {},
        .persona = persona,
    });
}

}  // namespace quarvel
