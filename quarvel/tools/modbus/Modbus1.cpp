#include "Modbus1.h"

#include <utility>

#include "common/screen/Controls.h"
#include "quarvel/link/CommandCycle.h"
#include "quarvel/link/Communication.h"
#include "quarvel/link/MeterCodec.h"
#include "quarvel/link/Modbus.h"

namespace quarvel {

using platform::Bytes;
using screen::Button;
using screen::Control;

const std::array<ModbusItem, CModbus1::kItemCount> CModbus1::kItems{{
    {"A相电压", "kV"},
    {"B相电压", "kV"},
    {"C相电压", "kV"},
    {"AB相电压", "kV"},
    {"BC相电压", "kV"},
    {"CA相电压", "kV"},
    {"A相电流", "A"},
    {"B相电流", "A"},
    {"C相电流", "A"},
    {"有功总功率", "MW"},
    {"A相有功功率", "MW"},
    {"B相有功功率", "MW"},
    {"C相有功功率", "MW"},
    {"无功总功率", "kVar"},
    {"A相无功功率", "kVar"},
    {"B相无功功率", "kVar"},
    {"C相无功功率", "kVar"},
    {"总视在功率", "MVA"},
    {"A相视在功率", "MVA"},
    {"B相视在功率", "MVA"},
    {"C相视在功率", "MVA"},
    {"总功率因素", "(*0.001)"},
    {"A相功率因素", "(*0.001)"},
    {"B相功率因素", "(*0.001)"},
    {"C相功率因素", "(*0.001)"},
    {"A相频率", "Hz"},
    {"B相频率", "Hz"},
    {"C相频率", "Hz"},
    {"正向有功总", "kWh"},
    {"正向无功总", "kVarh"},
    {"最大需量", "MW"},
}};

namespace {

// The groups of the screen: first item of each, in order, and its caption.
struct Group {
    int first;
    const char* caption;
};
constexpr Group kGroups[] = {
    {0, "电压、电流"}, {9, "有功功率"}, {13, "无功功率"},   {17, "视在功率"},
    {21, "功率因素"},  {25, "频率"},    {28, "电量及需量"},
};

QString groupOf(int item) {
    const char* caption = kGroups[0].caption;
    for (const Group& g : kGroups)
        if (item >= g.first) caption = g.caption;
    return QString::fromUtf8(caption);
}

}  // namespace

CModbus1::CModbus1() = default;

QString CModbus1::title() const {
    return QStringLiteral("埃塞俄比亚表Mod_bus协议");
}

void CModbus1::opening() {
    m_address = QStringLiteral("01");
}

std::uint8_t CModbus1::slaveOf(const QString& text) {
    return CCommunication::HexToByte(PadLeft(text.trimmed(), 2));
}

std::vector<Control> CModbus1::controls() {
    std::vector<Control> controls;
    controls.reserve(2 * kItemCount + 3);  // the address, a box and a value per item, two notes
    Control address = screen::text(QStringLiteral("表地址"), &m_address, 2);
    address.fieldClass = screen::FieldClass::HexDigits;
    controls.push_back(std::move(address));
    int row = 0;
    QString lastGroup;
    for (int i = 0; i < kItemCount; ++i) {
        const QString group = groupOf(i);
        if (group != lastGroup) row = 0;
        lastGroup = group;
        const QString caption = screen::tableText(kItems[i].caption);
        controls.push_back(screen::check(caption, &m_items[i], group, row, 0));
        // The value beside its box, named after it; the unit follows the field.
        Control value =
            screen::text(caption + QStringLiteral("值"), &m_values[i], 48, group, row, 1);
        value.captionShown = false;
        value.readOnly = true;
        value.unit = screen::tableText(kItems[i].unit);
        controls.push_back(std::move(value));
        ++row;
    }
    // The notes sit in a group of their own, after the values.
    Control note1;
    note1.kind = screen::ControlKind::Label;
    note1.group = QStringLiteral("说明");
    note1.caption = QStringLiteral("注：所有显示均是一次侧数据，所以有些项目须乘CTPT值");
    controls.push_back(note1);
    Control note2 = note1;
    note2.caption = QStringLiteral(
        "CT/"
        "PT参数设置可在“安徽通信协议”中“综合信息”中设置或抄读，注意须在“特殊功能”中设置好表号和密码"
        "。");
    controls.push_back(note2);
    return controls;
}

std::vector<Button> CModbus1::buttons() {
    Button read = screen::meterButton(
        QStringLiteral("抄  读"), [this] { readData(); }, true);
    read.role = screen::ButtonRole::Action;
    Button clear;
    clear.caption = QStringLiteral("全  清");
    clear.talksToMeter = false;
    clear.handler = [this] { clearAll(); };
    return {read, clear, screen::closeButton(QStringLiteral("退  出"))};
}

void CModbus1::clearAll() {
    m_items.fill(false);
    showFields();
}

void CModbus1::readData() {
    if (!g_comm) return;
    int first = -1;
    int last = -1;
    for (int i = 0; i < kItemCount; ++i)
        if (m_items[i]) {
            if (first < 0) first = i;
            last = i;
        }
    if (first < 0) return;
    // A Modbus slave takes the bare RTU frame: no DL/T 645 preamble or trailer.
    const CycleSettings settings = CycleSettings::read();
    const std::uint8_t slave = slaveOf(m_address);
    const int registers = (last - first) * 2 + 2;
    const Bytes request =
        ModbusReadRequest(slave, registerOf(first), static_cast<std::uint16_t>(registers));
    // One write: paced by ZJYS every gap would exceed Modbus RTU's 1.5 character
    // times and a standard slave would drop the request.
    RunCommandCycle(
        request, QStringLiteral("正在抄读"),
        [this, slave, first, registers] { handleReply(slave, first, registers); },
        settings.successCount, settings.failureCount, settings.mlys,
        CCommunication::SendMode::Whole);
    showFields();
}

void CModbus1::handleReply(std::uint8_t slave, int first, int registers) {
    const Bytes reply = g_comm->ReceiveFrame();
    // A reply cut short by Stop is not judged; one cut off on a line that never
    // fell silent has been reported by the link.
    if (g_comm->ReceiveStopped()) return;
    if (g_comm->ReceiveCut()) {
        if (g_alarmBeep) AlarmBeep(2);
        return;
    }
    const ModbusReply checked = CheckModbusReply(reply, slave, registers);
    switch (checked.verdict) {
        case ModbusVerdict::Empty:  // the link reported the time-out
            showFields();
            return;
        case ModbusVerdict::NoStart:
            if (g_alarmBeep) AlarmBeep(2);
            showFields();
            return;
        case ModbusVerdict::BadCrc:
            ShowStatusText(QStringLiteral("校验和错误!"));
            if (g_alarmBeep) AlarmBeep(2);
            return;
        case ModbusVerdict::Exception:
            ShowStatusText(ModbusExceptionText(checked.exceptionCode));
            if (g_alarmBeep) AlarmBeep(2);
            return;
        case ModbusVerdict::Accepted:
            break;
    }
    ShowStatusText(QStringLiteral("校验和正确!"));
    g_replyOk = 1;
    decodeFrame(checked.frame, first, registers / 2);
    showFields();
}

void CModbus1::decodeFrame(const Bytes& frame, int first, int count) {
    for (int j = 0; j < count && first + j < kItemCount; ++j) {
        const std::optional<float> value = DecodeFloat(frame, 3 + 4 * static_cast<std::size_t>(j));
        // Only the bytes the byte count covers belong to the values.
        if (!value || frame.size() < 3 + 4 * static_cast<std::size_t>(j + 1) + 2) break;
        m_values[first + j] = FloatText(*value);
    }
}

}  // namespace quarvel
