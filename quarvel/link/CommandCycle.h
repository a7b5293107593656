#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "common/platform/Bytes.h"
#include "quarvel/link/Communication.h"

namespace quarvel {

using platform::Bytes;

// The cycle settings, read once at the start of every button press.
struct CycleSettings {
    int mlys = 800;
    int countFe = 4;
    int count16 = 0;
    int successCount = 1;
    int failureCount = 1;
    // Reads MLYS, COUNTFE, COUNT16, SUCCESSCOUNT, FAILURECOUNT from g_comm's settings.
    static CycleSettings read();
};

// Address text padding: A characters behind (most screens), 0 or A in front.
QString PadAddressRight(const QString& text, QChar pad = QLatin1Char('A'));
QString PadAddressLeft(const QString& text, QChar pad);
// 0x68, A0..A5 (pairs at positions 10, 8, 6, 4, 2, 0 of the twelve-character text), 0x68.
Bytes BuildAddressHeader(const QString& paddedAddress);
// Header, C, L, data each plus 0x33, checksum, 0x16, then COUNTFE 0xFE in front
// and COUNT16 0x16 behind. `data` is given without the offset.
Bytes BuildRequest(const Bytes& header, std::uint8_t control, const Bytes& data,
                   const CycleSettings& settings);

// Sends one item's frame until the success or failure quota is used up, calling
// the screen's reply handler after every successful send, then pauses MLYS ms.
// Quotas below 1 count as 1. Stops repeating once the user asked to stop.
// `mode` Whole sends the frame in one write instead of paced by ZJYS (Modbus RTU).
void RunCommandCycle(const Bytes& frame, const QString& statusText,
                     const std::function<void()>& replyHandler, int successCount, int failureCount,
                     int mlys, CCommunication::SendMode mode = CCommunication::SendMode::Paced);

// The three confirmation prompts; true for OK.
bool ConfirmWriteData();       // "现在准备写数据，确定吗？"
bool ConfirmBroadcastClock();  // "现在准备广播校时，所有电表时钟均可能改变！！"
bool ConfirmEnergyClear();     // "将要清除电量数据，确定吗？"

// The select-all toggle: with the caption "全选" (or "全  选") tick all boxes and
// change it to "全清" ("全  清"); otherwise clear all and change it back.
void ToggleSelectAll(QString& caption, const std::vector<bool*>& boxes, bool twoSpaces = false);

// What the standard reply outcomes did with an accepted frame.
enum class ReplyKind { Read, Write, Error, Other };
// Shows the standard outcome for an accepted frame (write confirmation, error
// text with tune 2, read confirmation with the screen's own text) and returns
// which it was. Codes other than 0x81, 0x84, 0xC1, 0xC4 show nothing (Other).
ReplyKind ShowStandardOutcome(const Bytes& frame, const QString& readText = {});
// The texts themselves, for screens that deviate.
QString WriteConfirmationText();
QString ReadConfirmationText(const QString& ownText);
QString ErrorReplyText(std::uint8_t statusByteMinus33);

// True when the user pressed Stop during the running pass.
bool StopRequested();

}  // namespace quarvel
