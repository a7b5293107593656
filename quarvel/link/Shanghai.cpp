/*
 * Implements the Shanghai frame helpers. Address bytes are built from address texts and read back
 * as text, and request frames are wrapped in preamble, 0x33 data offset, checksum and trailer.
 * Tariff periods are encoded as two bytes and assembled into a day table. Replies are checked, and
 * small readers pull fields out of them. Every address builder goes through NineCharacterAddress,
 * whose six bytes FrameWith places between the two 0x68 bytes. CheckReply cuts a reply down to one
 * frame, which ReplyHex and ReplyWordDecimal then read by byte position.
 */
#include "Shanghai.h"

#include <algorithm>

#include "Communication.h"
#include "MeterCodec.h"

namespace quarvel::shanghai {

namespace {

constexpr std::uint8_t kStart = 0x68;
constexpr std::uint8_t kEnd = 0x16;
constexpr std::uint8_t kPreamble = 0xFE;
constexpr std::uint8_t kOffset = 0x33;
constexpr int kMaxFill = 64;
// The length byte L sits at index 9, so a whole reply frame is kHeader + L data bytes + 1 checksum
// byte.
constexpr std::size_t kHeader = 10;  // 68, A0..A5, 68, C, L

// Reads the two characters at `position` as one hexadecimal byte.
std::uint8_t Pair(const QString& text, int position) {
    return CCommunication::HexToByte(text.mid(position, 2));
}

}  // namespace

Bytes BroadcastAddress() {
    return Bytes(6, kBroadcastByte);
}

Bytes NineCharacterAddress(const QString& text, bool letter) {
    // Shorter texts get F in front: "246801" becomes "FFF246801". Position 2 therefore always
    // exists.
    const QString padded = PadLeft(text, kAddressLength, QLatin1Char('F'));
    const char16_t code = padded.at(2).unicode();
    // Only the low byte of the character code is kept.
    const std::uint8_t a3 = letter ? static_cast<std::uint8_t>(code & 0xFF) : kBroadcastByte;
    // For "12A345678" this gives 78 56 34 41 12 FF when `letter` is set. AddressText turns those
    // bytes back into "12A345678".
    return {Pair(padded, 7), Pair(padded, 5), Pair(padded, 3), a3, Pair(padded, 0), kBroadcastByte};
}

std::optional<Bytes> MeterAddress(const QString& text) {
    const auto size = text.size();
    // One to six characters give A3 = 0xFF; nine or more carry A3 as a character.
    if (size == 0 || size == 7 || size == 8) return std::nullopt;
    return NineCharacterAddress(text, size >= kAddressLength);
}

Bytes SecondScreenAddress(const QString& text, bool clockSetting) {
    // An eight-character text is padded with one F in front, so "12345678" carries '2' as A3.
    return NineCharacterAddress(text, !clockSetting && text.size() >= 8);
}

QString AddressText(const Bytes& frame) {
    if (frame.size() < 7) return {};
    auto hex = [](std::uint8_t b) {
        return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    };
    const QString low = hex(frame[3]) + hex(frame[2]) + hex(frame[1]);
    const std::uint8_t a3 = frame[4];
    // A3 and A4 both 0xFF come from a short text padded with F, whose address pairs sit in A0..A2.
    if (a3 == kBroadcastByte && frame[5] == kBroadcastByte) {
        // The address of a short text: its digits without the F padding.
        QString text = low;
        while (text.startsWith(QLatin1Char('F'))) text.remove(0, 1);
        return text;
    }
    // Printable ASCII shows as the character itself; any other A3 shows as two hexadecimal digits.
    const QString letter = a3 >= 0x20 && a3 < 0x7F ? QString(QChar(a3)) : hex(a3);
    return hex(frame[5]) + letter + low;
}

Bytes FrameWith(const Bytes& address, std::uint8_t control, const Bytes& data, int countFe,
                int count16) {
    // Preamble counts are clamped to 0..64, and so are trailer counts below.
    Bytes frame(static_cast<std::size_t>(std::clamp(countFe, 0, kMaxFill)), kPreamble);
    const std::size_t start = frame.size();
    frame.push_back(kStart);
    for (std::size_t i = 0; i < 6; ++i)
        frame.push_back(i < address.size() ? address[i] : kBroadcastByte);
    frame.push_back(kStart);
    frame.push_back(control);
    frame.push_back(static_cast<std::uint8_t>(data.size()));
    for (const std::uint8_t b : data) frame.push_back(static_cast<std::uint8_t>(b + kOffset));
    std::uint8_t sum = 0;
    // The checksum starts at the first 0x68, so the preamble bytes do not count.
    for (std::size_t i = start; i < frame.size(); ++i)
        sum = static_cast<std::uint8_t>(sum + frame[i]);
    frame.push_back(sum);
    frame.push_back(kEnd);
    // One 0x16 always closes the frame, and count16 more follow it.
    frame.insert(frame.end(), static_cast<std::size_t>(std::clamp(count16, 0, kMaxFill)), kEnd);
    return frame;
}

Bytes Frame(const Bytes& address, std::uint8_t control, const Bytes& data) {
    // Two preamble bytes and one extra 0x16 give FE FE 68 .. CS 16 16.
    return FrameWith(address, control, data, 2, 1);
}

Bytes PasswordBytes(const QString& password) {
    return ThreeBytePassword(password);
}

std::array<std::uint8_t, 2> EncodePeriod(const QString& text) {
    const QString padded = PadRight(text, 6);
    const auto digit = [&padded](int position) {
        return static_cast<std::uint8_t>(CCommunication::HexToByte(padded.mid(position, 1)) & 0x0F);
    };
    std::uint8_t tariff = 0x01;
    // The tariff pair is read as a hexadecimal byte, so "02" is 0x02.
    switch (Pair(padded, 4)) {
        case 0x01:
            tariff = 0x02;
            break;
        case 0x02:
            tariff = 0x03;
            break;
        case 0x03:
            tariff = 0x00;
            break;
        default:
            break;
    }
    // "083002" gives tariff 3 (binary 11), tens 0 and units 8, so the hour byte is 0xC8. The
    // minute pair "30" gives 0x30, and the result is {0x30, 0xC8}.
    const auto hour = static_cast<std::uint8_t>(tariff << 6 | (digit(0) & 0x03) << 4 | digit(1));
    return {Pair(padded, 2), hour};
}

QString DecodePeriod(std::uint8_t minute, std::uint8_t hourTariff) {
    // Indexed by bits 7-6, this reverses EncodePeriod: 00 gives "03", 01 gives "04", 10 gives "01"
    // and 11 gives "02".
    static const char* const kTariffs[] = {"03", "04", "01", "02"};
    const QString hour =
        QString::number((hourTariff >> 4) & 0x03, 16) + QString::number(hourTariff & 0x0F, 16);
    return hour + QStringLiteral("%1").arg(minute, 2, 16, QLatin1Char('0')) +
           QString::fromLatin1(kTariffs[hourTariff >> 6]);
}

std::optional<Bytes> PeriodTable(const std::array<QString, kPeriods>& texts,
                                 const std::array<bool, kPeriods>& ticked) {
    if (!ticked[0]) return std::nullopt;
    std::size_t count = 0;
    while (count < kPeriods && ticked[count]) ++count;
    Bytes table;
    table.reserve(2 * kPeriods);
    for (std::size_t k = 0; k < kPeriods; ++k) {
        // With three ticked periods, periods 0..2 come from their texts and periods 3..7 repeat
        // period 2, so the table is always sixteen bytes.
        const auto bytes = EncodePeriod(texts[std::min(k, count - 1)]);
        table.insert(table.end(), bytes.begin(), bytes.end());
    }
    return table;
}

Reply CheckReply(const Bytes& reply) {
    if (reply.empty()) return {};
    const int found = CCommunication::FindFrameStart(reply);
    if (found < 0) return {Verdict::NoFrame, {}, 0};
    Bytes frame(reply.begin() + found, reply.end());
    // The frame must reach its checksum at index kHeader + L. The closing 0x16 is not required.
    if (frame.size() < kHeader || frame.size() < kHeader + frame[9] + 1)
        return {Verdict::Short, std::move(frame), 0};
    // Everything after the checksum is dropped, so frame.back() is the checksum.
    frame.resize(kHeader + frame[9] + 1);
    std::uint8_t sum = 0;
    // Sums every byte before the checksum, starting from the first 0x68.
    for (std::size_t i = 0; i + 1 < frame.size(); ++i)
        sum = static_cast<std::uint8_t>(sum + frame[i]);
    const std::uint8_t control = frame[8];
    const Verdict verdict = sum == frame.back() ? Verdict::Accepted : Verdict::BadChecksum;
    return {verdict, std::move(frame), control};
}

std::optional<QString> ReplyHex(const Bytes& frame, int first, int count) {
    // first + count must fit inside the frame; a negative first or a count of zero gives nothing.
    if (first < 0 || count < 1 || frame.size() < static_cast<std::size_t>(first + count))
        return std::nullopt;
    QString text;
    // The bytes are read from the highest index down, so the last byte's text comes first.
    for (int i = first + count - 1; i >= first; --i)
        text += ReplyByteToHex(frame[static_cast<std::size_t>(i)]);
    return text;
}

std::optional<QString> ReplyWordDecimal(const Bytes& frame, int low) {
    if (low < 0 || frame.size() < static_cast<std::size_t>(low + 2)) return std::nullopt;
    // Each byte loses its 0x33 offset, wrapping modulo 256.
    const auto lo = static_cast<std::uint8_t>(frame[static_cast<std::size_t>(low)] - kOffset);
    const auto hi = static_cast<std::uint8_t>(frame[static_cast<std::size_t>(low) + 1] - kOffset);
    // Bytes 0x45 at `low` and 0x34 after it give lo 0x12 and hi 0x01, so the text is "274".
    return QString::number(hi << 8 | lo);
}

}  // namespace quarvel::shanghai
