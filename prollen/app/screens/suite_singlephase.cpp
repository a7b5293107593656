// The single-phase meter screen of the menu 特殊命令, with its own demo meter.
#include "ProllenSuites.h"
#include "SinglePhase.h"

namespace prollen {

void registerSuite_singlephase(ProllenRegistry& registry) {
    CProllenComm& comm = registry.comm();
    registry.screen(
        QStringLiteral("单相表"), [&comm] { return std::make_unique<CSinglePhase>(comm); },
        kSinglePhasePersona);
}

}  // namespace prollen
