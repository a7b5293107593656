/*
 * Simulates meters sharing one RS-485 line. onHostByte compares the host's heard settings with the
 * bus's rate and format. If they match, it feeds the byte to every MeterSim and collects their
 * planned replies. If not, each meter hears a garbled byte, while m_requests rebuilds the request
 * so each addressed meter sends back a scrambled copy of it. Overlapping replies are ANDed by mix
 * and delivered on the MemoryLine. m_mutex guards the list and settings but is released before any
 * meter is called.
 */
#include "MeterBus.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <QRegularExpression>
#include <algorithm>
#include <array>

namespace sim {

namespace {

constexpr std::uint8_t kStart = 0x68;
// An address byte of AA matches any value in its position.
constexpr std::uint8_t kWildcard = 0xAA;
constexpr std::uint8_t kBroadcast = 0x99;
// A mismatched receiver's garbage starts about when the meter's answer would.
constexpr std::int64_t kGarbageDelayMs = 20;

// The address bytes in wire order (A0 first) of a twelve-digit text.
std::array<std::uint8_t, 6> wireAddress(const QString& text) {
    std::array<std::uint8_t, 6> out{};
    // A text of any other length leaves all six bytes zero. "000000001234" gives 34 12 00 00 00
    // 00.
    for (int i = 0; i < 6 && text.size() == 12; ++i)
        out[5 - i] = static_cast<std::uint8_t>(text.mid(2 * i, 2).toUInt(nullptr, 16));
    return out;
}

// Whether a meter at `own` takes a request frame as addressed to it.
bool addressedTo(const Bytes& frame, const std::array<std::uint8_t, 6>& own) {
    if (frame.size() < 8) return false;
    // Six 0x99 bytes are the broadcast address, taken by every meter.
    if (std::all_of(frame.begin() + 1, frame.begin() + 7, [](std::uint8_t b) { return b == kBroadcast; }))
        return true;
    for (int i = 0; i < 6; ++i)
        if (frame[1 + i] != kWildcard && frame[1 + i] != own[i]) return false;
    return true;
}

// Replies that overlap on the line: byte by byte, the dominant level wins.
std::vector<PlannedByte> mix(const std::vector<std::vector<PlannedByte>>& replies) {
    std::size_t length = 0;
    // The result is as long as the longest reply. Shorter replies stop contributing past their
    // end.
    for (const auto& r : replies) length = std::max(length, r.size());
    std::vector<PlannedByte> out;
    for (std::size_t i = 0; i < length; ++i) {
        // 0xFF is the identity for AND, and the latest time among the overlapping bytes is kept.
        // For example, 0x35 and 0x36 give 0x34.
        PlannedByte mixed{0xFF, 0};
        for (const auto& r : replies) {
            if (i >= r.size()) continue;
            mixed.byte &= r[i].byte;
            mixed.atMs = std::max(mixed.atMs, r[i].atMs);
        }
        out.push_back(mixed);
    }
    return out;
}

// Whether this system's pseudo-terminals keep the parity and data bits a
// program sets (Linux forces 8 bits without parity), tried once on a scratch terminal.
bool terminalsKeepFormat() {
    // The static lambda runs the test once per process. Later calls return the stored answer.
    static const bool keeps = [] {
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0) return false;
        bool kept = false;
        char name[128] = {};
        if (grantpt(master) == 0 && unlockpt(master) == 0 && ptsname_r(master, name, sizeof name) == 0) {
            const int slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
            termios t{};
            if (slave >= 0 && tcgetattr(slave, &t) == 0) {
                // Asks for seven data bits with parity. The terminal keeps the format only if it
                // reads back exactly that.
                t.c_cflag = (t.c_cflag & ~CSIZE) | CS7 | PARENB;
                termios back{};
                kept = tcsetattr(slave, TCSANOW, &t) == 0 && tcgetattr(slave, &back) == 0 &&
                       (back.c_cflag & PARENB) && (back.c_cflag & CSIZE) == CS7;
            }
            // The slave closes whenever it opened, and the master closes on every path after
            // opening.
            if (slave >= 0) ::close(slave);
        }
        ::close(master);
        return kept;
    }();
    return keeps;
}

int rateOfSpeed(speed_t speed) {
    struct Pair {
        speed_t code;
        int rate;
    };
    static constexpr Pair kRates[] = {{B300, 300},   {B600, 600},   {B1200, 1200},   {B2400, 2400},
                                      {B4800, 4800}, {B9600, 9600}, {B19200, 19200}, {B38400, 38400},
                                      {B57600, 57600}, {B115200, 115200}};
    for (const Pair& p : kRates)
        if (p.code == speed) return p.rate;
    // Speeds not listed give 0, which HeardLine treats as an unknown rate.
    return 0;
}

}  // namespace

HeardLine probeTerminal(int fd) {
    HeardLine out;
    termios t{};
    // An invalid descriptor or a failed read leaves every field unknown, so nothing is compared.
    if (fd < 0 || tcgetattr(fd, &t) != 0) return out;
    out.baud = rateOfSpeed(cfgetospeed(&t));
    out.stopBits = (t.c_cflag & CSTOPB) ? platform::StopBits::Two : platform::StopBits::One;
    if (terminalsKeepFormat()) {
        const tcflag_t size = t.c_cflag & CSIZE;
        // CS8, or any other value, maps to 8.
        out.dataBits = size == CS5 ? 5 : size == CS6 ? 6 : size == CS7 ? 7 : 8;
        out.parity = !(t.c_cflag & PARENB) ? platform::Parity::None
                     : (t.c_cflag & PARODD) ? platform::Parity::Odd
                                            : platform::Parity::Even;
    }
    return out;
}

std::optional<LineFormat> parseLineFormat(const QString& text) {
    // Anchored and case-insensitive: "7e2" is accepted, "8E1 " is not.
    static const QRegularExpression re(QStringLiteral("^([5-8])([NEO])([12])$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch()) return std::nullopt;
    LineFormat f;
    f.dataBits = m.captured(1).toInt();
    // Upper-cased because the match ignores case.
    const QChar p = m.captured(2).at(0).toUpper();
    f.parity = p == QLatin1Char('N')   ? platform::Parity::None
               : p == QLatin1Char('E') ? platform::Parity::Even
                                       : platform::Parity::Odd;
    f.stopBits = m.captured(3) == QLatin1String("2") ? platform::StopBits::Two : platform::StopBits::One;
    return f;
}

QString lineFormatName(const LineFormat& format) {
    // Mark and Space get letters too, although parseLineFormat never produces them.
    const QChar parity = format.parity == platform::Parity::None   ? QLatin1Char('N')
                         : format.parity == platform::Parity::Even ? QLatin1Char('E')
                         : format.parity == platform::Parity::Odd  ? QLatin1Char('O')
                         : format.parity == platform::Parity::Mark ? QLatin1Char('M')
                                                                   : QLatin1Char('S');
    return QStringLiteral("%1%2%3")
        .arg(format.dataBits)
        .arg(parity)
        .arg(format.stopBits == platform::StopBits::One ? 1 : 2);
}

MeterSim& MeterBus::add(std::unique_ptr<MeterSim> meter) {
    std::lock_guard lock(m_mutex);
    m_meters.push_back(std::move(meter));
    // The reference stays valid when the vector grows, because the meter lives behind its
    // unique_ptr.
    return *m_meters.back();
}

std::size_t MeterBus::size() const {
    std::lock_guard lock(m_mutex);
    return m_meters.size();
}

MeterSim& MeterBus::meter(std::size_t i) {
    std::lock_guard lock(m_mutex);
    // at throws for an index past the end.
    return *m_meters.at(i);
}

void MeterBus::setRate(int baud) {
    std::lock_guard lock(m_mutex);
    m_rate = baud;
}

void MeterBus::setFormat(std::optional<LineFormat> format) {
    std::lock_guard lock(m_mutex);
    m_format = format;
}

void MeterBus::setLineProbe(std::function<HeardLine()> probe) {
    std::lock_guard lock(m_mutex);
    m_probe = std::move(probe);
}

std::uint8_t MeterBus::garble(std::uint8_t byte) {
    // Sampled at the wrong rate or framing: never a start, end or preamble byte.
    return static_cast<std::uint8_t>((byte >> 1) | 0x80);
}

HeardLine MeterBus::heard() const {
    // Called from onHostByte with m_mutex already held, so it takes no lock of its own.
    if (m_probe) return m_probe();
    HeardLine out;
    // With neither a probe nor host settings, everything is unknown and the host counts as
    // matching.
    if (m_hostSettings) {
        out.baud = m_hostSettings->baud;
        out.dataBits = m_hostSettings->dataBits;
        out.parity = m_hostSettings->parity;
        out.stopBits = m_hostSettings->stopBits;
    }
    return out;
}

bool MeterBus::hostMatches() const {
    std::lock_guard lock(m_mutex);
    return m_matches;
}

void MeterBus::onLineSettings(const platform::LineSettings& settings) {
    std::vector<MeterSim*> meters;
    {
        std::lock_guard lock(m_mutex);
        m_hostSettings = settings;
        for (auto& m : m_meters) meters.push_back(m.get());
    }
    // Meters are called after the lock is released, so their handlers never run with the bus mutex
    // held.
    for (MeterSim* m : meters) m->onLineSettings(settings);
}

void MeterBus::onHostByte(std::uint8_t byte, std::int64_t tickMs, platform::MemoryLine& line) {
    std::vector<MeterSim*> meters;
    bool matches = true;
    {
        std::lock_guard lock(m_mutex);
        for (auto& m : m_meters) meters.push_back(m.get());
        const HeardLine host = heard();
        // A zero rate on either side means any rate.
        if (m_rate > 0 && host.baud > 0 && host.baud != m_rate) matches = false;
        if (m_format) {
            // Each part of the format is compared only when the line reveals it.
            if (host.dataBits && *host.dataBits != m_format->dataBits) matches = false;
            if (host.parity && *host.parity != m_format->parity) matches = false;
            if (host.stopBits && *host.stopBits != m_format->stopBits) matches = false;
        }
        m_matches = matches;
    }
    std::vector<std::vector<PlannedByte>> replies;
    if (matches) {
        for (MeterSim* m : meters) {
            std::vector<PlannedByte> planned = m->hear(byte, tickMs);
            // A meter that plans nothing adds no reply, so it cannot darken the mix.
            if (!planned.empty()) replies.push_back(std::move(planned));
        }
    } else {
        // The meters hear noise; the request, as the host meant it, still reaches
        // their receivers, and each meter it was addressed to answers garbage.
        for (MeterSim* m : meters) m->hear(garble(byte), tickMs);
        std::vector<Bytes> frames;
        {
            std::lock_guard lock(m_mutex);
            // The request is rebuilt only while mismatched, from the bytes exactly as the host
            // sent them.
            frames = m_requests.push(byte, tickMs);
        }
        for (const Bytes& frame : frames) {
            for (MeterSim* m : meters) {
                const auto own = wireAddress(m->address());
                if (!addressedTo(frame, own)) continue;
                std::vector<PlannedByte> garbage;
                for (std::size_t i = 0; i < frame.size(); ++i) {
                    std::uint8_t b = frame[i];
                    // The meter's own address replaces a wildcard or broadcast one. Byte 8, the
                    // control code, gets the reply direction bit 0x80.
                    if (i >= 1 && i <= 6) b = own[i - 1];
                    if (i == 8) b = static_cast<std::uint8_t>(b | 0x80);
                    // Every garbage byte is timed kGarbageDelayMs after the byte that completed
                    // the request.
                    garbage.push_back({garble(b), tickMs + kGarbageDelayMs});
                }
                replies.push_back(std::move(garbage));
            }
        }
    }
    if (replies.empty()) return;
    // A lone reply passes unchanged; only two or more go through mix.
    const std::vector<PlannedByte> out = replies.size() == 1 ? replies.front() : mix(replies);
    for (const PlannedByte& p : out) line.deliverToHost(p.byte, p.atMs);
}

}  // namespace sim
