// The basic meter commands: broadcast clock, address write, rate and password
// changes, demand reset and meter clear.
#include "MenuCommands.h"
#include "PasswordChange.h"
#include "ProllenSuites.h"
#include "RateChange.h"

namespace prollen {

void registerSuite_basic(ProllenRegistry& registry) {
    CProllenComm& comm = registry.comm();
    registry.command(QStringLiteral("广播较时"), [&comm] { RunBroadcastTime(comm); });
    registry.command(QStringLiteral("写设备地址"), [&comm] { RunWriteAddress(comm); });
    registry.screen(QStringLiteral("更改通讯速率"),
                    [&comm] { return std::make_unique<CRateChange>(comm); });
    registry.screen(QStringLiteral("修改密码"),
                    [&comm] { return std::make_unique<CPasswordChange>(comm); });
    registry.command(QStringLiteral("最大需量清零"), [&comm] { RunResetDemand(comm); });
    registry.command(QStringLiteral("电表清0"), [&comm] { RunClearMeter(comm); });
}

}  // namespace prollen
