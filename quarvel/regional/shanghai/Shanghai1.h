#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/platform/Bytes.h"
#include "common/screen/Screen.h"
#include "quarvel/link/Shanghai.h"

namespace quarvel {

// The Shanghai protocol screen: every button sends one request in the Shanghai
// framing and handles its one reply (address, energies, clock, constants, day
// periods, password, running backwards).
class CShanghai1 : public screen::Screen {
public:
    static constexpr int kPeriods = shanghai::kPeriods;

    CShanghai1();

    QString title() const override;
    std::vector<screen::Control> controls() override;
    std::vector<screen::Button> buttons() override;
    void opening() override;

    // Button handlers.
    void readAddress();
    void writeAddress();
    void readEnergy();
    void writeEnergy();
    void readClock();
    void writeClock();
    void setClockFromPc();
    void compareClock();
    void readConstants();
    void writeConstants();
    void readPeriods();
    void setPeriods();
    void changePassword();
    void runBackwards();

    // Decodes one accepted reply frame (from its first 0x68, up to its checksum).
    void applyReply(const platform::Bytes& frame);

private:
    // The address the requests go to by the address mode; empty (after telling the
    // user) when the meter address names no meter.
    std::optional<platform::Bytes> chosenAddress();
    // Sends one request; a write first passes the write guard and carries the
    // password the 密码 field shows. True when the reply was handled.
    bool send(const platform::Bytes& address, std::uint8_t control, const platform::Bytes& data,
              bool write);
    bool checkPassword();
    void handleReply();

    // Values.
    int m_addressMode = 0;  // 0 广播地址, 1 指定地址
    QString m_password;
    QString m_newPassword;
    QString m_address = QStringLiteral("1111");
    QString m_flat;
    QString m_valley;
    QString m_clock;
    QString m_meterConstant;
    QString m_meterConstantDecimal;
    QString m_motorConstant;
    QString m_motorConstantDecimal;
    std::array<QString, kPeriods> m_periods;
    std::array<bool, kPeriods> m_periodTicked{};
    bool m_passwordsSet = false;
    // The 修改密码 request in flight asked for this password.
    QString m_requestedPassword;
};

}  // namespace quarvel
