#pragma once

#include <QString>
#include <cstdint>

#include "common/platform/Bytes.h"

// What the three Changsha windows share: the address rule, the read request and
// the reply codes they all handle.
namespace quarvel::changsha {

using platform::Bytes;

inline const QString kReading = QStringLiteral("正在抄读");
inline const QString kSetting = QStringLiteral("正在设置");

inline QString Utf8(const char* text) {
    return QString::fromUtf8(text);
}

// The address header 0x68 A0..A5 0x68 of every frame of the suite: the address
// text padded on the left with "0" to twelve characters, as the address write
// stores it, so the pass and the child windows reach the meter it was written to.
Bytes AddressHeader(const QString& address);

// DI0 DI1 of a read request.
Bytes IdentifierBytes(std::uint16_t di);

// A read reply without its identifier, or shorter than the layout of its item:
// counted as a failed reply, reported like a frame shorter than its length byte.
void ReportShortReply();

// The outcome of an accepted frame for the codes every window shares: 0x84 and
// 0xC1/0xC4 as standard, 0x89 "清零成功！", 0x8A "设置通信地址成功！", 0x8F
// "修改密码成功". True when the code was one of them.
bool ShowSharedOutcome(const Bytes& frame);

}  // namespace quarvel::changsha
