/*
 * Runs the special-function window, which can write a meter address, broadcast the clock, change
 * the baud rate and change a password, each as one command cycle chosen by its check box. opening
 * loads the stored address and resets all four password fields to the default; saveAndExit stores
 * the address and the level-one and level-two passwords. communicate sends the ticked requests in
 * a fixed order and asks once for write consent when a rate or password change goes to the typed
 * address. applyReply turns each reply's control code into a status line and, for a password
 * change, takes the returned password back into the fields.
 */
#include "AnHuiTeShuGongNeng.h"

#include "AnHuiCommon.h"
#include "common/platform/Clock.h"
#include "common/platform/SettingsStore.h"
#include "common/platform/UserHost.h"
#include "common/screen/Controls.h"
#include "quarvel/link/CommandCycle.h"
#include "quarvel/link/Communication.h"
#include "quarvel/link/MeterCodec.h"
#include "quarvel/link/WriteGuard.h"

namespace quarvel {

using platform::Bytes;
using screen::Button;
using screen::ButtonRole;
using screen::Control;

namespace {

const QString kAddressKey = QStringLiteral("AnHuiAddress");
const QString kPassword1Key = QStringLiteral("AnHui1password");
const QString kPassword2Key = QStringLiteral("AnHui2password");
const QString kBroadcastAddress = QStringLiteral("999999999999");
constexpr int kAddressLength = 12;
constexpr int kPasswordLength = 6;

// kRates and kRateCodes match by index: 1200 is 0x01, 2400 is 0x10, 4800 is 0x20 and 9600 is 0x40.
const QStringList kRates = {QStringLiteral("1200"), QStringLiteral("2400"), QStringLiteral("4800"),
                            QStringLiteral("9600")};
constexpr std::uint8_t kRateCodes[] = {0x01, 0x10, 0x20, 0x40};

const QStringList kLevels = {QStringLiteral("一级"), QStringLiteral("二级")};

}  // namespace

CAnHuiTeShuGongNeng::CAnHuiTeShuGongNeng() = default;

QString CAnHuiTeShuGongNeng::title() const {
    return QStringLiteral("特殊功能(此窗口快捷键为“ALT + A”)");
}

std::vector<Control> CAnHuiTeShuGongNeng::controls() {
    const QString passwords = QStringLiteral("电表密码");
    const QString change = QStringLiteral("修改密码");
    Control oldLevel =
        screen::radio(QStringLiteral("原密码级别"), kLevels, &m_oldLevel, change, 0, 1);
    oldLevel.visible = false;  // the old password is always the first level
    // The address field, the rates and the new level sit beside what they belong
    // to; their captions name them for the command line only.
    Control address =
        screen::text(QStringLiteral("设备地址"), &m_address, kAddressLength, {}, 0, 1);
    address.captionShown = false;
    Control rate = screen::radio(QStringLiteral("通信速率"), kRates, &m_rate, {}, 2, 1);
    rate.captionShown = false;
    Control newLevel =
        screen::radio(QStringLiteral("新密码级别"), kLevels, &m_newLevel, change, 1, 1);
    newLevel.captionShown = false;
    return {
        screen::check(QStringLiteral("写设备地址"), &m_writeAddress, {}, 0),
        address,
        screen::check(QStringLiteral("广播校时"), &m_broadcastClock, {}, 1),
        screen::check(QStringLiteral("更改通信速率为"), &m_changeRate, {}, 2),
        rate,
        screen::check(QStringLiteral("修改密码"), &m_changePassword, {}, 3),
        screen::secret(QStringLiteral("一级"), &m_password1, kPasswordLength, passwords, 0),
        screen::secret(QStringLiteral("二级"), &m_password2, kPasswordLength, passwords, 1),
        screen::secret(QStringLiteral("原密码"), &m_oldPassword, kPasswordLength, change, 0),
        oldLevel,
        screen::secret(QStringLiteral("新密码"), &m_newPassword, kPasswordLength, change, 1),
        newLevel,
    };
}

std::vector<Button> CAnHuiTeShuGongNeng::buttons() {
    Button communicate;
    communicate.caption = QStringLiteral("通  信");
    communicate.handler = [this] { this->communicate(); };

    Button cancel;
    cancel.caption = QStringLiteral("取　消");
    cancel.role = ButtonRole::Close;
    cancel.isDefault = true;
    cancel.talksToMeter = false;
    cancel.handler = [] {};  // the front end has taken the values in; nothing is stored

    // A save that fails keeps the window open with the values typed.
    Button save = screen::saveButton(*this, QStringLiteral("保存退出"), [this] { return saveAndExit(); });
    return {communicate, cancel, save};
}

QString CAnHuiTeShuGongNeng::escapeButton() const {
    return QStringLiteral("保存退出");
}

void CAnHuiTeShuGongNeng::opening() {
    // The stored passwords are never shown: every opening puts the default into
    // all four password fields, so only the stored address is read back.
    if (g_comm)
        m_address = g_comm->settings().readText(kSection, kAddressKey, {}).left(kAddressLength);
    // The default is cut to six characters so it fits the password fields.
    const QString password = anhui::DefaultMeterPassword().left(kPasswordLength);
    m_password1 = password;
    m_password2 = password;
    m_oldPassword = password;
    m_newPassword = password;
    m_oldLevel = 0;
    m_newLevel = 0;
    showFields();
}

bool CAnHuiTeShuGongNeng::saveAndExit() {
    // Without a communication object nothing is stored, yet the save counts as done and the window
    // closes.
    if (!g_comm) return true;
    platform::SettingsWrites writes(g_comm->settings(), kSection);
    // Only the address and the two level passwords are stored; the old and new fields of a
    // password change are not.
    writes.text(kAddressKey, m_address).text(kPassword1Key, m_password1).text(kPassword2Key, m_password2);
    if (writes.ok()) return true;
    g_comm->host().message(writes.message(), QString(), platform::MessageIcon::Stop);
    return false;
}

bool CAnHuiTeShuGongNeng::rateCode(std::uint8_t& code) const {
    // An index outside the table, such as -1 when no rate is chosen, gives false and leaves code
    // untouched; index 3 gives 0x40.
    if (m_rate < 0 || m_rate >= static_cast<int>(std::size(kRateCodes))) return false;
    code = kRateCodes[m_rate];
    return true;
}

void CAnHuiTeShuGongNeng::communicate() {
    if (!g_comm) return;
    const CycleSettings settings = CycleSettings::read();
    // Kept in members because runCommand gets only the frame and the text, so every command in one
    // pass uses the same counts.
    m_successCount = settings.successCount;
    m_failureCount = settings.failureCount;
    m_mlys = settings.mlys;

    const QString address = PadAddressLeft(m_address, QLatin1Char('0'));
    const Bytes header = BuildAddressHeader(address);
    // The address write and the clock setting go to this all-nines broadcast header, not to the
    // typed address.
    const Bytes broadcastHeader = BuildAddressHeader(kBroadcastAddress);
    // The change fields are padded to six characters before they go into the password blocks, and
    // the padded text stays in the fields.
    m_oldPassword = PadLeft(m_oldPassword, kPasswordLength);
    m_newPassword = PadLeft(m_newPassword, kPasswordLength);

    // The rate and password changes go to the typed address; when that reaches
    // every meter the user agrees once before anything of the pass is sent. The
    // address write and the clock setting are broadcast by their nature.
    std::uint8_t code = 0;
    const bool rateChosen = rateCode(code);
    // A rate change with no valid rate sends nothing to the meter, so it needs no consent.
    if ((m_changeRate && rateChosen) || m_changePassword) {
        WriteGuard guard;
        // A refusal ends the whole pass, so the address write and the clock setting are skipped as
        // well.
        if (!guard.allow(header)) {
            showFields();
            return;
        }
    }

    // StopRequested is checked before each step, so a stop skips every remaining step in the order
    // address, clock, rate, password.
    if (m_writeAddress && !StopRequested())
        runCommand(BuildRequest(broadcastHeader, 0x0A, AddressBytes(address), settings),
                   QStringLiteral("写设备地址"));
    if (m_broadcastClock && !StopRequested())
        runCommand(BroadcastClockFrame(g_comm->clock().nowUtc(), settings),
                   QStringLiteral("广播校时"));
    if (m_changeRate && !StopRequested()) {
        if (rateChosen)
            runCommand(BuildRequest(header, 0x0C, {code}, settings),
                       QStringLiteral("更改通信速率为"));
        else
            g_comm->host().message(QStringLiteral("请先选择通信速率"));
    }
    if (m_changePassword && !StopRequested()) {
        // The old block comes first, then the new one; any level other than 1 is sent as level 0.
        Bytes data = LevelPasswordBlock(m_oldLevel == 1 ? 1 : 0, m_oldPassword);
        const Bytes newBlock = LevelPasswordBlock(m_newLevel == 1 ? 1 : 0, m_newPassword);
        data.insert(data.end(), newBlock.begin(), newBlock.end());
        runCommand(BuildRequest(header, 0x0F, data, settings), QStringLiteral("修改密码"));
    }
    showFields();
}

void CAnHuiTeShuGongNeng::runCommand(const Bytes& frame, const QString& statusText) {
    RunCommandCycle(
        frame, statusText, [this] { handleReply(); }, m_successCount, m_failureCount, m_mlys);
}

void CAnHuiTeShuGongNeng::handleReply() {
    applyReply(g_comm->CheckReply());
    showFields();
}

void CAnHuiTeShuGongNeng::applyReply(const Bytes& frame) {
    // At least ten bytes are needed for the control byte at index 8 and the length at index 9;
    // shorter frames change nothing.
    if (frame.size() >= 10) {
        const std::uint8_t control = frame[8];
        const std::uint8_t length = frame[9];
        // Each case is a request code with the top bit set, for example 0x8F answers the 0x0F
        // password change and 0x8A the 0x0A address write.
        switch (control) {
            case 0x81:
            case 0x84:
                ShowStatusText(WriteConfirmationText());
                break;
            case 0x89:
                ShowStatusText(QStringLiteral("清零成功！"));
                break;
            case 0x8A:
                ShowStatusText(QStringLiteral("设置通信地址成功！"));
                break;
            case 0x8F:
                ShowStatusText(QStringLiteral("修改密码成功"));
                // Level and three password bytes; only taken when the length byte
                // says they are data, not the checksum and trailer of a short reply.
                if (frame.size() >= 15 && length >= 4) {
                    // The level byte carries the 0x33 offset; the password digits are the three
                    // bytes from index 11.
                    const int level = static_cast<std::uint8_t>(frame[10] - 0x33);
                    const QString text = ReplyDigits(frame, 11, 3).value_or(QString());
                    // A level-one reply also makes the new password the old one, so a following
                    // change starts from it; a level-two reply updates only the level-two field.
                    if (level == 0) {
                        m_password1 = text;
                        m_oldPassword = m_newPassword;
                    } else {
                        m_password2 = text;
                    }
                }
                break;
            default:
                ShowStandardOutcome(frame);  // error replies; other codes show nothing
                break;
        }
    }
}

}  // namespace quarvel
