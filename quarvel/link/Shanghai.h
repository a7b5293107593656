#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

#include "common/platform/Bytes.h"

// Pure frame functions of the Shanghai protocol, a relative of DL/T 645 with its
// own control codes, address layout and framing. Data bytes for a request are
// given without the 0x33 offset; reply frames are passed as received.
namespace quarvel::shanghai {

using platform::Bytes;

inline constexpr std::uint8_t kBroadcastByte = 0xFF;
inline constexpr int kAddressLength = 9;

// ---- Addresses ------------------------------------------------------------------

// Six bytes 0xFF: every meter on the line.
Bytes BroadcastAddress();

// The six address bytes of a nine-character address text: the pairs at 7, 5 and 3,
// then A3 (the character code of the character at position 2, or 0xFF when
// `letter` is false), the pair at 0, and 0xFF. Shorter texts are padded in front
// with F first; characters after the ninth are ignored.
Bytes NineCharacterAddress(const QString& text, bool letter);

// The meter address of the first Shanghai screen: up to six characters are padded
// in front with F and A3 is 0xFF; nine or more characters carry A3 as a character.
// Seven or eight characters (and an empty text) name no meter: empty.
std::optional<Bytes> MeterAddress(const QString& text);

// The address of the second Shanghai screen: A3 is 0xFF for a text of fewer than
// eight characters (and for the clock setting), otherwise a character.
Bytes SecondScreenAddress(const QString& text, bool clockSetting = false);

// The address text of a reply's address bytes A0..A5 (frame bytes 1..6): A4 as
// hexadecimal, A3 as a character, A2, A1, A0 as hexadecimal ("12A345678").
// Empty when the frame holds fewer than six address bytes. A3 and A4 both 0xFF
// give the short text the address was made from ("246801"); another A3 that is
// not a printable ASCII character shows as two hexadecimal digits.
QString AddressText(const Bytes& frame);

// ---- Frames ---------------------------------------------------------------------

// The fixed frame: FE FE 68 A0..A5 68 C L data+0x33 CS 16 16 (L = data size).
Bytes Frame(const Bytes& address, std::uint8_t control, const Bytes& data);
// The frame with a chosen preamble and trailer: COUNTFE bytes FE, 68 .. CS 16,
// then COUNT16 bytes 16 (negative counts as 0, at most 64 each).
Bytes FrameWith(const Bytes& address, std::uint8_t control, const Bytes& data, int countFe,
                int count16);

// The reply's control code: the request's with bit 7 cleared (0x94 -> 0x14).
constexpr std::uint8_t ReplyCode(std::uint8_t request) {
    return static_cast<std::uint8_t>(request & 0x7F);
}

// The three password bytes without level: pairs at 4, 2, 0 of the text padded in
// front with 0 to six characters ("507319" -> 19 73 50).
Bytes PasswordBytes(const QString& password);

// ---- Periods --------------------------------------------------------------------

// A period text hhmmTT as two bytes, minute byte first: the minute pair as BCD;
// the hour's tens in bits 5-4, units in bits 3-0, the tariff in bits 7-6
// (TT 1 -> 10, 2 -> 11, 3 -> 00, other -> 01).
std::array<std::uint8_t, 2> EncodePeriod(const QString& text);
// The text of two period bytes (offset removed), minute byte first: "083002".
QString DecodePeriod(std::uint8_t minute, std::uint8_t hourTariff);

inline constexpr int kPeriods = 8;
// The sixteen bytes of a day table: k is the number of ticked periods counted
// from the first up to the first clear box; periods 1..k from their texts, the
// rest repeat period k. Empty when the first period is not ticked.
std::optional<Bytes> PeriodTable(const std::array<QString, kPeriods>& texts,
                                 const std::array<bool, kPeriods>& ticked);

// ---- Replies --------------------------------------------------------------------

enum class Verdict {
    Empty,        // nothing arrived
    NoFrame,      // no 68 .. 68 frame start
    Short,        // the frame ends before its length byte says
    BadChecksum,  // the checksum does not match
    Accepted,
};

struct Reply {
    Verdict verdict = Verdict::Empty;
    // Short, BadChecksum, Accepted: the frame from its first 0x68; Accepted and
    // BadChecksum hold exactly L + 11 bytes (up to the checksum).
    Bytes frame;
    std::uint8_t control = 0;  // frame byte 8 (BadChecksum, Accepted)
};

// The reply check: frame start, length and checksum (the sum of the bytes from the
// first 0x68 to the last data byte, modulo 256).
Reply CheckReply(const Bytes& reply);

// The texts (ReplyByteToHex) of frame bytes first+count-1 down to first, joined;
// empty when the frame does not hold them all.
std::optional<QString> ReplyHex(const Bytes& frame, int first, int count);

// A two-byte number of frame bytes hi, lo (offset removed) as decimal text.
std::optional<QString> ReplyWordDecimal(const Bytes& frame, int low);

}  // namespace quarvel::shanghai
