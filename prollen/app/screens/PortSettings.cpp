/*
 * Maps the stored serial settings onto radio indexes and back. opening() turns stored values into
 * indexes, using -1 where a value is not offered, and loads each port number's device mapping.
 * controls() builds the radios and one device field per port, offering the devices found plus the
 * stored ones and marking mapped devices that are missing. confirm() writes only in-range choices
 * and changed or existing device mappings. After a successful save it can reopen the port and
 * report the outcome, including the port's own error text.
 */
#include "PortSettings.h"

#include <QStringList>

#include "common/platform/NetworkPortName.h"
#include "common/platform/PortNames.h"
#include "common/platform/SettingsStore.h"
#include "common/platform/UserHost.h"
#include "common/screen/Controls.h"
#include "prollen/link/ProllenComm.h"

namespace prollen {

namespace {

const QStringList kPorts{QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"),
                         QStringLiteral("COM4")};
const QStringList kDataBits{QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"),
                            QStringLiteral("8")};
const QStringList kStopBits{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1.5")};
// Stored stop-bit codes, in step with kStopBits: "1" is 10, "2" is 20 and "1.5" is 15.
constexpr int kStopValues[] = {10, 20, 15};
constexpr int kBauds[] = {110, 300, 600, 1200, 2400, 4800, 9600, 19200};
const QStringList kParities{QStringLiteral("无校验"), QStringLiteral("奇校验"),
                            QStringLiteral("偶校验"), QStringLiteral("标志校验"),
                            QStringLiteral("空格校验")};

// Returns -1 for a value not in the table, which leaves that radio with nothing chosen.
template <typename T, std::size_t N>
int indexOf(const T (&values)[N], T value) {
    for (std::size_t i = 0; i < N; ++i)
        if (values[i] == value) return static_cast<int>(i);
    return -1;
}

}  // namespace

CPortSettings::CPortSettings(CProllenComm& comm) : m_comm(comm) {}

QString CPortSettings::title() const {
    return QStringLiteral("端口设置");
}

std::vector<screen::Control> CPortSettings::controls() {
    QStringList bauds;
    for (int baud : kBauds) bauds << QString::number(baud);
    screen::Control baud = screen::radio(QStringLiteral("波特率"), bauds, &m_baud);
    baud.perRow = 4;
    std::vector<screen::Control> list{
        screen::radio(QStringLiteral("端口"), kPorts, &m_port),
        screen::radio(QStringLiteral("数据位"), kDataBits, &m_dataBits),
        screen::radio(QStringLiteral("停止位"), kStopBits, &m_stopBits),
        baud,
        screen::radio(QStringLiteral("校验方式"), kParities, &m_parity),
    };
    // The device behind each port number: the devices present are offered, and a
    // mapped device that is not there is marked.
    QStringList stored;
    // Port numbers are 1-based, so field i holds port i + 1.
    for (int i = 0; i < static_cast<int>(m_devices.size()); ++i)
        stored << platform::deviceForPort(m_comm.settings(), kSection, i + 1);
    // The device scan runs once per opening, because opening() resets the cache.
    if (!m_present) m_present = platform::presentSerialDevices();
    const QStringList present = platform::deviceChoicesWithNetwork(*m_present, stored);
    for (int i = 0; i < static_cast<int>(m_devices.size()); ++i) {
        screen::Control device{.caption = kPorts[i],
                               .group = QStringLiteral("串口设备"),
                               .kind = screen::ControlKind::Text,
                               .text = &m_devices[i],
                               .maxLength = 256};
        device.choices = present;
        if (platform::deviceMissing(platform::deviceForPort(m_comm.settings(), kSection, i + 1)))
            device.unit = QStringLiteral("(不存在)");
        list.push_back(device);
    }
    return list;
}

std::vector<screen::Button> CPortSettings::buttons() {
    return {screen::saveButton(
                *this, QStringLiteral("确定"), [this] { return confirm(); }, true),
            screen::closeButton(QStringLiteral("取消"))};
}

void CPortSettings::opening() {
    m_present.reset();
    // COMPORT 1 to 4 maps to index 0 to 3, and anything else falls back to COM1.
    int port = m_comm.readInt(QStringLiteral("COMPORT"), 1);
    m_port = (port >= 1 && port <= 4) ? port - 1 : 0;
    // A stored 9600 becomes index 6; a rate not listed, such as 14400, gives -1.
    m_baud = indexOf(kBauds, m_comm.readInt(QStringLiteral("BAUD"), 1200));
    const int data = m_comm.readInt(QStringLiteral("DATA"), 5);
    // DATA 5 to 8 maps to index 0 to 3, and CHECK 1 to 5 to index 0 to 4; other values leave the
    // radio empty.
    m_dataBits = (data >= 5 && data <= 8) ? data - 5 : -1;
    m_stopBits = indexOf(kStopValues, m_comm.readInt(QStringLiteral("STOP"), 10));
    const int parity = m_comm.readInt(QStringLiteral("CHECK"), 3);
    m_parity = (parity >= 1 && parity <= 5) ? parity - 1 : -1;
    for (int i = 0; i < static_cast<int>(m_devices.size()); ++i)
        m_devices[i] = platform::deviceForPort(m_comm.settings(), kSection, i + 1);
    showFields();
}

bool CPortSettings::confirm() {
    platform::SettingsStore& store = m_comm.settings();
    platform::SettingsWrites writes(store, kSection);
    auto write = [&](const char* key, int value) { writes.integer(QString::fromLatin1(key), value); };
    // An index of -1 writes nothing, so the stored value stays as it was.
    if (m_port >= 0 && m_port < 4) write("COMPORT", m_port + 1);
    if (m_dataBits >= 0 && m_dataBits < 4) write("DATA", m_dataBits + 5);
    if (m_stopBits >= 0 && m_stopBits < 3) write("STOP", kStopValues[m_stopBits]);
    if (m_parity >= 0 && m_parity < 5) write("CHECK", m_parity + 1);
    if (m_baud >= 0 && m_baud < static_cast<int>(std::size(kBauds))) write("BAUD", kBauds[m_baud]);
    // A device is stored only where it differs from the conventional one or was mapped before.
    for (int i = 0; i < static_cast<int>(m_devices.size()); ++i) {
        const QString key = platform::portMapKey(i + 1);
        const QString device = m_devices[i].trimmed();
        if (store.contains(kSection, key) || device != platform::defaultDeviceForPort(i + 1))
            writes.text(key, device);
    }

    platform::UserHost& host = m_comm.host();
    const QString caption = QStringLiteral("系统提示");
    if (!writes.ok()) {
        host.message(writes.message(), caption, platform::MessageIcon::Stop);
        return false;
    }
    // Declining the reinitialization still counts as saved, so true is returned.
    if (!host.confirm(QStringLiteral("需要按当前设置重新初始化通信端口吗？"), caption)) return true;
    // The port is closed first, so OpenPort starts from the new settings.
    m_comm.ClosePort();
    const bool opened = m_comm.OpenPort();
    // A failure also says which device and why (missing, no permission, in use).
    const QString reason = opened ? QString() : m_comm.port().lastError();
    host.message(opened ? QStringLiteral("初始化通信端口成功")
                        : QStringLiteral("初始化通信端口失败") +
                              (reason.isEmpty() ? QString() : QLatin1Char('\n') + reason),
                 caption, platform::MessageIcon::Stop);
    return true;
}

}  // namespace prollen
