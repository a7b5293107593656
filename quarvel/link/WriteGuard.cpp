/*
 * Decides whether a frame's address reaches one meter, every meter (the framing's broadcast bytes)
 * or every matching meter (an AA wildcard byte). It also asks the user before commands to such an
 * address go out. ReachOf and EveryMeterWarning accept either a full 68 A0..A5 68 header or the
 * six address bytes alone. WriteGuard keeps whether it has asked and the answer. After the first
 * question, allow returns that answer for the rest of the pass.
 */
#include "quarvel/link/WriteGuard.h"

#include <algorithm>

#include "common/platform/UserHost.h"
#include "quarvel/link/Communication.h"
#include "quarvel/link/MeterCodec.h"

namespace quarvel {

namespace {

constexpr std::size_t kAddressBytes = 6;

// The six address bytes of a header 0x68 A0..A5 0x68, or the bytes themselves.
Bytes AddressOf(const Bytes& header) {
    // Exactly six bytes are taken as the address itself.
    if (header.size() == kAddressBytes) return header;
    if (header.size() >= kAddressBytes + 2 && header[0] == 0x68 && header[7] == 0x68)
        return Bytes(header.begin() + 1, header.begin() + 1 + kAddressBytes);
    // Anything else has no address, so ReachOf counts it as one meter and no warning is shown.
    return {};
}

}  // namespace

AddressReach ReachOf(const Bytes& header, Framing framing) {
    const Bytes address = AddressOf(header);
    if (address.empty()) return AddressReach::One;
    const std::uint8_t broadcast = framing == Framing::Shanghai ? 0xFF : 0x99;
    // Broadcast is tested first, so an all-broadcast address never counts as a wildcard. A single
    // 0xAA anywhere makes any other address a wildcard.
    if (std::all_of(address.begin(), address.end(), [=](std::uint8_t b) { return b == broadcast; }))
        return AddressReach::Broadcast;
    if (std::find(address.begin(), address.end(), 0xAA) != address.end())
        return AddressReach::Wildcard;
    return AddressReach::One;
}

QString EveryMeterWarning(const Bytes& header, Framing framing) {
    const QString address = AddressText(AddressOf(header));
    switch (ReachOf(header, framing)) {
        case AddressReach::Broadcast:
            return QStringLiteral("通信地址%1是广播地址，线上所有电表都将执行此命令！")
                .arg(address);
        case AddressReach::Wildcard:
            return QStringLiteral("通信地址%1含通配符AA，线上所有地址相符的电表都将执行此命令！")
                .arg(address);
        case AddressReach::One:
            break;
    }
    return {};
}

bool WriteGuard::allow(const Bytes& header) {
    // Once a question has been asked, every later call returns that answer without looking at the
    // header.
    if (m_asked) return m_agreed;
    const QString warning = EveryMeterWarning(header, m_framing);
    // A one-meter address passes without marking anything as asked. A broadcast header later in
    // the same pass is still asked about.
    if (warning.isEmpty()) return true;
    return ask(warning + QStringLiteral("确定吗？"), true);
}

bool WriteGuard::confirmWrite(const Bytes& header, const QString& prompt) {
    const QString warning = EveryMeterWarning(header, m_framing);
    if (warning.isEmpty()) return ask(prompt, false);
    // "现在准备写数据，确定吗？" becomes "现在准备写数据，<warning>确定吗？".
    QString text = prompt;
    const QString question = QStringLiteral("确定吗？");
    // The warning goes before the closing question, so the user sees one question instead of two.
    if (text.endsWith(question))
        text.insert(text.size() - question.size(), warning);
    else
        text += warning;
    return ask(text, true);
}

bool WriteGuard::ask(const QString& text, bool warning) {
    m_asked = true;
    // Without a communication object the answer counts as a refusal.
    m_agreed = g_comm && g_comm->host().confirm(text, QString(),
                                                warning ? platform::MessageIcon::Warning
                                                        : platform::MessageIcon::Question);
    return m_agreed;
}

}  // namespace quarvel
