/*
 * Shows six rates, starting on the stored BAUD. On OK it stores the chosen rate as NEWBAUD and, if
 * the user agrees, asks the comm to change the rate and reports the outcome. The screen then
 * closes.
 */
#include "RateChange.h"

#include "common/platform/SettingsStore.h"
#include "common/platform/UserHost.h"
#include "common/screen/Controls.h"
#include "prollen/link/ProllenComm.h"

namespace prollen {

namespace {

// Radio indices map into kRates; k1200Index is the fallback for an unknown stored rate or an
// out-of-range choice.
constexpr int kRates[] = {300, 600, 1200, 2400, 4800, 9600};
constexpr int k1200Index = 2;

}  // namespace

CRateChange::CRateChange(CProllenComm& comm) : m_comm(comm) {}

QString CRateChange::title() const {
    return QStringLiteral("更改通讯速率");
}

std::vector<screen::Control> CRateChange::controls() {
    QStringList rates;
    for (int rate : kRates) rates << QString::number(rate);
    screen::Control group = screen::radio(QStringLiteral(" 通讯速率"), rates, &m_rate);
    group.perRow = 3;
    return {group, screen::check(QStringLiteral("修改波特率后,自动更改通讯速率"), &m_autoFollow)};
}

std::vector<screen::Button> CRateChange::buttons() {
    return {screen::meterButton(
                QStringLiteral("OK"), [this] { confirm(); }, true),
            screen::closeButton(QStringLiteral("Cancel"))};
}

void CRateChange::opening() {
    // A stored BAUD of 4800 selects index 4; one not in the list, such as 19200, leaves the choice
    // at 1200.
    const int baud = m_comm.readInt(QStringLiteral("BAUD"), 1200);
    m_rate = k1200Index;
    for (int i = 0; i < static_cast<int>(std::size(kRates)); ++i)
        if (kRates[i] == baud) m_rate = i;
    m_autoFollow = false;
    showFields();
}

void CRateChange::confirm() {
    // An out-of-range index is reset to 1200 before kRates is read.
    if (m_rate < 0 || m_rate >= static_cast<int>(std::size(kRates))) m_rate = k1200Index;
    platform::UserHost& host = m_comm.host();
    const QString caption = QStringLiteral("系统提示");
    // The change is sent from the stored rate: when it cannot be stored, nothing
    // is sent (the meter would get the old one) and the window stays.
    platform::SettingsWrites writes(m_comm.settings(), kSection);
    if (!writes.integer(QStringLiteral("NEWBAUD"), kRates[m_rate]).ok()) {
        host.message(writes.message(), caption, platform::MessageIcon::Stop);
        return;
    }
    // Declining still closes the screen, with NEWBAUD stored but nothing sent.
    if (host.confirm(QStringLiteral("需要按当前波特率重新初始化通信端口吗？"), caption)) {
        const bool changed = m_comm.ChangeBaud();
        host.message(changed ? QStringLiteral("波特率更改成功") : QStringLiteral("波特率更改失败"),
                     caption, platform::MessageIcon::Stop);
    }
    closeScreen();
}

}  // namespace prollen
