/*
 * Runs ticked actions against a single-phase meter: reading the present reading and the status
 * word, writing a relay flag, writing a starting reading, and writing the address. confirm() first
 * validates the address and stores it as DZY and DEVICE. It then runs the ticked steps in fixed
 * order, checks for a stop request before each one, and advances a progress count for each step it
 * starts. dataItemUsable validates a field as hex by finding its control in a fresh controls()
 * list. Results land in the fields or in message boxes.
 */
#include "SinglePhase.h"

#include <array>
#include <utility>

#include "DataScreen.h"
#include "common/platform/SettingsStore.h"
#include "common/platform/UserHost.h"
#include "common/screen/Controls.h"
#include "common/screen/Fields.h"
#include "common/screen/PassProgress.h"
#include "prollen/link/ProllenComm.h"
#include "prollen/link/ProllenDecode.h"

namespace prollen {

namespace {

const QString kCaption = QStringLiteral("系统提示");
const QString kEmptyItem = QStringLiteral("数据项不能为空!");
const QString kWriteFailed = QStringLiteral("出错");
// The address field takes twelve hex digits and the flag field four.
constexpr int kAddressLength = 12;
constexpr int kFlagLength = 4;
// Four bytes of the register, two digits each.
constexpr int kStartLength = 8;

// The same item is read for the present reading and written by setStart as the starting reading.
constexpr std::uint16_t kReadingItem = 0x9010;
constexpr std::uint16_t kStatusItem = 0xC020;

struct RelayFlag {
    std::uint16_t di;
    const char16_t* done;
};
// Indexed by the relay choice: 0 for 合闸, 1 for 拉闸.
constexpr std::array<RelayFlag, 2> kRelayFlags{{
    {0xE111, u"写合闸标识项成功"},
    {0xE112, u"写拉闸标识项成功"},
}};

}  // namespace

CSinglePhase::CSinglePhase(CProllenComm& comm) : m_comm(comm) {}

QString CSinglePhase::title() const {
    return QStringLiteral("单相表");
}

std::vector<screen::Control> CSinglePhase::controls() {
    std::vector<screen::Control> c;
    screen::Control address =
        screen::text(QStringLiteral("地址域"), &m_address, kAddressLength, {}, 0, 0);
    address.fieldClass = screen::FieldClass::HexDigits;
    c.push_back(address);

    // A tick box, then its field beside it (named after the box).
    const auto item = [&c](const QString& caption, bool* tick, QString* field, int row,
                           bool shownOnly) {
        c.push_back(screen::check(caption, tick, {}, row, 0));
        screen::Control f = screen::text(caption, field, shownOnly ? 0 : kStartLength, {}, row, 1);
        f.readOnly = shownOnly;
        f.captionShown = false;
        if (!shownOnly) f.fieldClass = screen::FieldClass::Upper;
        c.push_back(std::move(f));
    };
    item(QStringLiteral("读当前止码"), &m_readReading, &m_reading, 1, true);
    item(QStringLiteral("读表计运行状态字"), &m_readStatus, &m_status, 2, true);

    c.push_back(screen::check(QStringLiteral("控制标识"), &m_writeFlag, {}, 3, 0));
    screen::Control relay =
        screen::radio(QStringLiteral("控制方式"), {QStringLiteral("合闸"), QStringLiteral("拉闸")},
                      &m_relay, {}, 3, 1);
    relay.captionShown = false;
    c.push_back(relay);
    screen::Control flag = screen::text(QStringLiteral("数据项"), &m_flag, kFlagLength, {}, 4, 1);
    flag.fieldClass = screen::FieldClass::Upper;
    c.push_back(flag);

    item(QStringLiteral("设电度起始码"), &m_setStart, &m_start, 5, false);
    c.push_back(screen::check(QStringLiteral("写设备地址"), &m_writeAddress, {}, 6, 0));
    return c;
}

std::vector<screen::Button> CSinglePhase::buttons() {
    screen::Button close = screen::closeButton(QStringLiteral("退出"));
    close.takesValues = false;
    return {screen::meterButton(
                QStringLiteral("确定"), [this] { confirm(); }, true),
            close};
}

void CSinglePhase::opening() {
    // DZY may hold anything; the field shows at most what it takes, in upper case.
    m_address = m_comm.readText(QStringLiteral("DZY"), {}).left(kAddressLength).toUpper();
    m_relay = kClose;
    showFields();
}

// Finds the Text control bound to field, checks its text as hex digits, and when evenLength is set
// also rejects an odd digit count. Any problem is shown as a warning and gives false. A field with
// no matching control gives false with no message.
bool CSinglePhase::dataItemUsable(const QString* field, bool evenLength) {
    for (const screen::Control& c : controls()) {
        if (c.text != field || c.kind != screen::ControlKind::Text) continue;
        QString message;
        screen::Control hex = c;
        hex.fieldClass = screen::FieldClass::HexDigits;
        // Lower-case digits count as upper case, as typing them would give.
        const QString text = field->toUpper();
        // The even-length message is set only when the hex check passed, so a bad character is
        // reported before an odd length.
        if (screen::checkFieldText(hex, text, false, message) && evenLength && text.size() % 2)
            message = QStringLiteral("“%1”须为偶数个十六进制数字。")
                          .arg(screen::stripAccessKey(c.caption));
        if (message.isEmpty()) return true;
        m_comm.host().message(message, kCaption, platform::MessageIcon::Warning);
        return false;
    }
    return false;
}

void CSinglePhase::confirm() {
    // The address goes into every later frame: refused, nothing is stored or sent.
    m_address = m_address.toUpper();
    // The address must have an even digit count; eleven digits, for example, are refused here.
    if (!dataItemUsable(&m_address, true)) return;
    // The frames take the address from the settings: not stored, nothing is sent.
    platform::SettingsWrites writes(m_comm.settings(), kSection);
    writes.text(QStringLiteral("DZY"), m_address).text(QStringLiteral("DEVICE"), m_address);
    if (!writes.ok()) {
        m_comm.host().message(writes.message(), kCaption, platform::MessageIcon::Stop);
        return;
    }

    const auto stopped = [this] { return m_comm.stopRequested(); };
    // Each ticked bool adds 1, so the total is the number of ticked steps.
    screen::PassProgress progress(m_readReading + m_readStatus + m_writeFlag + m_setStart +
                                  m_writeAddress);
    int done = 0;
    platform::Bytes data;
    if (m_readReading && !stopped()) {
        progress.item(done++);
        m_reading = m_comm.ReadDataSP(kReadingItem, 4, data)
                        ? FormatField(data, 0, 4, valueFormat(2, 8, 2))
                        : kFailedText;
        showFields();
    }
    if (m_readStatus && !stopped()) {
        progress.item(done++);
        // 0x33 is taken off the first reply byte, which is then shown in hex with no leading zero;
        // for example, 0x35 shows "2" and 0x43 shows "10".
        m_status = m_comm.ReadDataSP(kStatusItem, 1, data)
                       ? QString::number(static_cast<std::uint8_t>(data[0] - 0x33), 16).toUpper()
                       : kFailedText;
        showFields();
    }
    if (m_writeFlag && !stopped()) {
        progress.item(done++);
        writeFlag();
    }
    if (m_setStart && !stopped()) {
        progress.item(done++);
        setStart();
    }
    if (m_writeAddress && !stopped()) {
        progress.item(done++);
        writeAddress();
    }
    showFields();
}

void CSinglePhase::writeFlag() {
    if (m_flag.isEmpty()) {
        m_comm.host().message(kEmptyItem, kCaption, platform::MessageIcon::Information);
        return;
    }
    if (!dataItemUsable(&m_flag, false)) return;
    // The first two digits; a single digit gets "0" in front.
    const QString digits = m_flag.toUpper().left(2).rightJustified(2, QLatin1Char('0'));
    const auto value = static_cast<std::uint8_t>(digits.toUInt(nullptr, 16));
    const RelayFlag& flag = kRelayFlags[m_relay == kOpen ? 1 : 0];
    if (m_comm.WriteDataSP(flag.di, 1, {value}))
        m_comm.host().message(QString::fromUtf16(flag.done), kCaption,
                              platform::MessageIcon::Information);
    else
        m_flag = kWriteFailed;
    showFields();
}

void CSinglePhase::setStart() {
    if (m_start.isEmpty()) {
        m_comm.host().message(kEmptyItem, kCaption, platform::MessageIcon::Information);
        return;
    }
    if (!dataItemUsable(&m_start, true)) return;
    // Digit pairs from the left, each one byte in the order sent; missing pairs are 0x00.
    const auto pairs = AddressTextBytes(m_start.toUpper());
    if (m_comm.WriteDataSP(kReadingItem, 4, platform::Bytes(pairs.begin(), pairs.begin() + 4)))
        m_comm.host().message(QStringLiteral("设电度起始码成功"), kCaption,
                              platform::MessageIcon::Information);
    else
        m_start = kWriteFailed;
    showFields();
}

void CSinglePhase::writeAddress() {
    // WriteAddressSP takes no arguments; confirm has stored the address as DZY and DEVICE before
    // any step runs.
    if (m_comm.WriteAddressSP())
        m_comm.host().message(QStringLiteral("写设备地址成功"), kCaption,
                              platform::MessageIcon::Information);
    else
        m_comm.host().message(QStringLiteral("写设备地址失败"), kCaption,
                              platform::MessageIcon::Stop);
}

}  // namespace prollen
