// How the simulated meter answers each control code.
#include <algorithm>

#include "MeterSim.h"

namespace sim {

namespace {

// Turns one complete request frame into the meter's reply, or into silence. respond logs the
// frame, strips the 0x33 offset from its data and checks the address. It then hands the request to
// a registered handler or to standardReply. standardReply dispatches on the control code to the
// read, write, address, rate, password and clear routines. These read and change the shared items,
// address and password table under the meter's recursive mutex, and every password check ends in
// passwordBytesOk, which compares wire bytes with text-order stored passwords.
constexpr std::uint8_t kOffset = 0x33;
constexpr std::uint8_t kBroadcastByte = 0x99;
constexpr std::uint8_t kWildcardPair = 0xAA;
constexpr std::uint8_t kShanghaiBroadcastByte = 0xFF;
constexpr std::size_t kMaxReplyData = 255;

// Request control codes. A normal reply sets the top bit (0x01 is answered with 0x81, 0x10 with
// 0x90), and an error reply sets the two top bits (kReadError, kWriteError).
constexpr std::uint8_t kRead = 0x01;
constexpr std::uint8_t kWrite = 0x04;
constexpr std::uint8_t kBroadcastTime = 0x08;
constexpr std::uint8_t kClearEnergy = 0x09;
constexpr std::uint8_t kWriteAddress = 0x0A;
constexpr std::uint8_t kChangeRate = 0x0C;
constexpr std::uint8_t kChangePassword = 0x0F;
constexpr std::uint8_t kResetDemand = 0x10;

constexpr std::uint8_t kReadError = 0xC1;
constexpr std::uint8_t kWriteError = 0xC4;

// An error reply carries exactly one status byte, a kStatus bit or a fault's own status.
Reply error(std::uint8_t control, std::uint8_t status) {
    return Reply{control, {status}};
}

// Energy registers: 9xxx.
bool isEnergy(std::uint16_t di) {
    // Example: 0x9010 >> 12 is 0x9, so it is an energy register; 0xA010 is not.
    return (di >> 12) == 0x9;
}

// Maximum demand (Axxx) and the times it occurred (B0xx, B1xx, B4xx, B5xx).
bool isDemand(std::uint16_t di) {
    // The high byte picks out the B0, B1, B4 and B5 groups: 0xB412 counts as demand, 0xB212 does
    // not.
    const int high = di >> 8;
    return (di >> 12) == 0xA || high == 0xB0 || high == 0xB1 || high == 0xB4 || high == 0xB5;
}

// Feature word of a rate change to bit/s; 0 when the word names no rate.
int rateOf(std::uint8_t word) {
    // Several words map to 1200; any unlisted word gives 0, which rateReply takes as keeping the
    // current rate.
    switch (word) {
        case 0x02:
            return 300;
        case 0x04:
            return 600;
        case 0x00:  // sent by programs that have no code for 1200
        case 0x01:
        case 0x08:
            return 1200;
        case 0x10:
            return 2400;
        case 0x20:
            return 4800;
        case 0x40:
            return 9600;
        default:
            return 0;
    }
}

}  // namespace

MeterSim::Outcome MeterSim::respond(const Bytes& frame) {
    // The request hook runs before anything else, so an address or password it changes already
    // applies to this frame.
    if (m_requestHook) {
        const auto hook = m_requestHook;  // the hook may replace itself
        hook(*this);
    }
    // Every frame is logged before the address check, so frames meant for other meters appear in
    // requests() too.
    m_requests.push_back(frame);
    Request request;
    request.frame = frame;
    // Byte 8 is the control code. The length byte (9) is not read: data is everything from byte 10
    // up to the checksum and closing 0x16, minus 0x33 with byte wrap (0x33 becomes 0x00, 0x32
    // becomes 0xFF).
    request.control = frame[8];
    for (std::size_t i = 10; i + 2 < frame.size(); ++i)
        request.data.push_back(static_cast<std::uint8_t>(frame[i] - kOffset));
    const AddressMatchKind match = matchAddress(frame);
    if (match == AddressMatchKind::Other) return {};
    request.broadcast = match == AddressMatchKind::Broadcast;

    Outcome outcome;
    // The identifier is kept only for reads and writes with at least DI0 DI1; hear uses it to find
    // an item fault. Example: data 10 90 gives 0x9010.
    if ((request.control == kRead || request.control == kWrite) && request.data.size() >= 2)
        outcome.di = static_cast<std::uint16_t>(request.data[0] | request.data[1] << 8);
    // A registered handler replaces the built-in answer for its control code completely; it may
    // call standardReply for the cases it leaves alone.
    const auto handler = m_handlers.find(request.control);
    if (handler != m_handlers.end()) {
        const CommandHandler copy = handler->second;  // the handler may replace itself
        outcome.reply = copy(*this, request);
    } else {
        outcome.reply = standardReply(request);
    }
    return outcome;
}

// Example under the Standard rule with own address 01 00 00 00 00 00: both AA AA AA AA AA AA and
// 01 AA 00 00 00 00 match, since every AA pair is skipped. Under Shanghai, AA must match literally
// and only six 0xFF make a broadcast.
MeterSim::AddressMatchKind MeterSim::matchAddress(const Bytes& frame) const {
    const std::uint8_t broadcastByte =
        m_addressRule == AddressRule::Shanghai ? kShanghaiBroadcastByte : kBroadcastByte;
    // The broadcast test comes first, so a broadcast address counts as Broadcast even if it equals
    // the meter's own address.
    if (std::all_of(frame.begin() + 1, frame.begin() + 7,
                    [broadcastByte](std::uint8_t b) { return b == broadcastByte; }))
        return AddressMatchKind::Broadcast;
    for (int i = 0; i < 6; ++i) {
        const std::uint8_t pair = frame[1 + i];
        const bool wildcard = m_addressRule == AddressRule::Standard && pair == kWildcardPair;
        if (!wildcard && pair != m_address[i]) return AddressMatchKind::Other;
    }
    return AddressMatchKind::Own;
}

std::optional<Reply> MeterSim::standardReply(const Request& request) {
    // The mutex is recursive: respond already runs under the lock taken in hear or answer, and
    // this lock and those in the helpers re-enter it.
    std::lock_guard lock(m_mutex);
    switch (request.control) {
        // Time broadcasts and address writes are handled before the broadcast gate, so they act on
        // broadcast frames even when m_answerBroadcast is off. A time broadcast never gets a
        // reply.
        case kBroadcastTime:
            setTimeFromBroadcast(request.data);
            return std::nullopt;
        case kWriteAddress:
            return writeAddressReply(request);
        default:
            break;
    }
    // Any other command sent to the broadcast address is ignored unless the meter answers
    // broadcasts.
    if (request.broadcast && !m_answerBroadcast) return std::nullopt;
    switch (request.control) {
        case kRead:
            return readReply(request);
        case kWrite:
            return writeReply(request);
        case kClearEnergy:
            // The clears share one routine: 0x09 zeroes energy items and answers 0x89, and 0x10
            // zeroes demand items and answers 0x90.
            return clearReply(request, 0x89, true);
        case kChangeRate:
            return rateReply(request);
        case kChangePassword:
            return passwordReply(request);
        case kResetDemand:
            return clearReply(request, 0x90, false);
        default:
            return std::nullopt;
    }
}

// The data starts with DI0 DI1. Any bytes after them go to a read hook as arguments and are
// ignored for stored items.
Reply MeterSim::readReply(const Request& request) const {
    const Bytes& data = request.data;
    if (data.size() < 2) return error(kReadError, kStatusIllegalData);
    const auto di = static_cast<std::uint16_t>(data[0] | data[1] << 8);
    const auto value = readItem(di, Bytes(data.begin() + 2, data.end()));
    if (!value) return error(kReadError, kStatusUnknownItem);
    // Reply data is DI0 DI1 plus the value and must fit the one length byte; a 254-byte value
    // would need 256 and is refused.
    if (value->size() + 2 > kMaxReplyData) return error(kReadError, kStatusIllegalData);
    Reply reply{0x81, {data[0], data[1]}};
    reply.data.insert(reply.data.end(), value->begin(), value->end());
    return reply;
}

// Lookup order is read hook, then stored item, then, for an identifier ending in F, a block built
// from its single items.
std::optional<Bytes> MeterSim::readItem(std::uint16_t di, const Bytes& args) const {
    const auto hook = m_readHooks.find(di);
    if (hook != m_readHooks.end()) return hook->second(*this, args);
    const auto found = m_items.find(di);
    if (found != m_items.end()) return found->second.data;
    if ((di & 0x000F) != 0x000F) return std::nullopt;
    std::optional<Bytes> block;
    // Example: 0x901F concatenates whichever of 0x9010 to 0x901E exist, in order, skipping gaps.
    // With none present the block stays nullopt and reads as unknown. The singles never end in F,
    // so the recursion stops after one level.
    for (std::uint16_t single = di & 0xFFF0; single < di; ++single) {
        const auto part = readItem(single, {});
        if (!part) continue;
        if (!block) block.emplace();
        block->insert(block->end(), part->begin(), part->end());
    }
    return block;
}

Reply MeterSim::writeReply(const Request& request) {
    const Bytes& data = request.data;
    // Data layout is DI0 DI1, the password block (four bytes, or three under ThreeBytes), then the
    // new value. Under LevelAndThree, at least six bytes are needed.
    const std::size_t block = static_cast<std::size_t>(passwordBlockSize());
    if (data.size() < 2 + block) return error(kWriteError, kStatusIllegalData);
    if (!acceptsPassword(Bytes(data.begin() + 2, data.begin() + 2 + static_cast<long>(block))))
        return error(kWriteError, kStatusBadPassword);
    const auto di = static_cast<std::uint16_t>(data[0] | data[1] << 8);
    const Bytes value(data.begin() + 2 + static_cast<long>(block), data.end());
    // A write hook comes before the item table and skips its writable and size checks; its nonzero
    // status becomes the error status byte.
    const auto hook = m_writeHooks.find(di);
    if (hook != m_writeHooks.end()) {
        const WriteHook copy = hook->second;
        const std::uint8_t status = copy(*this, value);
        return status == 0 ? Reply{0x84, {}} : error(kWriteError, status);
    }
    const auto found = m_items.find(di);
    if (found == m_items.end()) return error(kWriteError, kStatusUnknownItem);
    // A stored item keeps its length: a value of another size, or a write to a read-only item, is
    // refused as illegal data.
    if (!found->second.writable || found->second.data.size() != value.size())
        return error(kWriteError, kStatusIllegalData);
    found->second.data = value;
    return Reply{0x84, {}};
}

std::optional<Reply> MeterSim::writeAddressReply(const Request& request) {
    // An address write without exactly six data bytes is ignored without a reply.
    if (request.data.size() != 6) return std::nullopt;
    // The new address comes in frame order (the last digit pair first). A meter
    // that keeps its address in text order turns it round, and confirms with the
    // address as the write carried it.
    std::array<std::uint8_t, 6> written{};
    std::copy(request.data.begin(), request.data.end(), written.begin());
    m_address = written;
    if (m_addressTextOrder) std::reverse(m_address.begin(), m_address.end());
    // The address has already changed even when a broadcast write stays silent.
    if (request.broadcast && !m_answerBroadcastWriteAddress) return std::nullopt;
    Reply reply{0x8A, {}};
    // In text-order mode the reply carries the address in the order it was written, while
    // m_address holds it reversed.
    if (m_addressTextOrder) reply.address = written;
    return reply;
}

std::optional<Reply> MeterSim::rateReply(const Request& request) {
    if (request.data.size() != 1) return std::nullopt;
    const int rate = rateOf(request.data[0]);
    // An unknown feature word leaves the rate unchanged but is still echoed. 0x40 sets 9600 and
    // answers 0x8C with 40.
    if (rate != 0) m_baud = rate;
    return Reply{0x8C, {request.data[0]}};
}

std::optional<Reply> MeterSim::passwordReply(const Request& request) {
    const Bytes& data = request.data;
    // Example under ThreeBytes: six bytes, the old three then the new three. m_passwords keeps
    // text order, so lowest-first wire bytes are reversed before storing.
    if (m_scheme != PasswordScheme::LevelAndThree) {
        // Old block, then the new password of the same length.
        const std::size_t block = static_cast<std::size_t>(passwordBlockSize());
        if (data.size() != 2 * block) return std::nullopt;
        if (!acceptsPassword(Bytes(data.begin(), data.begin() + static_cast<long>(block))))
            return error(kWriteError, kStatusBadPassword);
        Bytes stored(data.begin() + static_cast<long>(block), data.end());
        if (!m_passwordHighFirst) std::reverse(stored.begin(), stored.end());
        m_passwords[0] = stored;
        return Reply{0x8F, Bytes(data.begin() + static_cast<long>(block), data.end())};
    }
    // Layout is old level, three old password bytes, new level, three new bytes. The old level's
    // password must match, and a new level numerically below the old one is refused as a bad
    // password.
    if (data.size() != 8) return std::nullopt;
    const std::uint8_t oldLevel = data[0];
    const std::uint8_t newLevel = data[4];
    if (!passwordOk(oldLevel, &data[1]) || newLevel < oldLevel)
        return error(kWriteError, kStatusBadPassword);
    // This is checked after the password, so a good password with new level 10 or above answers
    // illegal data.
    if (newLevel >= kLevels) return error(kWriteError, kStatusIllegalData);
    Bytes stored(3);
    // Wire order becomes text order: lowest-first 13 29 48 is stored as 48 29 13. The reply echoes
    // the new level and bytes as sent.
    for (int i = 0; i < 3; ++i) stored[i] = m_passwordHighFirst ? data[5 + i] : data[7 - i];
    m_passwords[newLevel] = stored;
    return Reply{0x8F, Bytes(data.begin() + 4, data.end())};
}

std::optional<Reply> MeterSim::clearReply(const Request& request, std::uint8_t replyControl,
                                          bool energy) {
    // A clear carries a level byte and three password bytes, or only the three
    // bytes where the meter's passwords have no level.
    const Bytes& data = request.data;
    const bool level = m_scheme != PasswordScheme::ThreeBytes;
    // Under EightDigits a clear also carries four bytes. Its first byte goes in as the level,
    // which passwordOk replaces with 0.
    if (data.size() != (level ? 4u : 3u)) return std::nullopt;
    if (!passwordOk(level ? data[0] : 0, &data[level ? 1 : 0]))
        return error(kWriteError, kStatusBadPassword);
    for (auto& [di, item] : m_items)
        if (energy ? isEnergy(di) : isDemand(di)) std::fill(item.data.begin(), item.data.end(), 0);
    return Reply{replyControl, {}};
}

bool MeterSim::acceptsPassword(const Bytes& block) const {
    std::lock_guard lock(m_mutex);
    // Under LevelAndThree, block[0] is the level and block[1..3] the password. The other schemes
    // compare four or three bytes against level 0.
    if (static_cast<int>(block.size()) != passwordBlockSize()) return false;
    switch (m_scheme) {
        case PasswordScheme::LevelAndThree:
            return passwordOk(block[0], &block[1]);
        case PasswordScheme::EightDigits:
            return passwordBytesOk(0, block.data(), 4);
        case PasswordScheme::ThreeBytes:
            return passwordBytesOk(0, block.data(), 3);
    }
    return false;
}

// Three password bytes as they came on the wire against the lowest three pairs of the level's
// password (the schemes without a level keep one password, at level 0).
bool MeterSim::passwordOk(std::uint8_t level, const std::uint8_t* wire) const {
    // In the schemes without a level, every password lives at level 0.
    if (m_scheme != PasswordScheme::LevelAndThree) level = 0;
    return passwordBytesOk(level, wire, 3);
}

bool MeterSim::passwordBytesOk(int level, const std::uint8_t* wire, int count) const {
    // A level with no stored password accepts nothing.
    if (level < 0 || level >= kLevels || !m_passwords[level]) return false;
    const Bytes& stored = *m_passwords[level];
    // The lowest `count` pairs of the stored password, in wire order.
    if (static_cast<int>(stored.size()) < count) return false;
    // Example: stored 48 29 13 with count 3 gives low 0, so lowest-first expects 13 29 48 on the
    // wire. A stored 00 48 29 13 gives low 1, and its leading 00 is not compared.
    const std::size_t low = stored.size() - static_cast<std::size_t>(count);
    for (int i = 0; i < count; ++i) {
        const std::uint8_t expected =
            m_passwordHighFirst ? stored[low + i] : stored[stored.size() - 1 - i];
        if (wire[i] != expected) return false;
    }
    return true;
}

}  // namespace sim
