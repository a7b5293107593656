#include <memory>

#include "CompareTime.h"
#include "common/screen/SuiteRegistry.h"

namespace quarvel {

// 比较时钟 under 查看(&V): made afresh at each opening, so it starts from its
// initial values; in demo mode it reads the Anhui meter, whose clock runs.
void registerSuite_compare(screen::SuiteRegistry& registry) {
    auto& current = registry.keep<std::unique_ptr<CCompareTime>>();
    registry.add(screen::ScreenEntry{
        .menu = QStringLiteral("查看(&V)"),
        .caption = QStringLiteral("比较时钟"),
        .prompt = QStringLiteral("645协议抄读，与计算机进行时钟比较"),
        .open =
            [&current] {
                current = std::make_unique<CCompareTime>();
                return current.get();
            },
        .closed = {},
        .persona = QStringLiteral("anhui"),
    });
}

}  // namespace quarvel
