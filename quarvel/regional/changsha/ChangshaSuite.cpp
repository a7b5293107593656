#include "ChangshaSuite.h"

#include "Changsha.h"
#include "common/screen/SuiteRegistry.h"

namespace quarvel {

void registerSuite_changsha(screen::SuiteRegistry& registry) {
    // Persistent: the screen and its two windows keep their values between openings.
    CChangsha& changsha = registry.keep<CChangsha>();
    registry.add(screen::ScreenEntry{
        .menu = kChangshaMenu,
        .caption = kChangshaCaption,
        .prompt = QStringLiteral("长沙澄岭三相表（非通用表）通信规约测试"),
        .open = [&changsha] { return &changsha; },
        .closed = {},
        .persona = QStringLiteral("changsha"),
    });
}

}  // namespace quarvel
