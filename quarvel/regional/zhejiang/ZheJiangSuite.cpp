// Registers the Zhejiang single-phase screen (persona "zhejiang"); its event
// record window opens from the screen itself.
#include "ZheJiang.h"
#include "common/screen/SuiteRegistry.h"

namespace quarvel {

void registerSuite_zhejiang(screen::SuiteRegistry& registry) {
    CZheJiang& screen = registry.keep<CZheJiang>();
    registry.add(screen::ScreenEntry{
        .menu = QStringLiteral("通信协议(&T)"),
        .caption = QStringLiteral("浙江协议(单相表)(&Z)"),
        .prompt = {},
        .open = [&screen] { return &screen; },
        .closed = {},
        .persona = QStringLiteral("zhejiang"),
    });
}

}  // namespace quarvel
