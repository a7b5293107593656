// The single-phase meter screen of the menu 特殊命令 and the free command of the
// menu 通讯功能.
#include "FreeCommand.h"
#include "ProllenSuites.h"
#include "SinglePhase.h"

namespace prollen {

void registerSuite_special(ProllenRegistry& registry) {
    CProllenComm& comm = registry.comm();
    registry.screen(
        QStringLiteral("单相表"), [&comm] { return std::make_unique<CSinglePhase>(comm); },
        kSinglePhasePersona);
    registry.screen(QStringLiteral("任意命令"),
                    [&comm] { return std::make_unique<CFreeCommand>(comm); });
}

}  // namespace prollen
