#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/platform/Bytes.h"

// Pure conversions between the screens' texts and the bytes of DL/T 645 frames,
// shared by every Quarvel screen. Reply data bytes are passed as received (each
// still carrying the 0x33 offset); bytes for a request are given without it.
namespace quarvel {

using platform::Bytes;

// ---- Text padding -------------------------------------------------------------

enum class PadSide { Left, Right };

// The text with `fill` put in front (Left) or behind (Right) until it has `width`
// characters; a longer text is kept as it is.
QString PadText(const QString& text, int width, QChar fill, PadSide side);
QString PadLeft(const QString& text, int width, QChar fill = QLatin1Char('0'));
QString PadRight(const QString& text, int width, QChar fill = QLatin1Char('0'));

// ---- Digit pairs --------------------------------------------------------------

// One byte per two-character pair starting at each position, in the given order,
// each read as two hexadecimal digits (a pair past the end of the text gives 0x00).
Bytes PairBytes(const QString& text, std::initializer_list<int> positions);
// The first `pairs` pairs of the text, last pair first: the usual order of numbers
// on the wire ("123456", 3 -> 56 34 12).
Bytes PairsLowFirst(const QString& text, int pairs);
// The six address bytes A0..A5 of a twelve-character address text (pairs at 10,
// 8, 6, 4, 2, 0).
Bytes AddressBytes(const QString& paddedAddress);
// The address text of six address bytes as the user writes it (A5 first, upper
// case: "AAAAAAAA1234"); empty when there are not six bytes.
QString AddressText(const Bytes& addressBytes);

// ---- BCD ----------------------------------------------------------------------

// True when both nibbles are decimal digits.
bool IsBcdByte(std::uint8_t value);
// A number 0..99 (taken modulo 100; negative gives 0) as its packed BCD byte: 45 -> 0x45.
std::uint8_t NumberToBcd(int value);
// `count` BCD bytes of a number, least significant pair first (1234, 3 -> 34 12 00);
// digits beyond the bytes are dropped.
Bytes NumberToBcdBytes(std::uint64_t value, int count);
// The number held by `count` reply bytes from `first` (least significant first,
// offset removed); empty when a byte is not BCD or the bytes are not all there.
std::optional<std::uint64_t> ReplyBcdNumber(const Bytes& data, std::size_t first,
                                            std::size_t count);
// The texts of `count` reply bytes from `first`, joined from the last byte to the
// first: a BCD value shows its decimal digits, a byte that is not BCD shows its
// two hexadecimal digits (ReplyByteToHex). Empty when the bytes are not all there.
std::optional<QString> ReplyDigits(const Bytes& data, std::size_t first, std::size_t count);

// ---- Clock --------------------------------------------------------------------

// A UTC time turned into Beijing time (UTC+8) as the meters keep it: the date
// rolls over with the hours; year is its last two digits, weekday 0 is Sunday.
struct BeijingTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int weekday = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};
BeijingTime ToBeijingTime(const QDateTime& utc);
// ss mm hh DD MM YY as BCD bytes: the data of a clock setting.
Bytes BeijingClockBytes(const QDateTime& utc);
// WW DD MM YY and ss mm hh as BCD bytes: the data of separate date and time writes.
Bytes BeijingDateBytes(const QDateTime& utc);
Bytes BeijingTimeBytes(const QDateTime& utc);

struct CycleSettings;
// The broadcast clock setting: six address bytes 0x99, control 0x08, the clock
// bytes of `utc`, with the preamble and trailer of the settings.
Bytes BroadcastClockFrame(const QDateTime& utc, const CycleSettings& settings);

// ---- Password blocks ----------------------------------------------------------

// A level byte and three bytes of a six-digit password (padded on the left with
// "0", pairs at 4, 2, 0).
Bytes LevelPasswordBlock(std::uint8_t level, const QString& password);
// Four bytes of an eight-digit password (padded on the left with "0", pairs at 6,
// 4, 2, 0).
Bytes EightDigitPasswordBlock(const QString& password);
// Three bytes of a six-digit password without a level byte (padded on the left
// with "0", pairs at 4, 2, 0).
Bytes ThreeBytePassword(const QString& password);

// ---- Reply layouts ------------------------------------------------------------

// A byte pattern says how reply data bytes make a field text: "B3B2B1B0" joins the
// texts (ReplyByteToHex) of data bytes 3, 2, 1 and 0; every other character is
// copied as it stands ("B1B0  B3B2", "B3B2B1B0,B7B6B5B4").

// Highest data byte the pattern uses, plus one (0 for a pattern without bytes).
int PatternBytesNeeded(std::string_view pattern);
// The pattern of a value of `count` bytes starting at data byte `first`, last byte
// first: (0, 4) gives "B3B2B1B0", (6, 2) gives "B7B6"; empty when count < 1.
std::string ValuePattern(int first, int count);
// The field text of the pattern; empty when the data is shorter than the pattern
// needs (nothing is read past its end).
std::optional<QString> RenderPattern(std::string_view pattern, const Bytes& data);

// One field a reply fills: the screen's field number and its byte pattern.
struct LayoutField {
    int field = -1;
    const char* pattern = nullptr;
};
using Layout = std::span<const LayoutField>;

// Data bytes a layout needs: the most any of its patterns uses.
int LayoutBytesNeeded(Layout layout);

// The data identifier and data bytes (after the identifier, offset kept) of an
// accepted normal read reply: control 0x81, at least the identifier, and all L
// data bytes present. Empty for any other frame.
struct ReadReply {
    std::uint16_t di = 0;
    Bytes data;
};
std::optional<ReadReply> ParseReadReply(const Bytes& frame);

enum class DecodeResult {
    Filled,    // every field of the identifier's layout was set
    Unknown,   // no layout for the identifier: nothing changed
    TooShort,  // the reply is shorter than the layout: nothing changed
};
// Finds the identifier's layout with `layoutOf` (an empty layout: unknown) and, if
// the data holds every byte it uses, hands each field's text to `fill`.
template <class LayoutOf, class Fill>
DecodeResult DecodeByIdentifier(std::uint16_t di, const Bytes& data, LayoutOf&& layoutOf,
                                Fill&& fill) {
    const Layout layout = layoutOf(di);
    if (layout.empty()) return DecodeResult::Unknown;
    if (static_cast<int>(data.size()) < LayoutBytesNeeded(layout)) return DecodeResult::TooShort;
    for (const LayoutField& part : layout) {
        if (!part.pattern) continue;
        if (const std::optional<QString> text = RenderPattern(part.pattern, data))
            fill(part.field, *text);
    }
    return DecodeResult::Filled;
}

// ---- Month codes --------------------------------------------------------------

// The identifiers of monthly blocks kept beyond the first months: `perMonth`
// consecutive codes per month from `firstMonth` to `lastMonth`, counted from
// `first` in steps of 0x10 and skipping every code whose second-to-last digit is
// F (D7EF is followed by D80F).
struct MonthCodes {
    std::uint16_t first = 0;
    int firstMonth = 0;
    int lastMonth = 0;
    int perMonth = 1;

    // The code of `column` (0 .. perMonth-1) of `month`; empty outside the range.
    std::optional<std::uint16_t> code(int month, int column) const;
    // The month and column of a code; false when it is not one of these codes.
    bool find(std::uint16_t di, int& month, int& column) const;
};

// The code `steps` places after `code` in the sequence above.
std::uint16_t StepMonthCode(std::uint16_t code, int steps);

}  // namespace quarvel
