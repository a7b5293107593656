#pragma once

#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "common/platform/Bytes.h"
#include "common/platform/MemoryLine.h"
#include "sim/FrameAssembler.h"

namespace platform {
class Clock;
}

namespace sim {

using platform::Bytes;

// How the meter misbehaves on one reply. Several faults may be combined.
struct Fault {
    bool silent = false;          // no reply at all
    int delayMs = -1;             // reply starts this long after the request (-1: normal)
    int pauseAfterBytes = -1;     // pause after this many reply bytes (preamble included) ...
    int pauseMs = 0;              // ... for this long
    int truncateTo = -1;          // send only the first N bytes (preamble and noise included)
    bool badChecksum = false;     // checksum off by one
    Bytes noiseBefore;            // bytes sent before the reply (after the FE preamble)
    bool extraByteAfter = false;  // one byte (0x00) after the closing 0x16
    int errorStatus = -1;         // answer with an error reply carrying this status byte
    int otherIdentifier = -1;     // answer a read with this identifier and its data instead
};

// One data item of the meter: its data bytes as the meter holds them (without
// the 0x33 offset, least significant byte first, as they go on the wire).
struct Item {
    Bytes data;
    bool writable = true;
};

// A request frame as the meter heard it.
struct Request {
    Bytes frame;  // from its first 0x68 to its 0x16
    std::uint8_t control = 0;
    Bytes data;              // with the 0x33 offset removed
    bool broadcast = false;  // sent to 99 99 99 99 99 99
};

// What the meter answers: control code and data without the 0x33 offset. The
// frame around it (own address, checksum, preamble) is added by the meter.
struct Reply {
    std::uint8_t control = 0;
    Bytes data;
    // The address field as it goes on the wire, when not the meter's own.
    std::optional<std::array<std::uint8_t, 6>> address = std::nullopt;
};

// One reply byte and the tick at which it goes on the line.
struct PlannedByte {
    std::uint8_t byte;
    std::int64_t atMs;
};

// How the meter checks the password block of a write, a clear and a password change.
enum class PasswordScheme {
    LevelAndThree,  // a level byte, then three bytes of a six-digit password (most suites)
    EightDigits,    // four bytes of an eight-digit password, no level
    ThreeBytes,     // three bytes of a six-digit password, no level
};

// Which frame addresses the meter takes as its own.
enum class AddressRule {
    Standard,  // its own address, AA pairs as wildcards; six 0x99 is the broadcast address
    Shanghai,  // its own address exactly; six 0xFF is the broadcast address
};

// Error status bits of an error reply.
constexpr std::uint8_t kStatusIllegalData = 0x01;
constexpr std::uint8_t kStatusUnknownItem = 0x02;
constexpr std::uint8_t kStatusBadPassword = 0x04;

// A DL/T 645 (1997) meter: two-byte data identifiers, 0x33 offset, FE preamble.
// It hears a request byte by byte and answers by scheduling the reply on the line.
// Every public call is thread-safe (a GUI may change faults while a link talks).
class MeterSim : public platform::LineDevice {
public:
    // A handler for one control code: gets every request that is addressed to this
    // meter or broadcast (Request::broadcast); nullopt keeps the meter silent.
    using CommandHandler = std::function<std::optional<Reply>(MeterSim&, const Request&)>;
    // Computes an item's data at read time; args are the request bytes after DI0 DI1.
    // nullopt answers as for an unknown item.
    using ReadHook = std::function<std::optional<Bytes>(const MeterSim&, const Bytes& args)>;
    // Takes a written value (password already checked); returns 0 to accept or an
    // error status byte to refuse.
    using WriteHook = std::function<std::uint8_t(MeterSim&, const Bytes& value)>;

    static constexpr int kLevels = 10;  // password levels 0..9

    // Starts as reset() leaves it.
    explicit MeterSim(platform::Clock& clock);

    // Back to the plain meter: address 000000000001, the built-in item table, the
    // live clock items, passwords "482913" for levels 0, 1 and 2 (level + three
    // bytes, lowest pair first), the standard address rule, two FE bytes before
    // each reply, a 20 ms reply delay, no byte spacing, no handlers, hooks or
    // faults, the clock without offset, 1200 bit/s and no persona. The traffic
    // listener and the request hook stay: they belong to whoever watches the meter.
    void reset();
    // Name of the persona last applied (sim::applyPersona); empty after reset().
    QString persona() const;
    void setPersonaName(const QString& name);

    // Address as twelve hexadecimal characters, text order ("000000001234");
    // false when the text is not twelve hexadecimal digits.
    bool setAddress(const QString& address);
    QString address() const;
    // Password of one level (level 0 is the first password), up to six hexadecimal
    // digits (eight with PasswordScheme::EightDigits), padded with leading zeros;
    // false for a bad level or text. The schemes without a level use level 0.
    bool setPassword(int level, const QString& digits);
    QString password(int level) const;
    // Changing the scheme keeps the passwords: eight digits lose their highest
    // pair, six digits gain a leading 00.
    void setPasswordScheme(PasswordScheme scheme);
    PasswordScheme passwordScheme() const;
    // Bytes of the password block that follows DI0 DI1 in a write (4 or 3).
    int passwordBlockSize() const;
    // Whether a password block, as it came on the wire without the offset, opens the meter.
    bool acceptsPassword(const Bytes& block) const;
    void setAddressRule(AddressRule rule);
    AddressRule addressRule() const;
    // Single-phase meters carry their address on the wire in text order (the first
    // digit pair first); setAddress and address() then keep that order. Off by default.
    void setAddressTextOrder(bool textOrder);
    // Order of the three password bytes on the wire: lowest digit pair first (the
    // standard; "482913" travels as 13 29 48) or highest first (50 73 19 for "507319").
    void setPasswordHighPairFirst(bool highFirst);
    void setPreambleCount(int count);
    // Delay between the end of a request and the first reply byte, and between reply bytes.
    void setReplyTiming(int delayMs, int byteSpacingMs);
    // Answer requests sent to the broadcast address as if addressed to this meter.
    void setAnswerBroadcastAddress(bool answer);
    bool answerBroadcastAddress() const;
    // Reply 0x8A to an address write sent to the broadcast address (silent by default).
    void setAnswerBroadcastWriteAddress(bool answer);

    void setItem(std::uint16_t di, const Bytes& data, bool writable = true);
    // Adds generated items (see generatedValue) for identifiers the meter does not
    // hold yet: every cell of every item holds a different number.
    void addGeneratedItems(const std::vector<std::uint16_t>& identifiers,
                           const std::vector<int>& cellBytes, bool writable = false);
    void removeItem(std::uint16_t di);
    // The item's data as a read would give it (live items and blocks included).
    std::optional<Bytes> item(std::uint16_t di) const;
    // Adds the items of a table text (see parseItemTable); nothing changes on error.
    bool addItems(const QString& tableText, QString* error);
    // Loads a table file the same way.
    bool loadTable(const QString& path, QString* error);

    // Extension points for other protocol variants and suites.
    void setCommandHandler(std::uint8_t control, CommandHandler handler);
    void setReadHook(std::uint16_t di, ReadHook hook);
    void setWriteHook(std::uint16_t di, WriteHook hook);
    // The built-in answer to a request, for handlers that only change some cases.
    std::optional<Reply> standardReply(const Request& request);

    // Faults: for the next answered request only, or for every request of one item.
    // A pending next-request fault wins over an item fault.
    void setNextFault(const Fault& fault);
    void setItemFault(std::uint16_t di, const Fault& fault);
    void clearFaults();

    // Every complete request frame heard (from its first 0x68), oldest first.
    std::vector<Bytes> requests() const;
    void clearRequests();
    // Called for every request frame heard (reply false) and every reply planned
    // (reply true), outside the meter's lock.
    void setTrafficListener(std::function<void(bool reply, const Bytes& bytes)> listener);
    // Called for every complete frame heard, before the meter looks at it, under the
    // meter's lock (the hook may change the address, passwords or items). A demo
    // meter uses it to follow the settings the program sends with.
    void setRequestHook(std::function<void(MeterSim&)> hook);

    // The meter clock (UTC+8 local time), running with the clock it was given.
    QDateTime meterTime() const;
    // Sets the meter clock from UTC+8 local date and time fields.
    void setMeterTime(const QDate& date, const QTime& time);
    // Communication rate after the last rate change (1200 at first).
    int baudRate() const;

    // The reply the meter would give to one request frame (no faults applied);
    // empty when it stays silent. Public so tests and the pty server share it.
    Bytes answer(const Bytes& request);

    // Hears one request byte at tickMs; returns the reply bytes it schedules.
    std::vector<PlannedByte> hear(std::uint8_t byte, std::int64_t tickMs);

    void onHostByte(std::uint8_t byte, std::int64_t tickMs, platform::MemoryLine& line) override;
    // The rate the host's end of the line was last set to; 0 until the host set its line.
    void onLineSettings(const platform::LineSettings& settings) override;
    int hostBaud() const;

private:
    enum class AddressMatchKind { Other, Own, Broadcast };
    struct Outcome {
        std::optional<Reply> reply;
        std::optional<std::uint16_t> di;  // item the request concerns, for item faults
    };

    Outcome respond(const Bytes& frame);
    Reply readReply(const Request& request) const;
    Reply writeReply(const Request& request);
    std::optional<Reply> writeAddressReply(const Request& request);
    std::optional<Reply> rateReply(const Request& request);
    std::optional<Reply> passwordReply(const Request& request);
    std::optional<Reply> clearReply(const Request& request, std::uint8_t replyControl, bool energy);
    bool passwordOk(std::uint8_t level, const std::uint8_t* wire) const;
    bool passwordBytesOk(int level, const std::uint8_t* wire, int count) const;
    AddressMatchKind matchAddress(const Bytes& frame) const;
    std::optional<Bytes> readItem(std::uint16_t di, const Bytes& args) const;
    void setTimeFromBroadcast(const Bytes& data);
    void installClockItems();
    Bytes frameFor(const Reply& reply) const;
    std::vector<PlannedByte> plan(const Bytes& replyFrame, const Fault& fault,
                                  std::int64_t requestTick) const;

    platform::Clock& m_clock;
    mutable std::recursive_mutex m_mutex;
    FrameAssembler m_assembler;
    std::array<std::uint8_t, 6> m_address{};                // wire order, A0 first
    std::array<std::optional<Bytes>, kLevels> m_passwords;  // text order, 3 or 4 bytes
    bool m_passwordHighFirst = false;
    PasswordScheme m_scheme = PasswordScheme::LevelAndThree;
    AddressRule m_addressRule = AddressRule::Standard;
    bool m_addressTextOrder = false;
    QString m_persona;
    std::function<void(MeterSim&)> m_requestHook;
    int m_preamble = 2;
    int m_replyDelayMs = 20;
    int m_byteSpacingMs = 0;
    bool m_answerBroadcast = false;
    bool m_answerBroadcastWriteAddress = false;
    std::map<std::uint16_t, Item> m_items;
    std::map<std::uint16_t, ReadHook> m_readHooks;
    std::map<std::uint16_t, WriteHook> m_writeHooks;
    std::map<std::uint8_t, CommandHandler> m_handlers;
    std::optional<Fault> m_nextFault;
    std::map<std::uint16_t, Fault> m_itemFaults;
    std::vector<Bytes> m_requests;
    std::function<void(bool, const Bytes&)> m_listener;
    std::int64_t m_clockOffsetMs = 0;  // meter clock minus (UTC + 8 h)
    int m_baud = 1200;
    int m_hostBaud = 0;  // line state, not meter state: reset() keeps it
};

}  // namespace sim
