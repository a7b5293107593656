// The free command of the menu 通讯功能: any frame typed as hexadecimal text.
#include "FreeCommand.h"
#include "ProllenSuites.h"

namespace prollen {

void registerSuite_freecommand(ProllenRegistry& registry) {
    CProllenComm& comm = registry.comm();
    registry.screen(QStringLiteral("任意命令"),
                    [&comm] { return std::make_unique<CFreeCommand>(comm); });
}

}  // namespace prollen
