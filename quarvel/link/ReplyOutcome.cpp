/*
 * Turns the control byte of a checked reply frame into a status line. Write confirmations, read
 * confirmations with the caller's text appended, and error replies are each shown, and an error
 * reply's status byte is spelled out bit by bit. ShowStandardOutcome picks the case from frame
 * byte 8 and returns which kind it showed, so callers can act on it. An error reply also plays an
 * alarm tune when the alarm beep is on and a communication object exists.
 */
#include "common/platform/UserHost.h"
#include "quarvel/link/AlarmTunes.h"
#include "quarvel/link/CommandCycle.h"
#include "quarvel/link/Communication.h"

namespace quarvel {

namespace {

const QString kSeparator = QStringLiteral("------");
const QString kChecksumOk = QStringLiteral("校验和正确");

struct ErrorBit {
    int bit;
    const char16_t* text;
};
// Only these bits have texts, so bits 3, 4 and 7 of the status add nothing to the message.
constexpr ErrorBit kErrorBits[] = {
    {0, u"非法数据"}, {1, u"数据标识错"}, {2, u"密码错"}, {5, u"日时段数超"}, {6, u"存储器出错"},
};

}  // namespace

QString WriteConfirmationText() {
    return QStringLiteral("写数据正确") + kSeparator + kChecksumOk;
}

QString ReadConfirmationText(const QString& ownText) {
    return QStringLiteral("读数据正确返回") + kSeparator + kChecksumOk + ownText;
}

QString ErrorReplyText(std::uint8_t statusByteMinus33) {
    QString detail = QStringLiteral("    错误信息为：");
    // Texts are joined without separators in bit order: a status of 0x05 lists the bit 0 text,
    // then the bit 2 text.
    for (const ErrorBit& e : kErrorBits)
        if (statusByteMinus33 & (1u << e.bit)) detail += QString::fromUtf16(e.text);
    return QStringLiteral("有错误信息返回") + kSeparator + kChecksumOk + detail;
}

ReplyKind ShowStandardOutcome(const Bytes& frame, const QString& readText) {
    if (frame.size() < 10) return ReplyKind::Other;
    switch (frame[8]) {
        case 0x84:
            ShowStatusText(WriteConfirmationText());
            return ReplyKind::Write;
        case 0xC1:
        case 0xC4: {
            // An accepted frame always reaches byte 10 (data, or the checksum when L is 0).
            const std::uint8_t status = frame.size() > 10 ? frame[10] : 0x33;
            if (g_alarmBeep && g_comm) PlayAlarmTune(g_comm->sound(), 2);
            // The status byte arrives with 0x33 added, which is removed here. The 0x33 used when
            // no data byte exists becomes 0, so no error texts are listed.
            ShowStatusText(ErrorReplyText(static_cast<std::uint8_t>(status - 0x33)));
            return ReplyKind::Error;
        }
        case 0x81:
            ShowStatusText(ReadConfirmationText(readText));
            return ReplyKind::Read;
        default:
            return ReplyKind::Other;
    }
}

}  // namespace quarvel
