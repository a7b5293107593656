/*
 * Finds meters on one serial port by sending address-read requests and sorting the answers. For
 * each rate and format, run sets the line and asks the broadcast address; on a collision it hands
 * off to search, which fixes the address one BCD byte at a time with the higher bytes wildcarded,
 * going one byte deeper under any prefix that still collides. ask writes one request and gathers
 * its reply window, and classify reduces those bytes to silent, one clean address, a collision or
 * garbage. found records each new meter with the current rate and format. out() is checked between
 * steps, and once the stop request or the budget trips, its flag stays set so the loops wind down.
 */
#include "Scan.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <set>

#include "common/platform/Clock.h"

namespace cli {

namespace {

// Frame delimiters: each answer frame carries kStart before and after its six address bytes and
// ends with kEnd.
constexpr std::uint8_t kStart = 0x68;
constexpr std::uint8_t kEnd = 0x16;
// Wildcard fills the address bytes a search pattern leaves open; broadcast fills all six bytes in
// the first request of each pass.
constexpr std::uint8_t kWildcard = 0xAA;
constexpr std::uint8_t kBroadcast = 0x99;
// Every wait looks at the stop request at least this often.
constexpr int kStopCheckMs = 50;
// A reply is over when the line stays quiet this long after its last byte.
constexpr int kQuietMs = 30;
// Caps one answer window, so a line that never falls quiet still ends the read.
constexpr std::size_t kMaxReplyBytes = 600;

using Address = std::array<std::uint8_t, 6>;

// Wire order is lowest byte first, so the text prints byte 5 first as two hex digits: wire 78 56
// 34 12 00 00 reads "000012345678".
QString addressText(const Address& wire) {
    QString text;
    for (int i = 5; i >= 0; --i) text += QStringLiteral("%1").arg(wire[i], 2, 16, QLatin1Char('0'));
    return text.toUpper();
}

// The verdict on one answer window: address is the first valid answer frame's address, and replyMs
// is the time to the first byte, or 0 when nothing came.
struct Heard {
    enum class Kind { Silent, Clean, Collision, Garbage } kind = Kind::Silent;
    Address address{};
    qint64 replyMs = 0;
};

// What the bytes of one answer window say: one meter, several, or noise.
Heard classify(const platform::Bytes& bytes) {
    // Checked frame layout: start, six address bytes, start, control, length L, L data bytes, an
    // 8-bit sum of everything from the first start through the data, then end, for 12 + L bytes in
    // all.
    Heard h;
    if (bytes.empty()) return h;
    std::vector<Address> frames;
    std::vector<bool> used(bytes.size(), false);
    bool skeleton = false;
    // The bound stops nine bytes short of the end, so the length byte at i + 9 can always be read.
    for (std::size_t i = 0; i + 9 < bytes.size(); ++i) {
        if (bytes[i] != kStart || bytes[i + 7] != kStart) continue;
        // skeleton records two start bytes seven apart even when the frame fails the later checks;
        // that turns a window with no valid frame into a collision rather than garbage.
        skeleton = true;
        const std::size_t length = bytes[i + 9];
        const std::size_t total = 12 + length;
        // A frame cut off by the end of the window is skipped, not partly read.
        if (i + total > bytes.size()) continue;
        std::uint8_t sum = 0;
        for (std::size_t k = i; k < i + 10 + length; ++k) sum = static_cast<std::uint8_t>(sum + bytes[k]);
        if (sum != bytes[i + 10 + length] || bytes[i + 11 + length] != kEnd) continue;
        if (!(bytes[i + 8] & 0x80)) continue;  // a request (an echo), not an answer
        Address a;
        std::copy(bytes.begin() + static_cast<long>(i) + 1, bytes.begin() + static_cast<long>(i) + 7, a.begin());
        frames.push_back(a);
        // Marks the frame's bytes and jumps past it: with L = 2 the frame spans 14 bytes, so i
        // moves on 13 and the loop's step adds 1.
        std::fill(used.begin() + static_cast<long>(i), used.begin() + static_cast<long>(i + total), true);
        i += total - 1;
    }
    // Any byte outside the frames other than FE or 00 makes the window unclean, so one meter's
    // frame plus noise counts as a collision.
    bool junk = false;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (!used[i] && bytes[i] != 0xFE && bytes[i] != 0x00) junk = true;
    if (!frames.empty()) {
        // Several valid frames from one address still count as one clean meter; one differing
        // address makes a collision.
        const bool same = std::all_of(frames.begin(), frames.end(), [&](const Address& a) { return a == frames.front(); });
        h.kind = same && !junk ? Heard::Kind::Clean : Heard::Kind::Collision;
        h.address = frames.front();
        return h;
    }
    // With no valid answer frame, a non-empty window is garbage, even if it holds only FE or 00
    // bytes, unless a frame skeleton was seen.
    h.kind = skeleton ? Heard::Kind::Collision : Heard::Kind::Garbage;
    return h;
}

// Holds one scan's state. m_options and m_stop are held by reference, so the caller's objects must
// outlive the Scanner, as they do in scanPort.
class Scanner {
public:
    Scanner(platform::SerialPort& port, platform::Clock& clock, const ScanOptions& options,
            const std::function<bool()>& stop)
        : m_port(port), m_clock(clock), m_options(options), m_stop(stop), m_start(clock.tickMs()) {}

    ScanResult run();

private:
    // Both flags stick, so once either is set, each later call returns true. The budget counts
    // from construction, across all rates and formats.
    bool out() {
        if (m_stop && m_stop()) m_result.interrupted = true;
        if (m_clock.tickMs() - m_start >= m_options.budgetMs) m_result.budgetSpent = true;
        return m_result.interrupted || m_result.budgetSpent;
    }
    Heard ask(const Address& to);
    void search(Address prefix, int depth);
    void found(const Address& a, qint64 replyMs, bool shared);

    platform::SerialPort& m_port;
    platform::Clock& m_clock;
    const ScanOptions& m_options;
    const std::function<bool()>& m_stop;
    const std::int64_t m_start;
    ScanResult m_result;
    // m_rate and m_format are the line settings of the pass in progress, and each found entry is
    // stamped with them.
    int m_rate = 0;
    QString m_format;
    // Per-pass counts used for the tried entry; m_result.requests counts the whole scan.
    int m_formatFound = 0;
    int m_requests = 0;
};

// Sends one request and gathers its answer window. Until the first byte the limit is
// replyTimeoutMs from the send; after that, the window ends kQuietMs after the latest byte. With
// replyTimeoutMs 500 and bytes at 120 and 180 ms, the window closes at 210 ms and replyMs is 120.
Heard Scanner::ask(const Address& to) {
    ++m_requests;
    ++m_result.requests;
    // Drops leftover input so the tail of an earlier window does not join this one; answers that
    // arrive late can still land here, and search handles that case.
    m_port.purgeInput();
    for (std::uint8_t b : scanRequest(to, m_options.preamble))
        if (!m_port.writeByte(b)) return {};
    m_port.drain();
    // The timer starts only after drain, so replyMs leaves out the time spent sending.
    const std::int64_t sent = m_clock.tickMs();
    platform::Bytes bytes;
    std::int64_t firstAt = -1, lastAt = sent;
    for (;;) {
        // On a stop request, the bytes gathered so far are still classified.
        if (m_stop && m_stop()) {
            m_result.interrupted = true;
            break;
        }
        const std::int64_t now = m_clock.tickMs();
        const std::int64_t deadline = bytes.empty() ? sent + m_options.replyTimeoutMs : lastAt + kQuietMs;
        if (now >= deadline || bytes.size() >= kMaxReplyBytes) break;
        std::uint8_t byte = 0;
        // Each read waits at most kStopCheckMs, so a stop request is seen within 50 ms even during
        // a long reply timeout.
        const int wait = static_cast<int>(std::min<std::int64_t>(deadline - now, kStopCheckMs));
        const platform::ReadResult r = m_port.readByte(byte, wait);
        // A read error ends the window; a timeout only loops back to recheck the deadline.
        if (r == platform::ReadResult::Error) break;
        if (r != platform::ReadResult::Byte) continue;
        lastAt = m_clock.tickMs();
        if (firstAt < 0) firstAt = lastAt;
        bytes.push_back(byte);
    }
    Heard h = classify(bytes);
    h.replyMs = firstAt < 0 ? 0 : firstAt - sent;
    return h;
}

// Ignores an address already listed at the same rate and format, but lists the same meter again at
// another rate or format. m_formatFound counts only new entries, and run uses it to report meters.
void Scanner::found(const Address& a, qint64 replyMs, bool shared) {
    const QString text = addressText(a);
    for (const ScanFound& f : m_result.found)
        if (f.address == text && f.rate == m_rate && f.format == m_format) return;
    m_result.found.push_back(ScanFound{text, m_rate, m_format, replyMs, shared});
    ++m_formatFound;
}

// Sets byte depth of the address to each BCD value in turn; prefix supplies the bytes below it and
// wildcards fill the bytes above. Each level sends up to 100 requests, and the recursion goes at
// most six levels deep.
void Scanner::search(Address prefix, int depth) {
    // BCD address digits: 00..99 at each byte, lowest byte first.
    for (int v = 0; v <= 0x99 && !out(); ++v) {
        // Skips values whose low digit is above 9, so 0x19 is followed by 0x20, giving 100 values
        // from 00 to 99.
        if ((v & 0x0F) > 9) continue;
        Address to = prefix;
        to[depth] = static_cast<std::uint8_t>(v);
        for (int k = depth + 1; k < 6; ++k) to[k] = kWildcard;
        // under tells whether an answer's address matches this pattern on each byte fixed so far.
        const auto under = [&](const Heard& heard) {
            for (int k = 0; k <= depth; ++k)
                if (heard.address[k] != to[k]) return false;
            return true;
        };
        Heard h = ask(to);
        if (h.kind == Heard::Kind::Clean && !under(h) && !out()) {
            // An answer from outside the pattern came late to an earlier request:
            // that meter is checked at its own address, and this pattern asked again.
            const Heard own = ask(h.address);
            if (own.kind == Heard::Kind::Clean && own.address == h.address)
                found(h.address, own.replyMs, false);
            h = ask(to);
            // If the pattern still draws an answer from outside it, the pattern is searched deeper
            // as a collision.
            if (h.kind == Heard::Kind::Clean && !under(h)) h.kind = Heard::Kind::Collision;
        }
        // An interrupt during any ask ends this level at once; a spent budget is caught by out()
        // in the loop condition.
        if (m_result.interrupted) return;
        switch (h.kind) {
            case Heard::Kind::Silent:
                break;
            case Heard::Kind::Clean:
                found(h.address, h.replyMs, false);
                break;
            case Heard::Kind::Collision:
            case Heard::Kind::Garbage:
                // At depth 5 all six bytes are fixed, so a collision there means several meters
                // share the address, and it is recorded once as shared.
                if (depth < 5)
                    search(to, depth + 1);
                else
                    found(to, h.replyMs, true);  // several meters share this address
                break;
        }
    }
}

// Tries every rate with every format, with formats as the inner loop. Passes reached after the
// scan is out are still listed as tried, with no requests and 0 ms.
ScanResult Scanner::run() {
    for (int rate : m_options.rates) {
        for (const QString& name : m_options.formats) {
            if (out()) {
                m_result.tried.push_back(ScanTried{rate, name,
                                                   m_result.interrupted ? QStringLiteral("interrupted")
                                                                        : QStringLiteral("budget"),
                                                   0, 0});
                continue;
            }
            ScanFormat format;
            parseScanFormat(name, format);
            platform::LineSettings line;
            // Reads the current line first, so settings not set here keep their values.
            m_port.getLine(line);
            line.baud = rate;
            line.dataBits = format.dataBits;
            line.parity = format.parity;
            line.stopBits = format.stopBits;
            line.parityCheck = false;
            m_port.setLine(line);
            // Per-pass state is reset before the first request because ask and found update it.
            m_rate = rate;
            m_format = format.name;
            m_formatFound = 0;
            m_requests = 0;
            const std::int64_t began = m_clock.tickMs();
            QString result;
            Address broadcast;
            broadcast.fill(kBroadcast);
            // Silence or garbage from the broadcast ends the pass without any search.
            const Heard h = ask(broadcast);
            switch (h.kind) {
                case Heard::Kind::Silent:
                    result = QStringLiteral("silent");
                    break;
                case Heard::Kind::Garbage:
                    result = QStringLiteral("garbage");
                    break;
                case Heard::Kind::Clean: {
                    // One clean answer is one meter; it must answer at its own address too.
                    const Heard again = ask(h.address);
                    if (again.kind == Heard::Kind::Clean && again.address == h.address) {
                        found(h.address, h.replyMs, false);
                        break;
                    }
                    [[fallthrough]];
                }
                case Heard::Kind::Collision: {
                    Address none;
                    none.fill(kWildcard);
                    search(none, 0);
                    break;
                }
            }
            // Passes that searched get their result here: interrupted comes before budget, then
            // meters if this pass found a new entry, otherwise collision.
            if (result.isEmpty()) {
                result = m_result.interrupted ? QStringLiteral("interrupted")
                         : m_result.budgetSpent ? QStringLiteral("budget")
                         : m_formatFound > 0    ? QStringLiteral("meters")
                                                : QStringLiteral("collision");
            }
            m_result.tried.push_back(ScanTried{rate, format.name, result, m_requests, m_clock.tickMs() - began});
        }
    }
    return m_result;
}

// Maps parity to the CHECK code that planTemplate writes; a value outside the five cases gets the
// same code as Even.
QString paritySettingCode(platform::Parity p) {
    switch (p) {
        case platform::Parity::None:
            return QStringLiteral("1");
        case platform::Parity::Odd:
            return QStringLiteral("2");
        case platform::Parity::Even:
            return QStringLiteral("3");
        case platform::Parity::Mark:
            return QStringLiteral("4");
        case platform::Parity::Space:
            return QStringLiteral("5");
    }
    return QStringLiteral("3");
}

}  // namespace

// Accepts data bits 5 to 8, parity N, E or O, and 1 or 2 stop bits, in any case and after
// trimming: " 8e1" gives name "8E1", 8 bits, Even, One. On false, out is left as it was.
bool parseScanFormat(const QString& text, ScanFormat& out) {
    static const QRegularExpression re(QStringLiteral("^([5-8])([NEO])([12])$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(text.trimmed());
    if (!m.hasMatch()) return false;
    out.name = text.trimmed().toUpper();
    out.dataBits = m.captured(1).toInt();
    const QChar p = m.captured(2).at(0).toUpper();
    out.parity = p == QLatin1Char('N')   ? platform::Parity::None
                 : p == QLatin1Char('E') ? platform::Parity::Even
                                         : platform::Parity::Odd;
    out.stopBits = m.captured(3) == QLatin1String("2") ? platform::StopBits::Two : platform::StopBits::One;
    return true;
}

platform::Bytes scanRequest(const std::array<std::uint8_t, 6>& wire, int preamble) {
    // A negative preamble gives no FE bytes.
    platform::Bytes frame(static_cast<std::size_t>(std::max(0, preamble)), 0xFE);
    const std::size_t start = frame.size();
    frame.push_back(kStart);
    frame.insert(frame.end(), wire.begin(), wire.end());
    frame.push_back(kStart);
    frame.push_back(0x01);  // read
    // Data length: the two identifier bytes that follow.
    frame.push_back(0x02);
    frame.push_back(0x32 + 0x33);  // C032, the meter address, low byte first
    // Each identifier byte is sent with 0x33 added: 0x32 becomes 0x65 and 0xC0 becomes 0xF3.
    frame.push_back(0xC0 + 0x33);
    // The checksum starts at the first start byte, so the FE preamble is outside it.
    std::uint8_t sum = 0;
    for (std::size_t i = start; i < frame.size(); ++i) sum = static_cast<std::uint8_t>(sum + frame[i]);
    frame.push_back(sum);
    frame.push_back(kEnd);
    return frame;
}

ScanResult scanPort(platform::SerialPort& port, platform::Clock& clock, const ScanOptions& options,
                    const std::function<bool()>& stop) {
    // Each call builds a fresh Scanner, so no state carries over from one scan to the next.
    Scanner scanner(port, clock, options, stop);
    return scanner.run();
}

// The shared, budget_spent and interrupted keys appear only when true; the top-level requests is
// the count for the whole scan.
QJsonObject scanJson(const QString& port, const ScanResult& result) {
    QJsonArray found, tried;
    for (const ScanFound& f : result.found) {
        QJsonObject o{{QStringLiteral("address"), f.address},
                      {QStringLiteral("rate"), f.rate},
                      {QStringLiteral("format"), f.format},
                      {QStringLiteral("reply_ms"), f.replyMs}};
        if (f.shared) o.insert(QStringLiteral("shared"), true);
        found.append(o);
    }
    for (const ScanTried& t : result.tried)
        tried.append(QJsonObject{{QStringLiteral("rate"), t.rate},
                                 {QStringLiteral("format"), t.format},
                                 {QStringLiteral("result"), t.result},
                                 {QStringLiteral("requests"), t.requests},
                                 {QStringLiteral("ms"), t.ms}});
    QJsonObject out{{QStringLiteral("port"), port},
                    {QStringLiteral("found"), found},
                    {QStringLiteral("tried"), tried},
                    {QStringLiteral("requests"), result.requests}};
    if (result.budgetSpent) out.insert(QStringLiteral("budget_spent"), true);
    if (result.interrupted) out.insert(QStringLiteral("interrupted"), true);
    return out;
}

// Meters are named M1, M2 and so on in found order, each with the port, its address, and its rate
// and format as setting strings. Steps and checks start empty.
QJsonObject planTemplate(const QString& port, const ScanResult& result) {
    QJsonArray meters;
    int n = 0;
    for (const ScanFound& f : result.found) {
        ScanFormat format;
        parseScanFormat(f.format, format);
        meters.append(QJsonObject{
            {QStringLiteral("name"), QStringLiteral("M%1").arg(++n)},
            {QStringLiteral("port"), port},
            {QStringLiteral("address"), f.address},
            {QStringLiteral("settings"),
             QJsonObject{{QStringLiteral("BAUD"), QString::number(f.rate)},
                         {QStringLiteral("DATA"), QString::number(format.dataBits)},
                         {QStringLiteral("CHECK"), paritySettingCode(format.parity)},
                         {QStringLiteral("STOP"),
                          format.stopBits == platform::StopBits::Two ? QStringLiteral("20") : QStringLiteral("10")}}}});
    }
    return QJsonObject{{QStringLiteral("meters"), meters},
                       {QStringLiteral("steps"), QJsonArray{}},
                       {QStringLiteral("checks"), QJsonArray{}}};
}

}  // namespace cli
