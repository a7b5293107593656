// The settings screens of Prollen's communication menu and the port initialisation.
#include "MenuCommands.h"
#include "OptionsSetup.h"
#include "PortSettings.h"
#include "ProllenSuites.h"
#include "SlaveSetup.h"

namespace prollen {

// 端口初始化 is registered as a command that runs RunPortInitialisation. The other three are screens
// whose factories build a new object on each call.
void registerSuite_settings(ProllenRegistry& registry) {
    CProllenComm& comm = registry.comm();
    registry.command(QStringLiteral("端口初始化"), [&comm] { RunPortInitialisation(comm); });
    registry.screen(QStringLiteral("从站设置"),
                    [&comm] { return std::make_unique<CSlaveSetup>(comm); });
    registry.screen(QStringLiteral("端口设置"),
                    [&comm] { return std::make_unique<CPortSettings>(comm); });
    registry.screen(QStringLiteral("选项设置"),
                    [&comm] { return std::make_unique<COptionsSetup>(comm); });
}

}  // namespace prollen
