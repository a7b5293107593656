#include "quarvel/link/CommandCycle.h"

#include <algorithm>

#include "common/platform/UserHost.h"
#include "quarvel/link/Communication.h"

namespace quarvel {

void RunCommandCycle(const Bytes& frame, const QString& statusText,
                     const std::function<void()>& replyHandler, int successCount, int failureCount,
                     int mlys, CCommunication::SendMode mode) {
    if (!g_comm) return;
    // A stored quota below 1 would never end its side of the cycle.
    int successesLeft = std::max(successCount, 1);
    int failuresLeft = std::max(failureCount, 1);

    for (;;) {
        g_replyOk = 0;
        if (!g_comm->SendFrame(frame, mode)) return;
        ShowStatusText(statusText);
        if (replyHandler) replyHandler();
        const bool done = g_replyOk == 1 ? --successesLeft == 0 : --failuresLeft == 0;
        if (done) break;
        if (StopRequested()) return;
    }
    // The pause after an item, in short steps: a Stop during a long MLYS ends the
    // pass at once instead of after the whole pause, since no request follows.
    g_comm->PauseUnlessStopped(mlys);
}

bool StopRequested() {
    return g_comm && g_comm->host().stopRequested();
}

namespace {

bool Confirm(const QString& prompt) {
    return g_comm && g_comm->host().confirm(prompt, QString());
}

}  // namespace

bool ConfirmWriteData() {
    return Confirm(QStringLiteral("现在准备写数据，确定吗？"));
}

bool ConfirmBroadcastClock() {
    return Confirm(QStringLiteral("现在准备广播校时，所有电表时钟均可能改变！！"));
}

bool ConfirmEnergyClear() {
    return Confirm(QStringLiteral("将要清除电量数据，确定吗？"));
}

void ToggleSelectAll(QString& caption, const std::vector<bool*>& boxes, bool twoSpaces) {
    const QString selectAll = twoSpaces ? QStringLiteral("全  选") : QStringLiteral("全选");
    const QString clearAll = twoSpaces ? QStringLiteral("全  清") : QStringLiteral("全清");
    const bool tick = caption == selectAll;
    for (bool* box : boxes)
        if (box) *box = tick;
    caption = tick ? clearAll : selectAll;
}

}  // namespace quarvel
