/*
 * Builds the Jiangsu display window: a radio list of the 21 display items, whose index is the code
 * sent, and a 通信 button that broadcasts that code once under control code 0x0F. The window is
 * closed by its 退出 close button, which is also its escape button.
 */
#include "JiangShuShow.h"

#include "SinglePhaseCodec.h"
#include "common/screen/Controls.h"
#include "quarvel/link/CommandCycle.h"
#include "quarvel/link/Communication.h"

namespace quarvel {

using platform::Bytes;
using screen::Button;
using screen::Control;

namespace {

// In the order of their codes 0x00 .. 0x14.
const char* const kChoices[] = {
    "日期",         "时间",           "总电量",         "峰电量",       "谷电量",
    "上月总电量",   "上月峰电量",     "上月平电量",     "上月谷电量",   "上上月总电量",
    "上上月峰电量", "上上月平电量",   "上上月谷电量",   "局编号高六位", "局编号低六位",
    "自检",         "出厂编号高六位", "出厂编号低六位", "反向总电量",   "反向累计总时间",
    "清零次数",
};
constexpr int kChoiceCount = static_cast<int>(std::size(kChoices));

}  // namespace

QString CJiangShuShow::title() const {
    return QStringLiteral("江苏扩展（电表收到后显示所选择项目，时间为循显时间）");
}

std::vector<Control> CJiangShuShow::controls() {
    QStringList choices;
    for (const char* choice : kChoices) choices << QString::fromUtf8(choice);
    Control items =
        screen::radio(QStringLiteral("显示项目"), choices, &m_choice, QStringLiteral("显示项目"));
    items.captionShown = false;
    items.perRow = 3;
    return {items};
}

std::vector<Button> CJiangShuShow::buttons() {
    Button send;
    send.caption = QStringLiteral("通  信");
    send.isDefault = true;
    send.handler = [this] { this->send(); };
    return {send, screen::closeButton(QStringLiteral("退　出"))};
}

QString CJiangShuShow::escapeButton() const {
    return QStringLiteral("退　出");
}

QString CJiangShuShow::functionName(std::uint8_t function) const {
    return function == 0x0F ? QStringLiteral("广播显示") : QString();
}

void CJiangShuShow::send() {
    // Only an index inside kChoices is sent. For example, choice 2 (总电量) becomes the single data
    // byte 0x02, framed with the broadcast header and the cycle settings read at this press.
    if (!g_comm || m_choice < 0 || m_choice >= kChoiceCount) return;
    // No meter answers a broadcast, so there is nothing to repeat: the frame goes
    // out once.
    const Bytes frame = BuildRequest(singlephase::BroadcastHeader(), 0x0F,
                                     {static_cast<std::uint8_t>(m_choice)}, CycleSettings::read());
    // A frame that went out clears the status text; nothing is received afterwards.
    if (g_comm->SendFrame(frame)) ShowStatusText(QString());
}

}  // namespace quarvel
