#include "CompareTime.h"

#include "common/platform/Clock.h"
#include "common/screen/Controls.h"
#include "common/screen/Fields.h"
#include "quarvel/link/CommandCycle.h"
#include "quarvel/link/Communication.h"
#include "quarvel/link/MeterCodec.h"

namespace quarvel {

using platform::Bytes;
using screen::Button;
using screen::Control;

namespace {

constexpr std::uint16_t kTimeOfDay = 0xC011;
constexpr int kMaxReads = 999;
constexpr int kFailureQuota = 3;
constexpr int kDaySeconds = 24 * 3600;
const QString kBroadcastAddress = QStringLiteral("999999999999");

}  // namespace

CCompareTime::CCompareTime()
    : m_address(QStringLiteral("000000000000")), m_reads(QStringLiteral("1")) {}

QString CCompareTime::title() const {
    return QStringLiteral("  645协议与计算机比较时钟");
}

std::vector<Control> CCompareTime::controls() {
    Control average = screen::text(QStringLiteral("差值平均"), &m_average, 20);
    average.readOnly = true;
    average.unit = QStringLiteral("秒");
    Control sign;
    sign.caption = QStringLiteral("正数：表示比计算机快");
    sign.kind = screen::ControlKind::Label;
    return {screen::text(QStringLiteral("表地址"), &m_address, 12),
            screen::text(QStringLiteral("抄读次数"), &m_reads, 3), average, sign};
}

std::vector<Button> CCompareTime::buttons() {
    return {screen::meterButton(
                QStringLiteral("开  始"), [this] { start(); }, true),
            screen::closeButton(QStringLiteral("退   出"))};
}

QString CCompareTime::RunAddress(const QString& text) {
    if (text.isEmpty()) return kBroadcastAddress;
    return PadLeft(text, 12);
}

void CCompareTime::start() {
    if (!g_comm) return;
    const CycleSettings settings = CycleSettings::read();
    int reads = 1;
    if (!screen::parseIntegerField(m_reads, 1, kMaxReads, reads)) reads = 1;

    m_sum = 0;
    m_good = 0;
    m_average.clear();
    // An empty address reads at the broadcast address; the field shows which was used.
    m_address = RunAddress(m_address);
    showFields();

    const Bytes header = BuildAddressHeader(m_address);
    RunCommandCycle(
        BuildRequest(header, 0x01, {0x11, 0xC0}, settings), QStringLiteral("正在抄读时间"),
        [this] { handleReply(); }, reads, kFailureQuota, settings.mlys);

    // The average of the reads that gave a time; none: no average to show.
    if (m_good > 0) m_average = QString::asprintf("%f", m_sum / m_good);
    showFields();
}

void CCompareTime::handleReply() {
    // The PC's time is taken as the reply comes in, before the receive and silence
    // waits, which would make the meter look late by their length.
    const QDateTime pcUtc = g_comm->clock().nowUtc();
    const Bytes frame = g_comm->CheckReply();
    if (frame.empty()) return;
    if (ShowStandardOutcome(frame) == ReplyKind::Read) {
        if (const std::optional<double> difference = Difference(frame, pcUtc)) {
            m_sum += *difference;
            ++m_good;
        }
        return;
    }
    const std::uint8_t control = frame.size() > 8 ? frame[8] : 0;
    if (control == 0x89) ShowStatusText(QStringLiteral("清零成功！"));
    if (control == 0x8A) ShowStatusText(QStringLiteral("设置表号成功！"));
    if (control == 0x8F) ShowStatusText(QStringLiteral("修改密码成功"));
}

std::optional<double> CCompareTime::Difference(const Bytes& frame, const QDateTime& pcUtc) {
    const std::optional<ReadReply> reply = ParseReadReply(frame);
    if (!reply || reply->di != kTimeOfDay) return std::nullopt;
    const std::optional<std::uint64_t> second = ReplyBcdNumber(reply->data, 0, 1);
    const std::optional<std::uint64_t> minute = ReplyBcdNumber(reply->data, 1, 1);
    const std::optional<std::uint64_t> hour = ReplyBcdNumber(reply->data, 2, 1);
    if (!second || !minute || !hour || *second > 59 || *minute > 59 || *hour > 23)
        return std::nullopt;
    const auto meterSeconds = static_cast<int>((*hour * 60 + *minute) * 60 + *second);

    const BeijingTime pc = ToBeijingTime(pcUtc);
    const int pcSeconds = (pc.hour * 60 + pc.minute) * 60 + pc.second;
    // The meter's date is the one of yesterday, today or tomorrow that puts its
    // time nearest the PC's: the difference lies within half a day.
    int difference = meterSeconds - pcSeconds;
    if (difference > kDaySeconds / 2) difference -= kDaySeconds;
    if (difference <= -kDaySeconds / 2) difference += kDaySeconds;
    return static_cast<double>(difference);
}

}  // namespace quarvel
