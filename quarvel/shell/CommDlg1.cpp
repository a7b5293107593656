/*
 * Edits the serial link settings stored under kSection. opening loads the stored keys into member
 * fields, controls binds those fields to radio groups, integer fields and per-port device texts,
 * and OnConfirm writes them back. Stored values are numbers (1-based port, baud in bits per
 * second, stop bits times ten), while the radio fields hold choice indexes, so opening and
 * OnConfirm convert in opposite directions. opening also drops the cached device list that
 * controls fills.
 */
#include "CommDlg1.h"

#include "common/platform/NetworkPortName.h"
#include "common/platform/PortNames.h"
#include "common/platform/SettingsStore.h"
#include "common/platform/UserHost.h"
#include "common/screen/Controls.h"
#include "quarvel/link/Communication.h"

namespace quarvel {

using screen::ButtonRole;
using screen::Control;
using screen::ControlKind;

namespace {

// Index order matches the baud radio choices, 300 through 14400.
constexpr std::array<int, 7> kBauds{300, 600, 1200, 2400, 4800, 9600, 14400};
// Ten times the stop bits, for 1, 1.5 and 2 bits.
constexpr std::array<int, 3> kStops{10, 15, 20};
// A typed command wait below 1000 ms is stored as 2000 ms instead.
constexpr int kShortestCommandWait = 1000;
constexpr int kCommandWaitInstead = 2000;

const QString kConfirm = QStringLiteral("重新初始化");
const QString kCancel = QStringLiteral("取　消");
const QString kDefaults = QStringLiteral("默认值");
const QString kMissingDevice = QStringLiteral("(不存在)");

// A stored index that names no entry of its group shows no choice.
int indexOrNone(int index, int count) {
    // Example: a stored port of 0 gives index -1, so no port is chosen.
    return index >= 0 && index < count ? index : -1;
}

int readKey(const char* key, int def) {
    return g_comm->settings().readInt(kSection, QString::fromLatin1(key), def);
}

Control integerField(const QString& caption, int* value, int minimum, int maximum, int row,
                     int column, const QString& unit = {}) {
    Control c = screen::integer(caption, value, minimum, maximum, {}, row, column);
    c.unit = unit;
    return c;
}

Control radioGroup(const QString& caption, const QString& group, int* value,
                   const QStringList& choices, int perRow = 0) {
    Control c = screen::radio(caption, choices, value, group);
    c.perRow = perRow;
    return c;
}

}  // namespace

CCommDlg1::CCommDlg1() = default;

QString CCommDlg1::title() const {
    return QStringLiteral("通信设置(此窗口快捷键为“ALT+C”)");
}

QString CCommDlg1::escapeButton() const {
    return kCancel;
}

void CCommDlg1::opening() {
    m_confirmed = false;
    m_present.reset();
    m_port = indexOrNone(readKey("COMPORT", 0) - 1, kPorts);
    const int baud = readKey("BAUD", 0);
    m_baud = 0;
    // Starts at 1 so an unmatched baud keeps index 0 (300). A stored 2400 gives index 3.
    for (std::size_t i = 1; i < kBauds.size(); ++i)
        if (kBauds[i] == baud) m_baud = static_cast<int>(i);
    // Stored 6, 7 or 8 data bits become indexes 0 to 2.
    m_data = indexOrNone(readKey("DATA", 0) - 6, 3);
    const int stop = readKey("STOP", 0);
    // Any value other than 15 or 20, including 10, selects one stop bit.
    m_stop = stop == 15 ? 1 : stop == 20 ? 2 : 0;
    m_check = indexOrNone(readKey("CHECK", 0) - 1, 5);
    m_dtrEnable = readKey("DTRControl", 0) == 1;
    m_rtsEnable = readKey("RTSControl", 0) == 1;
    m_dtrSend = indexOrNone(readKey("DTRSend", 0), 2);
    m_dtrReceive = indexOrNone(readKey("DTRReceive", 0), 2);
    m_rtsSend = indexOrNone(readKey("RTSSend", 0), 2);
    m_rtsReceive = indexOrNone(readKey("RTSReceive", 0), 2);
    m_mmddsj = readKey("MMDDSJ", 2000);
    m_zjys = readKey("ZJYS", 10);
    m_mlys = readKey("MLYS", 800);
    m_countFe = readKey("COUNTFE", 4);
    m_count16 = readKey("COUNT16", 0);
    m_receiveDelay = readKey("RECEIVEDELAY", 500);
    m_successCount = readKey("SUCCESSCOUNT", 1);
    m_failureCount = readKey("FAILURECOUNT", 1);
    m_alarmBeep = g_alarmBeep != 0;
    // Per-port devices come from the stored mapping; ports 1 to kPorts use keys numbered from 1.
    for (int i = 0; i < kPorts; ++i)
        m_devices[i] = platform::deviceForPort(g_comm->settings(), kSection, i + 1);
}

std::vector<Control> CCommDlg1::controls() {
    const QStringList levels{QStringLiteral("高"), QStringLiteral("低")};
    QStringList ports;
    for (int i = 1; i <= kPorts; ++i) ports << QStringLiteral("COM%1").arg(i);
    std::vector<Control> list{
        radioGroup(QStringLiteral("串口"), {}, &m_port, ports, 4),
        radioGroup(QStringLiteral("波特率"), {}, &m_baud,
                   {QStringLiteral("300"), QStringLiteral("600"), QStringLiteral("1200"),
                    QStringLiteral("2400"), QStringLiteral("4800"), QStringLiteral("9600"),
                    QStringLiteral("14400")},
                   4),
        radioGroup(QStringLiteral("停止位"), {}, &m_stop,
                   {QStringLiteral("1位"), QStringLiteral("1位半"), QStringLiteral("2位")}),
        radioGroup(QStringLiteral("数据位"), {}, &m_data,
                   {QStringLiteral("6位"), QStringLiteral("7位"), QStringLiteral("8位")}),
        radioGroup(QStringLiteral("校验方式"), {}, &m_check,
                   {QStringLiteral("无校验"), QStringLiteral("奇校验"), QStringLiteral("偶校验"),
                    QStringLiteral("标志校验"), QStringLiteral("空格校验")},
                   3),
        Control{.caption = QStringLiteral("DTREnable"),
                .group = QStringLiteral("DTR控制"),
                .kind = ControlKind::Check,
                .checked = &m_dtrEnable},
        radioGroup(QStringLiteral("发送时"), QStringLiteral("DTR控制"), &m_dtrSend, levels),
        radioGroup(QStringLiteral("接收时"), QStringLiteral("DTR控制"), &m_dtrReceive, levels),
        Control{.caption = QStringLiteral("RTSEnable"),
                .group = QStringLiteral("RTS控制"),
                .kind = ControlKind::Check,
                .checked = &m_rtsEnable},
        radioGroup(QStringLiteral("发送时"), QStringLiteral("RTS控制"), &m_rtsSend, levels),
        radioGroup(QStringLiteral("接收时"), QStringLiteral("RTS控制"), &m_rtsReceive, levels),
        integerField(QStringLiteral("命令间延时"), &m_mlys, 0, 60000, 0, 0, QStringLiteral("ms")),
        integerField(QStringLiteral("命令等待时间"), &m_mmddsj, 0, 60000, 0, 1,
                     QStringLiteral("ms")),
        integerField(QStringLiteral("字节延时"), &m_zjys, 0, 1000, 1, 0, QStringLiteral("ms")),
        integerField(QStringLiteral("接收延时"), &m_receiveDelay, 0, 500000, 1, 1,
                     QStringLiteral("ms")),
        integerField(QStringLiteral("前导FE个数"), &m_countFe, 0, 10, 2, 0),
        integerField(QStringLiteral("后置16个数"), &m_count16, 0, 5, 2, 1),
        integerField(QStringLiteral("如通信成功"), &m_successCount, 1, 1000000, 3, 0,
                     QStringLiteral("次后结束；")),
        integerField(QStringLiteral("如通信不成功"), &m_failureCount, 1, 1000000, 3, 1,
                     QStringLiteral("次后结束")),
        Control{.caption = QStringLiteral("报警声"),
                .kind = ControlKind::Check,
                .checked = &m_alarmBeep,
                .row = 4},
    };
    // The device behind each port number, beside the port choice: the devices present
    // are offered, and a stored device that is not there is marked.
    QStringList stored;
    // Built from the stored settings, not from the fields being edited.
    for (int i = 0; i < kPorts; ++i)
        stored << platform::deviceForPort(g_comm->settings(), kSection, i + 1);
    // Serial devices are scanned once after each opening; later calls reuse the list.
    if (!m_present) m_present = platform::presentSerialDevices();
    const QStringList present = platform::deviceChoicesWithNetwork(*m_present, stored);
    for (int i = 0; i < kPorts; ++i) {
        Control device{.caption = QStringLiteral("COM%1").arg(i + 1),
                       .group = QStringLiteral("串口设备"),
                       .kind = ControlKind::Text,
                       .text = &m_devices[i],
                       .maxLength = 256,
                       .row = i % 4,
                       .column = i / 4};
        device.choices = present;
        // The "(不存在)" mark depends on the stored device, not on the text typed since.
        if (platform::deviceMissing(platform::deviceForPort(g_comm->settings(), kSection, i + 1)))
            device.unit = kMissingDevice;
        list.push_back(device);
    }
    return list;
}

std::vector<screen::Button> CCommDlg1::buttons() {
    return {
        // Not saved: the dialog stays with the values typed, and says why.
        screen::saveButton(*this, kConfirm, [this] { return OnConfirm(); }, true),
        {.caption = kCancel, .role = ButtonRole::Close, .takesValues = false},
        // Resets the fields to the recommended values without taking (or refusing) them.
        {.caption = kDefaults,
         .talksToMeter = false,
         .takesValues = false,
         .handler = [this] { OnDefaults(); }},
    };
}

// Only timing, counts and DTR/RTS are reset; port, baud, data bits, stop bits, parity and the
// alarm keep their values.
void CCommDlg1::OnDefaults() {
    m_mlys = 100;
    m_mmddsj = 5000;
    m_zjys = 30;
    m_receiveDelay = 550;
    m_count16 = 1;
    m_countFe = 0;
    m_successCount = 1;
    m_failureCount = 1;
    m_dtrEnable = true;
    m_dtrSend = 0;
    m_dtrReceive = 1;
    m_rtsEnable = true;
    m_rtsSend = 1;
    m_rtsReceive = 0;
}

bool CCommDlg1::OnConfirm() {
    platform::SettingsWrites writes(g_comm->settings(), kSection);
    const auto writeKey = [&writes](const char* key, int value) {
        writes.integer(QString::fromLatin1(key), value);
    };
    // Inverse of opening: an unchosen port (-1) is stored as 0, data -1 as 5 and check -1 as 0,
    // each of which opening maps back to no choice.
    writeKey("COMPORT", m_port + 1);
    writeKey("BAUD",
             m_baud >= 0 && m_baud < static_cast<int>(kBauds.size()) ? kBauds[m_baud] : kBauds[0]);
    writeKey("DATA", m_data + 6);
    writeKey("STOP",
             m_stop >= 0 && m_stop < static_cast<int>(kStops.size()) ? kStops[m_stop] : kStops[0]);
    writeKey("CHECK", m_check + 1);
    writeKey("DTRControl", m_dtrEnable ? 1 : 0);
    writeKey("DTRSend", m_dtrSend);
    writeKey("DTRReceive", m_dtrReceive);
    writeKey("RTSControl", m_rtsEnable ? 1 : 0);
    writeKey("RTSSend", m_rtsSend);
    writeKey("RTSReceive", m_rtsReceive);
    // Below the minimum, a message is shown and 2000 is stored, while the field keeps the typed
    // value and saving continues.
    if (m_mmddsj < kShortestCommandWait) {
        g_comm->host().message(QStringLiteral("命令等待时间不能小于1000毫秒"));
        writeKey("MMDDSJ", kCommandWaitInstead);
    } else {
        writeKey("MMDDSJ", m_mmddsj);
    }
    writeKey("ZJYS", m_zjys);
    writeKey("MLYS", m_mlys);
    writeKey("COUNTFE", m_countFe);
    writeKey("COUNT16", m_count16);
    writeKey("RECEIVEDELAY", m_receiveDelay);
    writeKey("SUCCESSCOUNT", m_successCount);
    writeKey("FAILURECOUNT", m_failureCount);
    // The global alarm flag is set before the write result is known.
    g_alarmBeep = m_alarmBeep ? 1 : 0;

    // A device is stored only where it differs from the conventional one or was mapped before.
    platform::SettingsStore& store = g_comm->settings();
    for (int i = 0; i < kPorts; ++i) {
        const QString key = platform::portMapKey(i + 1);
        const QString device = m_devices[i].trimmed();
        // A port already present in the store is rewritten even when its device is now the default
        // one.
        if (store.contains(kSection, key) || device != platform::defaultDeviceForPort(i + 1))
            writes.text(key, device);
    }
    // On failure the message is shown and false is returned, so m_confirmed stays false and the
    // dialog keeps the typed values.
    if (!writes.ok()) {
        g_comm->host().message(writes.message(), {}, platform::MessageIcon::Stop);
        return false;
    }
    m_confirmed = true;
    return true;
}

}  // namespace quarvel
