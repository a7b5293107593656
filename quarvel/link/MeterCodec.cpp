/*
 * Converts between screen texts and DL/T 645 frame bytes. Padding and hexadecimal pair reading
 * build addresses, passwords and BCD request data, while reply bytes are read back with their 0x33
 * offset removed. Clock helpers shift a UTC time by eight hours and pack it as BCD for clock
 * frames, which BuildRequest wraps. Reply decoding starts from ParseReadReply, then renders byte
 * patterns whose "B<n>" indices PatternIndex reads. Month codes step by 0x10 and skip codes whose
 * second-to-last nibble is F.
 */
#include "quarvel/link/MeterCodec.h"

#include <algorithm>

#include "quarvel/link/CommandCycle.h"
#include "quarvel/link/Communication.h"

namespace quarvel {

namespace {

constexpr int kAddressLength = 12;
constexpr std::uint8_t kDataOffset = 0x33;
// A byte index in a pattern above this is treated as unreachable: no reply is that long.
constexpr int kMaxPatternIndex = 1 << 16;

// Unsigned wrap keeps every byte defined: 0x32 gives 0xFF.
std::uint8_t Unoffset(std::uint8_t byte) {
    return static_cast<std::uint8_t>(byte - kDataOffset);
}

// Reads the byte index after a 'B' at pattern[pos]; advances pos past its digits.
// A 'B' without digits means byte 0.
int PatternIndex(std::string_view pattern, std::size_t& pos) {
    int index = 0;
    // Leaves pos on the last digit, so the caller's ++pos steps past it: "B12" gives 12 with pos
    // on the '2'.
    while (pos + 1 < pattern.size() && pattern[pos + 1] >= '0' && pattern[pos + 1] <= '9') {
        ++pos;
        // Clamping at each digit keeps a long digit run, and the +1 in PatternBytesNeeded, from
        // overflowing int.
        index = std::min(index * 10 + (pattern[pos] - '0'), kMaxPatternIndex);
    }
    return index;
}

}  // namespace

QString PadText(const QString& text, int width, QChar fill, PadSide side) {
    // A width at or below the text size, zero or negative included, returns the text unchanged, so
    // QString never gets a negative count.
    if (text.size() >= width) return text;
    const QString padding(width - text.size(), fill);
    return side == PadSide::Left ? padding + text : text + padding;
}

QString PadLeft(const QString& text, int width, QChar fill) {
    return PadText(text, width, fill, PadSide::Left);
}

QString PadRight(const QString& text, int width, QChar fill) {
    return PadText(text, width, fill, PadSide::Right);
}

Bytes PairBytes(const QString& text, std::initializer_list<int> positions) {
    Bytes bytes;
    bytes.reserve(positions.size());
    for (const int position : positions)
        bytes.push_back(CCommunication::HexToByte(text.mid(position, 2)));
    return bytes;
}

Bytes PairsLowFirst(const QString& text, int pairs) {
    Bytes bytes;
    // Pairs are read from the last down: for "123456" and 3 pairs, mid(4) "56", mid(2) "34",
    // mid(0) "12".
    for (int pair = pairs - 1; pair >= 0; --pair)
        bytes.push_back(CCommunication::HexToByte(text.mid(pair * 2, 2)));
    return bytes;
}

Bytes AddressBytes(const QString& paddedAddress) {
    return PairsLowFirst(paddedAddress, kAddressLength / 2);
}

QString AddressText(const Bytes& addressBytes) {
    if (addressBytes.size() != kAddressLength / 2) return {};
    QString text;
    text.reserve(kAddressLength);
    // Reverse order undoes AddressBytes' low-first order, so a twelve-digit hexadecimal address
    // round-trips in upper case.
    for (auto it = addressBytes.rbegin(); it != addressBytes.rend(); ++it) AppendHexText(text, *it);
    return text;
}

bool IsBcdByte(std::uint8_t value) {
    return (value & 0x0F) <= 9 && (value >> 4) <= 9;
}

std::uint8_t NumberToBcd(int value) {
    // Values above 99 keep their last two digits: 123 gives 23, then 0x23.
    const int twoDigits = value < 0 ? 0 : value % 100;
    return static_cast<std::uint8_t>((twoDigits / 10) << 4 | twoDigits % 10);
}

Bytes NumberToBcdBytes(std::uint64_t value, int count) {
    Bytes bytes;
    for (int i = 0; i < count; ++i) {
        // Each round takes the lowest two decimal digits: 1234 with count 3 gives 0x34, 0x12, then
        // 0x00.
        bytes.push_back(NumberToBcd(static_cast<int>(value % 100)));
        value /= 100;
    }
    return bytes;
}

std::optional<std::uint64_t> ReplyBcdNumber(const Bytes& data, std::size_t first,
                                            std::size_t count) {
    // More than 19 digits would not fit; no field of any screen is that long.
    if (count > 9 || first > data.size() || count > data.size() - first) return std::nullopt;
    std::uint64_t value = 0;
    // Walks from the last byte down because the most significant pair is stored last: 0x67 0x45
    // unoffset to 0x34 0x12 and give 1234.
    for (std::size_t i = count; i-- > 0;) {
        const std::uint8_t byte = Unoffset(data[first + i]);
        if (!IsBcdByte(byte)) return std::nullopt;
        value = value * 100 + (byte >> 4) * 10 + (byte & 0x0F);
    }
    return value;
}

std::optional<QString> ReplyDigits(const Bytes& data, std::size_t first, std::size_t count) {
    if (first > data.size() || count > data.size() - first) return std::nullopt;
    QString text;
    for (std::size_t i = count; i-- > 0;) text += ReplyByteToHex(data[first + i]);
    return text;
}

BeijingTime ToBeijingTime(const QDateTime& utc) {
    // addSecs does the calendar arithmetic: day, month and year roll over with the hours.
    const QDateTime local = utc.toUTC().addSecs(8 * 3600);
    const QDate date = local.date();
    const QTime time = local.time();
    BeijingTime t;
    t.year = date.year() % 100;
    t.month = date.month();
    t.day = date.day();
    // The % 7 turns Sunday's 7 into 0 and leaves Monday to Saturday as 1 to 6.
    t.weekday = date.dayOfWeek() % 7;  // Qt: Monday 1 .. Sunday 7
    t.hour = time.hour();
    t.minute = time.minute();
    t.second = time.second();
    return t;
}

Bytes BeijingClockBytes(const QDateTime& utc) {
    const BeijingTime t = ToBeijingTime(utc);
    return {NumberToBcd(t.second), NumberToBcd(t.minute), NumberToBcd(t.hour),
            NumberToBcd(t.day),    NumberToBcd(t.month),  NumberToBcd(t.year)};
}

Bytes BeijingDateBytes(const QDateTime& utc) {
    const BeijingTime t = ToBeijingTime(utc);
    return {NumberToBcd(t.weekday), NumberToBcd(t.day), NumberToBcd(t.month), NumberToBcd(t.year)};
}

Bytes BeijingTimeBytes(const QDateTime& utc) {
    const BeijingTime t = ToBeijingTime(utc);
    return {NumberToBcd(t.second), NumberToBcd(t.minute), NumberToBcd(t.hour)};
}

Bytes BroadcastClockFrame(const QDateTime& utc, const CycleSettings& settings) {
    // The twelve-9 address text gives the six 0x99 address bytes, and 0x08 is the control byte.
    return BuildRequest(BuildAddressHeader(QStringLiteral("999999999999")), 0x08,
                        BeijingClockBytes(utc), settings);
}

Bytes LevelPasswordBlock(std::uint8_t level, const QString& password) {
    Bytes block{level};
    const Bytes digits = ThreeBytePassword(password);
    block.insert(block.end(), digits.begin(), digits.end());
    return block;
}

Bytes EightDigitPasswordBlock(const QString& password) {
    // Padding to eight characters and then reading pairs 6, 4, 2, 0 puts the last digits first:
    // "1234" becomes "00001234", giving 34 12 00 00.
    return PairBytes(PadLeft(password, 8), {6, 4, 2, 0});
}

Bytes ThreeBytePassword(const QString& password) {
    return PairBytes(PadLeft(password, 6), {4, 2, 0});
}

int PatternBytesNeeded(std::string_view pattern) {
    int needed = 0;
    for (std::size_t pos = 0; pos < pattern.size(); ++pos)
        if (pattern[pos] == 'B') needed = std::max(needed, PatternIndex(pattern, pos) + 1);
    return needed;
}

std::string ValuePattern(int first, int count) {
    std::string pattern;
    // The index >= 0 test keeps a negative first from naming bytes; a count below 1 leaves the
    // loop empty.
    for (int index = first + count - 1; index >= first && index >= 0; --index)
        pattern += 'B' + std::to_string(index);
    return pattern;
}

std::optional<QString> RenderPattern(std::string_view pattern, const Bytes& data) {
    // Checked once up front, so the data[index] below stays in range.
    if (static_cast<std::size_t>(PatternBytesNeeded(pattern)) > data.size()) return std::nullopt;
    QString text;
    for (std::size_t pos = 0; pos < pattern.size(); ++pos) {
        if (pattern[pos] != 'B') {
            text += QLatin1Char(pattern[pos]);
            continue;
        }
        const int index = PatternIndex(pattern, pos);
        text += ReplyByteToHex(data[static_cast<std::size_t>(index)]);
    }
    return text;
}

int LayoutBytesNeeded(Layout layout) {
    int needed = 0;
    for (const LayoutField& part : layout)
        if (part.pattern) needed = std::max(needed, PatternBytesNeeded(part.pattern));
    return needed;
}

std::optional<ReadReply> ParseReadReply(const Bytes& frame) {
    // 0x68 A0..A5 0x68 C L DI0 DI1 data...
    if (frame.size() < 12 || frame[8] != 0x81) return std::nullopt;
    const std::size_t length = frame[9];
    // L counts the identifier and the data, so the data spans 12 .. 10+L; L = 6 gives four data
    // bytes.
    if (length < 2 || frame.size() < 10 + length) return std::nullopt;
    ReadReply reply;
    // DI1 at frame[11] is the high byte: 0x43 and 0x33 unoffset to 0x10 and 0x00, giving di
    // 0x0010.
    reply.di = static_cast<std::uint16_t>(Unoffset(frame[11]) << 8 | Unoffset(frame[10]));
    reply.data.assign(frame.begin() + 12, frame.begin() + 10 + static_cast<long>(length));
    return reply;
}

std::uint16_t StepMonthCode(std::uint16_t code, int steps) {
    for (int i = 0; i < steps; ++i) {
        code = static_cast<std::uint16_t>(code + 0x10);
        // Landing on an F nibble adds a second 0x10: D7EF steps to D7FF, then to D80F.
        if (((code >> 4) & 0x0F) == 0x0F) code = static_cast<std::uint16_t>(code + 0x10);
    }
    return code;
}

std::optional<std::uint16_t> MonthCodes::code(int month, int column) const {
    if (month < firstMonth || month > lastMonth || column < 0 || column >= perMonth)
        return std::nullopt;
    // Codes are counted month by month: with firstMonth 3 and perMonth 2, month 4 column 1 is
    // three steps from first.
    return StepMonthCode(first, (month - firstMonth) * perMonth + column);
}

bool MonthCodes::find(std::uint16_t di, int& month, int& column) const {
    if (perMonth < 1) return false;
    // A linear walk over every code in the range; an empty range gives count ≤ 0 and returns
    // false.
    const int count = (lastMonth - firstMonth + 1) * perMonth;
    std::uint16_t candidate = first;
    for (int i = 0; i < count; ++i, candidate = StepMonthCode(candidate, 1)) {
        if (candidate != di) continue;
        month = firstMonth + i / perMonth;
        column = i % perMonth;
        return true;
    }
    return false;
}

}  // namespace quarvel
