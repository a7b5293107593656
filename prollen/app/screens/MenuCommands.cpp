#include "MenuCommands.h"

#include "common/platform/UserHost.h"
#include "common/screen/Controls.h"
#include "prollen/link/ProllenComm.h"

namespace prollen {

namespace {

const QString kCaption = QStringLiteral("系统提示");

}  // namespace

void RunPortInitialisation(CProllenComm& comm) {
    comm.ClosePort();
    if (comm.OpenPort())
        comm.host().message(QStringLiteral("通讯端口初始化成功"), kCaption,
                            platform::MessageIcon::Information);
    else {
        // Which device, why (missing, no permission, in use) and where to choose another.
        const QString reason = comm.port().lastError();
        comm.host().message(QStringLiteral("通讯端口初始化失败") +
                                (reason.isEmpty() ? QString() : QLatin1Char('\n') + reason),
                            kCaption, platform::MessageIcon::Stop);
    }
}

void RunBroadcastTime(CProllenComm& comm) {
    comm.BroadcastTime();
}

void RunWriteAddress(CProllenComm& comm) {
    if (comm.WriteAddress())
        comm.host().message(QStringLiteral("写设备地址成功"), kCaption,
                            platform::MessageIcon::Information);
    else
        comm.host().message(QStringLiteral("写设备地址失败"), kCaption,
                            platform::MessageIcon::Stop);
}

void RunResetDemand(CProllenComm& comm) {
    comm.ResetDemand();
}

void RunClearMeter(CProllenComm& comm) {
    comm.ClearMeter();
}

CCommandScreen::CCommandScreen(QString caption, std::function<void()> command)
    : m_caption(std::move(caption)), m_command(std::move(command)) {}

std::vector<screen::Button> CCommandScreen::buttons() {
    return {screen::meterButton(m_caption, m_command, true)};
}

}  // namespace prollen
