/*
 * Collects the superior password, a new password and a password class, then stores all three under
 * the settings section. Only when they were stored does it ask the link to change the password,
 * report success or failure, and close the window.
 */
#include "PasswordChange.h"

#include "common/platform/SettingsStore.h"
#include "common/platform/UserHost.h"
#include "common/screen/Controls.h"
#include "prollen/link/ProllenComm.h"

namespace prollen {

namespace {

// Caps the length of both password fields.
constexpr int kPasswordLength = 6;

}  // namespace

CPasswordChange::CPasswordChange(CProllenComm& comm) : m_comm(comm) {}

QString CPasswordChange::title() const {
    return QStringLiteral("更改密码");
}

std::vector<screen::Control> CPasswordChange::controls() {
    return {
        screen::secret(QStringLiteral("上级密码"), &m_superior, kPasswordLength),
        screen::secret(QStringLiteral("新密码"), &m_newPassword, kPasswordLength),
        screen::radio(QStringLiteral("密码权限"),
                      {QStringLiteral("最高"), QStringLiteral("编程"), QStringLiteral("清需量")},
                      &m_class),
    };
}

std::vector<screen::Button> CPasswordChange::buttons() {
    return {screen::meterButton(
                QStringLiteral("OK"), [this] { confirm(); }, true),
            screen::closeButton(QStringLiteral("Cancel"))};
}

// Cleared on every open, so earlier passwords never show again.
void CPasswordChange::opening() {
    m_superior.clear();
    m_newPassword.clear();
    m_class = 0;
    showFields();
}

void CPasswordChange::confirm() {
    // The change is sent from the stored values: when they cannot be stored,
    // nothing is sent (the meter would get the old ones) and the window stays.
    platform::SettingsWrites writes(m_comm.settings(), kSection);
    // A negative class, meaning no radio chosen, is stored as 0.
    writes.text(QStringLiteral("SURPERPASS"), m_superior)
        .text(QStringLiteral("NEWPASS"), m_newPassword)
        .integer(QStringLiteral("PASSCLASS"), m_class < 0 ? 0 : m_class);
    if (!writes.ok()) {
        m_comm.host().message(writes.message(), QStringLiteral("系统提示"),
                              platform::MessageIcon::Stop);
        return;
    }
    const bool changed = m_comm.ChangePassword();
    m_comm.host().message(changed ? QStringLiteral("密码更改成功") : QStringLiteral("密码更改失败"),
                          QStringLiteral("系统提示"), platform::MessageIcon::Stop);
    // Reached after either outcome; only a failed store keeps the window open.
    closeScreen();
}

}  // namespace prollen
