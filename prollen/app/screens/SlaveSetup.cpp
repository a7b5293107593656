/*
 * Edits the meter's device address and its three passwords. opening loads each one from the stored
 * settings, falling back to a default when it is absent, and puts it into the field members. The
 * 确定 button runs confirm, which writes all of them back in one settings batch: the address under
 * both DEVICE and DZY, and the passwords as typed. When the write fails, the user gets a message
 * with a stop icon and confirm returns false.
 */
#include "SlaveSetup.h"

#include "common/platform/SettingsStore.h"
#include "common/platform/UserHost.h"
#include "common/screen/Controls.h"
#include "prollen/link/ProllenComm.h"

namespace prollen {

namespace {

// These are the field widths of the address and of each password, and opening cuts stored texts
// down to them.
constexpr int kAddressLength = 12;
constexpr int kPasswordLength = 6;

}  // namespace

CSlaveSetup::CSlaveSetup(CProllenComm& comm) : m_comm(comm) {}

QString CSlaveSetup::title() const {
    return QStringLiteral("从站设置");
}

std::vector<screen::Control> CSlaveSetup::controls() {
    return {
        screen::text(QStringLiteral("设备地址"), &m_address, kAddressLength),
        screen::secret(QStringLiteral("最高权限密码"), &m_password1, kPasswordLength),
        screen::secret(QStringLiteral("编程密码"), &m_password2, kPasswordLength),
        screen::secret(QStringLiteral("清需量密码"), &m_password3, kPasswordLength),
    };
}

std::vector<screen::Button> CSlaveSetup::buttons() {
    return {screen::saveButton(
                *this, QStringLiteral("确定"), [this] { return confirm(); }, true),
            screen::closeButton(QStringLiteral("取消"))};
}

void CSlaveSetup::opening() {
    // Stored texts may be longer than the fields take; show what the fields hold.
    m_address = m_comm.readText(QStringLiteral("DEVICE"), kBroadcastAddress).left(kAddressLength);
    m_password1 = m_comm.readText(QStringLiteral("PASSWORD1"), QStringLiteral("507319"))
                      .left(kPasswordLength);
    m_password2 = m_comm.readText(QStringLiteral("PASSWORD2"), QStringLiteral("640285"))
                      .left(kPasswordLength);
    m_password3 = m_comm.readText(QStringLiteral("PASSWORD3"), QStringLiteral("718264"))
                      .left(kPasswordLength);
    showFields();
}

bool CSlaveSetup::confirm() {
    // The address is padded on the left with zeros to full width, so "1234" is stored as
    // "000000001234". A longer text is kept as it is, because rightJustified does not truncate
    // unless asked to.
    const QString address = m_address.rightJustified(kAddressLength, QLatin1Char('0'));
    platform::SettingsWrites writes(m_comm.settings(), kSection);
    writes.text(QStringLiteral("DEVICE"), address)
        .text(QStringLiteral("DZY"), address)
        .text(QStringLiteral("PASSWORD1"), m_password1)
        .text(QStringLiteral("PASSWORD2"), m_password2)
        .text(QStringLiteral("PASSWORD3"), m_password3);
    // The save button gets confirm's result, so false follows a failed write, after the message
    // has been shown.
    if (writes.ok()) return true;
    m_comm.host().message(writes.message(), {}, platform::MessageIcon::Stop);
    return false;
}

}  // namespace prollen
