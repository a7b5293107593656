// The six basic meter commands: broadcast clock, write address, change rate,
// change password, demand reset and meter clear.
#include <QDateTime>

#include "ProllenComm.h"
#include "common/platform/Clock.h"
#include "common/platform/SettingsStore.h"
#include "common/platform/UserHost.h"

namespace prollen {

namespace {

// Meter clocks run on Beijing time; every clock command adds eight hours to UTC.
constexpr int kMeterZoneSeconds = 8 * 3600;
constexpr int kWriteAddressPauseMs = 100;

// Four bytes: the class byte, then the first three BCD bytes of the password.
Bytes withPassword(std::uint8_t passwordClass, const QString& password) {
    const auto bcd = PasswordBcd(password);
    return {passwordClass, bcd[0], bcd[1], bcd[2]};
}

}  // namespace

void CProllenComm::BroadcastTime() {
    ShowStatus(QStringLiteral("正在广播校时"));
    // The date is read after the eight-hour shift, so 20:00 UTC goes out as 04:00 of the next day;
    // only the last two digits of the year are sent, seconds first.
    const QDateTime now = m_clock.nowUtc().addSecs(kMeterZoneSeconds);
    const QDate date = now.date();
    const QTime time = now.time();
    const Bytes data{ToBcd(time.second()), ToBcd(time.minute()), ToBcd(time.hour()),
                     ToBcd(date.day()),    ToBcd(date.month()),  ToBcd(date.year() % 100)};
    BuildFrame(6, 0x08, 6, data);
    // No reply is read; the result of sending is not used.
    sendBuilt(22);
}

bool CProllenComm::WriteAddress() {
    ShowStatus(QStringLiteral("正在写设备地址"));
    // Uses the DEVICE setting, or the broadcast address when it is missing.
    const auto address = AddressFrameBytes(readText(QStringLiteral("DEVICE"), kBroadcastAddress));
    BuildFrame(6, 0x0A, 6, Bytes(address.begin(), address.end()));
    // A send that returns 0 ends the command as failed.
    if (sendBuilt(22) == 0) return false;
    DelayMs(kWriteAddressPauseMs);
    Bytes reply;
    if (!receiveExpected(reply, 12, false)) return false;
    // An empty text means the reply was accepted; otherwise the text is shown and false returned.
    const QString failure = DecodeWriteAddressReply(reply);
    if (!failure.isEmpty()) ShowStatus(failure);
    return failure.isEmpty();
}

// NEWBAUD defaults to 1200.
bool CProllenComm::ChangeBaud() {
    const int newBaud = readInt(QStringLiteral("NEWBAUD"), 1200);
    const std::uint8_t feature = RateFeatureWord(newBaud);
    ShowStatus(QStringLiteral("更改通信速率"));
    BuildFrame(7, 0x0C, 1, Bytes{feature});
    if (sendBuilt(17) == 0) return false;
    Bytes reply;
    if (!receiveExpected(reply, 13, false)) return false;
    const QString failure = DecodeChangeBaudReply(reply, feature);
    if (!failure.isEmpty()) {
        ShowStatus(failure);
        return false;
    }
    ShowStatus(QStringLiteral("通信速率更改成功，正在更改主站速率"));
    // BAUD is written only after the meter confirms; if saving fails the user is told, yet the
    // port is still reopened and true returned.
    platform::SettingsWrites writes(m_settings, kSection);
    if (!writes.integer(QStringLiteral("BAUD"), newBaud).ok())
        m_host.message(writes.message(), QStringLiteral("系统提示"), platform::MessageIcon::Stop);
    // Reopening makes the master side take the new rate.
    ClosePort();
    OpenPort();
    return true;
}

bool CProllenComm::ChangePassword() {
    const int passClass = readInt(QStringLiteral("PASSCLASS"), 0);
    const QString superior = readText(QStringLiteral("SURPERPASS"), QStringLiteral("836147"));
    const QString newPassword = readText(QStringLiteral("NEWPASS"), QStringLiteral("507319"));
    // The authorising password is one class above the new one, class 0 using itself: for class 2
    // the frame carries class 1 with SURPERPASS, then class 2 with the new password, eight bytes
    // in all.
    const int superiorClass = passClass > 0 ? passClass - 1 : 0;
    Bytes data = withPassword(static_cast<std::uint8_t>(superiorClass), superior);
    const Bytes echo = withPassword(static_cast<std::uint8_t>(passClass), newPassword);
    data.insert(data.end(), echo.begin(), echo.end());
    ShowStatus(QStringLiteral("更改密码"));
    BuildFrame(8, 0x0F, 8, data);
    if (sendBuilt(24) == 0) return false;
    Bytes reply;
    if (!receiveExpected(reply, 16, false)) return false;
    // The new-password bytes are what the reply is checked against.
    const QString failure = DecodeChangePasswordReply(reply, echo);
    if (!failure.isEmpty()) {
        ShowStatus(failure);
        return false;
    }
    // Classes 0 to 2 are saved as PASSWORD1 to PASSWORD3; other classes are not remembered.
    if (passClass >= 0 && passClass <= 2) {
        // The meter has the new password; the user must know when it is not remembered.
        platform::SettingsWrites writes(m_settings, kSection);
        if (!writes.text(QStringLiteral("PASSWORD%1").arg(passClass + 1), newPassword).ok())
            m_host.message(writes.message(), QStringLiteral("系统提示"),
                           platform::MessageIcon::Stop);
    }
    return true;
}

bool CProllenComm::ResetDemand() {
    ShowStatus(QStringLiteral("正在清需量"));
    // Class 2 with PASSWORD3, the same mapping as ChangePassword's stored passwords.
    const QString password = readText(QStringLiteral("PASSWORD3"), QStringLiteral("507319"));
    ShowStatus(QStringLiteral("最大需量清零"));
    BuildFrame(8, 0x10, 4, withPassword(0x02, password));
    if (sendBuilt(20) == 0) return false;
    return receiveClearReply(0x90, QStringLiteral("最大需量清零"));
}

bool CProllenComm::ClearMeter() {
    ShowStatus(QStringLiteral("电表正在清0"));
    const QString password = readText(QStringLiteral("PASSWORD1"), QStringLiteral("507319"));
    // Class 0 with PASSWORD1.
    BuildFrame(9, 0x09, 4, withPassword(0x00, password));
    if (sendBuilt(20) == 0) return false;
    return receiveClearReply(0x89, QStringLiteral("电表清0"));
}

}  // namespace prollen
