#pragma once

#include <QString>
#include <vector>

#include "common/platform/Bytes.h"
#include "common/screen/Screen.h"

namespace quarvel {

// The four administrative commands of the Anhui three-phase meters (write device
// address, broadcast clock, rate change, password change). It also holds the
// meter address and the two passwords that the other Anhui screens use.
class CAnHuiTeShuGongNeng : public screen::Screen {
public:
    CAnHuiTeShuGongNeng();

    QString title() const override;
    std::vector<screen::Control> controls() override;
    std::vector<screen::Button> buttons() override;
    void opening() override;
    QString escapeButton() const override;

    // Read by the main window after the screen closes.
    QString address() const { return m_address; }
    QString password1() const { return m_password1; }
    QString password2() const { return m_password2; }

    // Button handlers.
    void communicate();
    bool saveAndExit();

    // The screen's outcome of a reply frame the check accepted (from its first
    // 0x68): its status text, and the password a password-change reply carries.
    void applyReply(const platform::Bytes& frame);

private:
    void runCommand(const platform::Bytes& frame, const QString& statusText);
    void handleReply();
    bool rateCode(std::uint8_t& code) const;

    bool m_writeAddress = false;
    QString m_address;
    bool m_broadcastClock = false;
    bool m_changeRate = false;
    int m_rate = -1;  // 1200, 2400, 4800, 9600; -1 none chosen
    QString m_password1;
    QString m_password2;
    bool m_changePassword = false;
    int m_oldLevel = 0;  // 0 一级, 1 二级
    QString m_oldPassword;
    int m_newLevel = 0;
    QString m_newPassword;

    // Quotas of the running pass, read at the press of 通  信.
    int m_successCount = 1;
    int m_failureCount = 1;
    int m_mlys = 800;
};

}  // namespace quarvel
