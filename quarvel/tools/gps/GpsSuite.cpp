#include <memory>

#include "GpsServer.h"
#include "common/screen/SuiteRegistry.h"

namespace quarvel {

// GPS对时 is made afresh at every opening: no port is chosen when it opens.
void registerSuite_gps(screen::SuiteRegistry& registry) {
    auto& current = registry.keep<std::unique_ptr<CGpsServer>>();
    registry.add(screen::ScreenEntry{
        .menu = QStringLiteral("查看(&V)"),
        .caption = QStringLiteral("GPS对时"),
        .prompt = {},
        .open =
            [&current] {
                current = std::make_unique<CGpsServer>();
                return current.get();
            },
        .closed = {},
        .persona = QStringLiteral("gps"),
    });
}

}  // namespace quarvel
