/*
 * Builds the frame pieces and reply handling every Changsha window shares: the address header from
 * padded address text, the two read identifier bytes, the failed-reply report and the display of
 * the shared reply codes.
 */
#include "ChangshaCommon.h"

#include "quarvel/link/CommandCycle.h"
#include "quarvel/link/Communication.h"
#include "quarvel/link/MeterCodec.h"

namespace quarvel::changsha {

namespace {
// Twelve characters, two per address byte A0..A5 of the header.
constexpr int kAddressLength = 12;
}

Bytes AddressHeader(const QString& address) {
    return BuildAddressHeader(PadLeft(address, kAddressLength, QLatin1Char('0')));
}

Bytes IdentifierBytes(std::uint16_t di) {
    // Low byte first: 0xC032 becomes 0x32 then 0xC0.
    return {static_cast<std::uint8_t>(di & 0xFF), static_cast<std::uint8_t>(di >> 8)};
}

void ReportShortReply() {
    // Clearing the flag first makes the short reply count as failed before it is reported.
    g_replyOk = 0;
    if (g_alarmBeep) AlarmBeep(2);
    ShowStatusText(QStringLiteral("接收不正确！请试试增加字节延时"));
}

bool ShowSharedOutcome(const Bytes& frame) {
    // The header 0x68 A0..A5 0x68 takes bytes 0 to 7, so byte 8 is the code; shorter frames return
    // false and are left to the caller.
    if (frame.size() < 10) return false;
    switch (frame[8]) {
        case 0x84:
        case 0xC1:
        case 0xC4:
            ShowStandardOutcome(frame);
            return true;
        case 0x89:
            ShowStatusText(QStringLiteral("清零成功！"));
            return true;
        case 0x8A:
            ShowStatusText(QStringLiteral("设置通信地址成功！"));
            return true;
        case 0x8F:
            ShowStatusText(QStringLiteral("修改密码成功"));
            return true;
        default:
            return false;
    }
}

}  // namespace quarvel::changsha
