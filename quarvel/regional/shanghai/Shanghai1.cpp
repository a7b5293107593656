/*
 * Runs the Shanghai meter screen. Each button's handler checks its fields, picks a target address
 * and sends at most one request frame through g_comm, then reads one reply. Writes go through send
 * with write set, which passes AllowWrite first and puts PasswordBytes of 密码 ahead of the data.
 * handleReply sorts the reply by CheckReply's verdict. For an accepted frame, applyReply decodes
 * it by the code at frame byte 8 into the bound fields before showFields redraws them. A password
 * change relies on m_requestedPassword, which is set only while changePassword's request is in
 * flight.
 */
#include "Shanghai1.h"

#include "ShanghaiCommon.h"
#include "common/platform/Clock.h"
#include "common/platform/UserHost.h"
#include "common/screen/Controls.h"
#include "quarvel/link/Communication.h"
#include "quarvel/link/MeterCodec.h"

namespace quarvel {

using platform::Bytes;
using screen::Button;
using screen::Control;
using screen::FieldClass;
using namespace shanghai;

namespace {

// Request control codes. Each reply is told apart in applyReply by its own code at frame byte 8.
constexpr std::uint8_t kReadAddress = 0x94;
constexpr std::uint8_t kWriteAddress = 0xD4;
constexpr std::uint8_t kReadEnergy = 0x99;
constexpr std::uint8_t kWriteEnergy = 0xD9;
constexpr std::uint8_t kReadClock = 0x93;
constexpr std::uint8_t kWriteClock = 0xD3;
constexpr std::uint8_t kReadConstants = 0xA4;
constexpr std::uint8_t kWriteConstants = 0xE4;
constexpr std::uint8_t kReadPeriods = 0x9B;
constexpr std::uint8_t kSetPeriods = 0xDB;
constexpr std::uint8_t kChangePassword = 0xD5;
constexpr std::uint8_t kRunBackwards = 0xD6;

// Field lengths in characters: the password must be exactly 6, energies 1 to 8, the clock exactly
// 6 (hhmmss), and constants are padded to 4 hex digits.
constexpr int kPasswordLength = 6;
constexpr int kEnergyLength = 8;
constexpr int kClockLength = 6;
constexpr int kConstantLength = 4;

// The message is dropped when there is no link.
void Message(const QString& text) {
    if (g_comm) g_comm->host().message(text);
}

void Append(Bytes& to, const Bytes& bytes) {
    to.insert(to.end(), bytes.begin(), bytes.end());
}

}  // namespace

CShanghai1::CShanghai1() = default;

QString CShanghai1::title() const {
    return QStringLiteral("上海通信协议");
}

void CShanghai1::opening() {
    // The built-in password fills both password fields once; later openings keep
    // what the user typed.
    if (m_passwordsSet) return;
    m_password = m_newPassword = DefaultPassword();
    m_passwordsSet = true;
}

// Each control binds a member by pointer; these are the same members the request methods read and
// applyReply fills. Controls are grouped by the group caption and placed by row and column.
std::vector<Control> CShanghai1::controls() {
    std::vector<Control> c;
    const QString address = QStringLiteral("地址选择");
    Control mode = screen::radio(address, {QStringLiteral("广播地址"), QStringLiteral("指定地址")},
                                 &m_addressMode, address, 0, 0);
    mode.captionShown = false;
    c.push_back(mode);
    Control meter =
        screen::text(QStringLiteral("表地址"), &m_address, kAddressLength, address, 1, 0);
    meter.fieldClass = FieldClass::Upper;
    c.push_back(meter);

    const QString passwords = QStringLiteral("密码");
    for (auto [caption, value, row] : {std::tuple{QStringLiteral("密码"), &m_password, 0},
                                       std::tuple{QStringLiteral("新密码"), &m_newPassword, 1}}) {
        Control pw = screen::secret(caption, value, kPasswordLength, passwords, row, 0);
        pw.fieldClass = FieldClass::Digits;
        pw.exactLength = kPasswordLength;
        c.push_back(pw);
    }

    const QString energy = QStringLiteral("电量");
    for (auto [caption, value, row] : {std::tuple{QStringLiteral("平时段电量"), &m_flat, 0},
                                       std::tuple{QStringLiteral("谷时段电量"), &m_valley, 1}}) {
        Control e = screen::text(caption, value, kEnergyLength, energy, row, 0);
        e.fieldClass = FieldClass::Digits;
        c.push_back(e);
    }

    const QString clock = QStringLiteral("时钟");
    Control meterClock =
        screen::text(QStringLiteral("电表时钟"), &m_clock, kClockLength, clock, 0, 0);
    meterClock.fieldClass = FieldClass::Digits;
    c.push_back(meterClock);

    const QString constants = QStringLiteral("常数");
    for (auto [caption, value, decimal, row] :
         {std::tuple{QStringLiteral("电表常数"), &m_meterConstant, &m_meterConstantDecimal, 0},
          std::tuple{QStringLiteral("电机常数"), &m_motorConstant, &m_motorConstantDecimal, 1}}) {
        // The hex field is the one edited. Its decimal twin beside it is read-only, and only
        // applyReply fills it from a 0x24 reply.
        Control hex = screen::text(caption, value, kConstantLength, constants, row, 0);
        hex.fieldClass = FieldClass::HexDigits;
        c.push_back(hex);
        Control dec =
            screen::text(caption + QStringLiteral("（十进制）"), decimal, 6, constants, row, 1);
        dec.readOnly = true;
        dec.captionShown = false;
        c.push_back(dec);
    }

    const QString periods = QStringLiteral("时段表");
    // One row per period: a tick box in column 0 and its value in column 1, row k for period k+1.
    for (int k = 0; k < kPeriods; ++k) {
        const auto at = static_cast<std::size_t>(k);
        const QString caption = QStringLiteral("时段%1").arg(k + 1);
        c.push_back(screen::check(caption, &m_periodTicked[at], periods, k, 0));
        Control text =
            screen::text(caption + QStringLiteral("值"), &m_periods[at], 6, periods, k, 1);
        text.captionShown = false;
        text.fieldClass = FieldClass::Digits;
        c.push_back(text);
    }
    return c;
}

std::vector<Button> CShanghai1::buttons() {
    auto button = [](const char* caption, std::function<void()> handler) {
        Button b;
        b.caption = QString::fromUtf8(caption);
        b.handler = std::move(handler);
        return b;
    };
    return {button("读表址", [this] { readAddress(); }),
            button("写表址", [this] { writeAddress(); }),
            button("读电量", [this] { readEnergy(); }),
            button("写电量", [this] { writeEnergy(); }),
            button("读时钟", [this] { readClock(); }),
            button("写时钟", [this] { writeClock(); }),
            button("校时钟", [this] { setClockFromPc(); }),
            button("比较时钟", [this] { compareClock(); }),
            button("读常数", [this] { readConstants(); }),
            button("写常数", [this] { writeConstants(); }),
            button("抄读", [this] { readPeriods(); }),
            button("设置", [this] { setPeriods(); }),
            button("修改密码", [this] { changePassword(); }),
            button("倒　走", [this] { runBackwards(); })};
}

// Any mode other than 1 goes to the broadcast address; only mode 1 parses m_address.
std::optional<Bytes> CShanghai1::chosenAddress() {
    if (m_addressMode != 1) return BroadcastAddress();
    std::optional<Bytes> address = MeterAddress(m_address);
    // A text that names no meter is refused: it must not fall back to every meter.
    if (!address) Message(QStringLiteral("表地址不正确"));
    return address;
}

// Checks only the length of 密码: exactly 6 characters passes, and any other length shows the
// message and fails.
bool CShanghai1::checkPassword() {
    if (m_password.size() == kPasswordLength) return true;
    Message(QStringLiteral("密码必须为6位数字！"));
    return false;
}

// A write's body is password then data, while a read carries data alone. Returns true once the
// frame went out and the reply step ran, whatever its verdict. Returns false when there is no
// link, the write guard refuses, or sending fails.
bool CShanghai1::send(const Bytes& address, std::uint8_t control, const Bytes& data, bool write) {
    if (!g_comm) return false;
    Bytes body;
    if (write) {
        if (!AllowWrite(address)) return false;
        // The password as the field shows it at this press.
        body = PasswordBytes(m_password);
    }
    Append(body, data);
    if (!g_comm->SendFrame(Frame(address, control, body))) return false;
    handleReply();
    return true;
}

// Time-outs and missing frames stay silent and a short frame gets a message. Only an accepted
// frame changes fields, and it is decoded before the redraw.
void CShanghai1::handleReply() {
    const Reply reply = CheckReply(g_comm->ReceiveFrame());
    switch (reply.verdict) {
        case Verdict::Empty:  // the link has shown the time-out
        case Verdict::NoFrame:
            return;
        case Verdict::Short:
            Message(QStringLiteral("接收不正确！"));
            return;
        case Verdict::BadChecksum:
            // Bytes that fail their checksum are not taken as a reply.
            ShowStatusText(kBadChecksumText);
            if (g_alarmBeep) AlarmBeep(2);
            return;
        case Verdict::Accepted:
            applyReply(reply.frame);
            showFields();
            return;
    }
}

// Frames shorter than 10 bytes are ignored. Read replies fill fields only when all the parts they
// need decode; write replies only show their success text.
void CShanghai1::applyReply(const Bytes& frame) {
    if (frame.size() < 10) return;
    switch (frame[8]) {
        case 0x14:
            if (frame.size() >= 7) m_address = shanghai::AddressText(frame);
            break;
        // An energy reply fills both fields or neither. If either 4-byte value fails ReplyHex, the
        // old texts stay.
        case 0x19: {
            const auto flat = ReplyHex(frame, 10, 4);
            const auto valley = ReplyHex(frame, 14, 4);
            if (flat && valley) {
                m_flat = *flat;
                m_valley = *valley;
            }
            break;
        }
        case 0x13:
            if (const auto clock = ReplyHex(frame, 10, 3)) m_clock = *clock;
            break;
        // Both constants must decode. The decimal twins come from the same offsets 10 and 12 and
        // become empty when ReplyWordDecimal has no value.
        case 0x24: {
            const auto meter = ReplyHex(frame, 10, 2);
            const auto motor = ReplyHex(frame, 12, 2);
            if (meter && motor) {
                m_meterConstant = *meter;
                m_meterConstantDecimal = ReplyWordDecimal(frame, 10).value_or(QString());
                m_motorConstant = *motor;
                m_motorConstantDecimal = ReplyWordDecimal(frame, 12).value_or(QString());
            }
            break;
        }
        // Byte 9 halved gives the number of two-byte periods, capped at kPeriods, and the pairs
        // fill periods in frame order from byte 10. For example, byte 9 = 6 gives 3 periods from
        // bytes 10–11, 12–13 and 14–15. A frame that ends early stops the loop.
        case 0x1B: {
            if (frame.size() < 11) break;
            const int n = std::min(frame[9] / 2, kPeriods);
            for (int k = 0; k < n; ++k) {
                const auto at = static_cast<std::size_t>(10 + 2 * k);
                if (at + 1 >= frame.size()) break;
                m_periods[static_cast<std::size_t>(k)] =
                    DecodePeriod(static_cast<std::uint8_t>(frame[at] - 0x33),
                                 static_cast<std::uint8_t>(frame[at + 1] - 0x33));
            }
            break;
        }
        case 0x53:
            Message(QStringLiteral("写时钟成功！"));
            break;
        case 0x54:
            Message(QStringLiteral("写地址成功！"));
            break;
        case 0x55:
            // Only a meter that took the new password makes it the one in use.
            if (!m_requestedPassword.isEmpty()) m_password = m_requestedPassword;
            Message(QStringLiteral("修改密码成功！"));
            break;
        case 0x56:
            Message(QStringLiteral("设置计度器倒走成功！"));
            break;
        case 0x59:
            Message(QStringLiteral("写电量成功！"));
            break;
        case 0x5B:
            Message(QStringLiteral("设置时段成功!"));
            break;
        case 0x64:
            Message(QStringLiteral("写常数成功！"));
            break;
        default:
            break;
    }
}

// The address is always asked at the broadcast address, whatever the address mode.
void CShanghai1::readAddress() {
    send(BroadcastAddress(), kReadAddress, {}, false);
}

// Checks run in the order length, password, target, so only the first problem is reported. The
// data is NineCharacterAddress of the field.
void CShanghai1::writeAddress() {
    if (m_address.size() != kAddressLength) {
        Message(QStringLiteral("地址长度必须为9！"));
        return;
    }
    if (!checkPassword()) return;
    const auto address = chosenAddress();
    if (!address) return;
    send(*address, kWriteAddress, NineCharacterAddress(m_address, true), true);
}

void CShanghai1::readEnergy() {
    if (const auto address = chosenAddress()) send(*address, kReadEnergy, {}, false);
}

// Each energy must have 1 to 8 characters. It is padded on the left to 8 and sent with pair
// offsets 6, 4, 2, 0, flat first, then valley.
void CShanghai1::writeEnergy() {
    const auto bad = [](const QString& e) { return e.isEmpty() || e.size() > kEnergyLength; };
    if (bad(m_flat) || bad(m_valley)) {
        Message(QStringLiteral("电量长度不正确！"));
        return;
    }
    if (!checkPassword()) return;
    const auto address = chosenAddress();
    if (!address) return;
    Bytes data = PairBytes(PadLeft(m_flat, kEnergyLength), {6, 4, 2, 0});
    Append(data, PairBytes(PadLeft(m_valley, kEnergyLength), {6, 4, 2, 0}));
    send(*address, kWriteEnergy, data, true);
}

void CShanghai1::readClock() {
    if (const auto address = chosenAddress()) send(*address, kReadClock, {}, false);
}

// The clock must be hhmmss, as in 010603 for 1:06:03. Pair offsets 4, 2, 0 take seconds, minutes,
// hours in that order, the same order setClockFromPc sends.
void CShanghai1::writeClock() {
    if (m_clock.size() != kClockLength) {
        Message(QStringLiteral("请正确设置时间，如010603表示1时6分3秒"));
        return;
    }
    if (!checkPassword()) return;
    if (const auto address = chosenAddress())
        send(*address, kWriteClock, PairBytes(m_clock, {4, 2, 0}), true);
}

// Sends the PC's Beijing time as BCD seconds, minutes and hours; no date is sent. The 电表时钟 field
// is not read.
void CShanghai1::setClockFromPc() {
    if (!g_comm || !checkPassword()) return;
    const auto address = chosenAddress();
    if (!address) return;
    const BeijingTime now = ToBeijingTime(g_comm->clock().nowUtc());
    send(*address, kWriteClock,
         {NumberToBcd(now.second), NumberToBcd(now.minute), NumberToBcd(now.hour)}, true);
}

// The PC time is taken before the request, and the message follows the reply handling. The meter's
// clock and the moment of asking can then be compared. Numbers are not zero-padded, e.g. 9:5:3.
void CShanghai1::compareClock() {
    if (!g_comm) return;
    const auto address = chosenAddress();
    if (!address) return;
    const BeijingTime pc = ToBeijingTime(g_comm->clock().nowUtc());
    send(*address, kReadClock, {}, false);
    Message(QStringLiteral("计算机时间是%1:%2:%3").arg(pc.hour).arg(pc.minute).arg(pc.second));
}

void CShanghai1::readConstants() {
    if (const auto address = chosenAddress()) send(*address, kReadConstants, {}, false);
}

// Both constants are padded to 4 hex digits and sent with pair offsets 2, 0, meter constant first.
void CShanghai1::writeConstants() {
    if (!checkPassword()) return;
    const auto address = chosenAddress();
    if (!address) return;
    Bytes data = PairBytes(PadLeft(m_meterConstant, kConstantLength), {2, 0});
    Append(data, PairBytes(PadLeft(m_motorConstant, kConstantLength), {2, 0}));
    send(*address, kWriteConstants, data, true);
}

void CShanghai1::readPeriods() {
    if (const auto address = chosenAddress()) send(*address, kReadPeriods, {}, false);
}

// PeriodTable builds the data from the ticked periods. When it yields nothing, nothing is sent and
// this method shows no message of its own.
void CShanghai1::setPeriods() {
    const std::optional<Bytes> table = PeriodTable(m_periods, m_periodTicked);
    if (!table || !checkPassword()) return;
    if (const auto address = chosenAddress()) send(*address, kSetPeriods, *table, true);
}

// The requested password is kept only while the request is sent, so applyReply can adopt it on a
// 0x55 reply. Clearing it afterwards means a later 0x55 leaves 密码 alone. The new password travels
// after the current one in the body.
void CShanghai1::changePassword() {
    if (!checkPassword()) return;
    if (m_newPassword.size() != kPasswordLength) {
        Message(QStringLiteral("新密码必须为6位数字！"));
        return;
    }
    const auto address = chosenAddress();
    if (!address) return;
    m_requestedPassword = m_newPassword;
    send(*address, kChangePassword, PasswordBytes(m_newPassword), true);
    m_requestedPassword.clear();
}

// The 倒走 command carries the password and no data.
void CShanghai1::runBackwards() {
    if (!checkPassword()) return;
    if (const auto address = chosenAddress()) send(*address, kRunBackwards, {}, true);
}

}  // namespace quarvel
