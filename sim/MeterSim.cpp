/*
 * Holds the meter's settings, items, hooks and faults behind one recursive mutex and turns heard
 * bytes into timed reply bytes. hear feeds each host byte to the frame assembler, lets respond
 * build the reply, applies a pending fault and plans every reply byte with its tick. frameFor
 * builds the frame, and plan adds preamble, noise, truncation and timing. Traffic is gathered
 * under the lock and reported to the listener once the lock is released. answer gives the same
 * reply for one frame, without faults or timing.
 */
#include "MeterSim.h"

#include <QFile>
#include <algorithm>
#include <cassert>

#include "common/platform/Clock.h"
#include "sim/ItemTable.h"

namespace sim {

namespace {

constexpr std::uint8_t kStart = 0x68;
constexpr std::uint8_t kEnd = 0x16;
constexpr std::uint8_t kPreambleByte = 0xFE;
constexpr std::uint8_t kOffset = 0x33;
constexpr int kMaxPreamble = 64;
// A table file may hold at most 1 << 20 = 1048576 bytes, checked before it is read.
constexpr qint64 kMaxTableFileBytes = 1 << 20;

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    // Only ASCII hex digits count, in either case; anything else gives -1.
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    return -1;
}

// Reads text of exactly count hex pairs into bytes (text order); false on a bad digit.
bool hexPairs(const QString& text, std::uint8_t* out, int count) {
    // The length must be exact: count 6 needs twelve characters. "0A" becomes 0 * 16 + 10 = 0x0A.
    if (text.size() != count * 2) return false;
    for (int i = 0; i < count; ++i) {
        const int high = hexDigit(text[2 * i]);
        const int low = hexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        out[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return true;
}

QString pairsText(const std::uint8_t* bytes, int count) {
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("%1").arg(bytes[i], 2, 16, QLatin1Char('0'));
    return text.toUpper();
}

}  // namespace

MeterSim::MeterSim(platform::Clock& clock) : m_clock(clock) {
    reset();
}

void MeterSim::reset() {
    // m_listener, m_requestHook and m_hostBaud are left as they are, so watchers and the host's
    // line rate survive a reset.
    std::lock_guard lock(m_mutex);
    // A fresh assembler drops any half-heard frame.
    m_assembler = FrameAssembler();
    m_address = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00};
    // Clearing first leaves levels 3 to 9 without a password, so they accept nothing until set.
    m_passwords = {};
    // Passwords are stored in text order: "482913" is 48 29 13 and travels as 13 29 48 while
    // m_passwordHighFirst is false.
    for (int level = 0; level < 3; ++level) m_passwords[level] = Bytes{0x48, 0x29, 0x13};
    m_passwordHighFirst = false;
    m_scheme = PasswordScheme::LevelAndThree;
    m_addressRule = AddressRule::Standard;
    m_addressTextOrder = false;
    m_preamble = 2;
    m_replyDelayMs = 20;
    m_byteSpacingMs = 0;
    m_answerBroadcast = false;
    m_answerBroadcastWriteAddress = false;
    m_items.clear();
    m_readHooks.clear();
    m_writeHooks.clear();
    m_handlers.clear();
    m_nextFault.reset();
    m_itemFaults.clear();
    m_requests.clear();
    m_clockOffsetMs = 0;
    m_baud = 1200;
    m_persona.clear();
    QString error;
    // The built-in table goes through the same parser as user tables. The assert checks only in
    // debug builds, and the void cast stops release builds warning about the unused flag.
    const bool loaded = addItems(QString::fromUtf8(defaultItemTable()), &error);
    assert(loaded && "the built-in item table must parse");
    (void)loaded;
    installClockItems();
}

QString MeterSim::persona() const {
    std::lock_guard lock(m_mutex);
    return m_persona;
}

void MeterSim::setPersonaName(const QString& name) {
    std::lock_guard lock(m_mutex);
    m_persona = name;
}

bool MeterSim::setAddress(const QString& address) {
    std::uint8_t text[6];
    // The text is parsed before locking; bad text leaves the address unchanged.
    if (!hexPairs(address, text, 6)) return false;
    std::lock_guard lock(m_mutex);
    // Example: "000000001234" parses to 00 00 00 00 12 34, stored reversed as 34 12 00 00 00 00 in
    // the default wire order.
    for (int i = 0; i < 6; ++i) m_address[i] = m_addressTextOrder ? text[i] : text[5 - i];
    return true;
}

QString MeterSim::address() const {
    std::lock_guard lock(m_mutex);
    std::uint8_t text[6];
    for (int i = 0; i < 6; ++i) text[i] = m_addressTextOrder ? m_address[i] : m_address[5 - i];
    return pairsText(text, 6);
}

bool MeterSim::setPassword(int level, const QString& digits) {
    std::lock_guard lock(m_mutex);
    // The pair count follows the scheme in force now, so setting the scheme after the passwords
    // pads or cuts them.
    const int pairs = m_scheme == PasswordScheme::EightDigits ? 4 : 3;
    if (level < 0 || level >= kLevels || digits.size() > pairs * 2) return false;
    Bytes bytes(static_cast<std::size_t>(pairs));
    // Short text is padded on the left: with three pairs "1234" becomes "001234", stored 00 12 34.
    // Text longer than the pairs was refused above.
    if (!hexPairs(digits.rightJustified(pairs * 2, QLatin1Char('0')), bytes.data(), pairs))
        return false;
    m_passwords[level] = bytes;
    return true;
}

QString MeterSim::password(int level) const {
    std::lock_guard lock(m_mutex);
    if (level < 0 || level >= kLevels || !m_passwords[level]) return {};
    // All stored bytes are shown, so a four-byte password reads back as eight digits.
    return pairsText(m_passwords[level]->data(), static_cast<int>(m_passwords[level]->size()));
}

void MeterSim::setPasswordScheme(PasswordScheme scheme) {
    std::lock_guard lock(m_mutex);
    const std::size_t pairs = scheme == PasswordScheme::EightDigits ? 4 : 3;
    for (auto& stored : m_passwords) {
        if (!stored) continue;
        while (stored->size() < pairs) stored->insert(stored->begin(), 0x00);
        if (stored->size() > pairs) stored->erase(stored->begin(), stored->end() - pairs);
    }
    m_scheme = scheme;
}

PasswordScheme MeterSim::passwordScheme() const {
    std::lock_guard lock(m_mutex);
    return m_scheme;
}

int MeterSim::passwordBlockSize() const {
    std::lock_guard lock(m_mutex);
    // The block is four bytes for LevelAndThree (level plus three) and EightDigits, and three for
    // ThreeBytes.
    return m_scheme == PasswordScheme::ThreeBytes ? 3 : 4;
}

void MeterSim::setAddressRule(AddressRule rule) {
    std::lock_guard lock(m_mutex);
    m_addressRule = rule;
}

AddressRule MeterSim::addressRule() const {
    std::lock_guard lock(m_mutex);
    return m_addressRule;
}

void MeterSim::setAddressTextOrder(bool textOrder) {
    std::lock_guard lock(m_mutex);
    // Reversing the stored bytes keeps address() giving the same text after the order changes.
    if (textOrder != m_addressTextOrder) std::reverse(m_address.begin(), m_address.end());
    m_addressTextOrder = textOrder;
}

void MeterSim::setPasswordHighPairFirst(bool highFirst) {
    std::lock_guard lock(m_mutex);
    m_passwordHighFirst = highFirst;
}

void MeterSim::setPreambleCount(int count) {
    std::lock_guard lock(m_mutex);
    // The count is kept within 0 to kMaxPreamble (64) FE bytes.
    m_preamble = std::clamp(count, 0, kMaxPreamble);
}

void MeterSim::setReplyTiming(int delayMs, int byteSpacingMs) {
    std::lock_guard lock(m_mutex);
    // Negative timings count as 0.
    m_replyDelayMs = std::max(0, delayMs);
    m_byteSpacingMs = std::max(0, byteSpacingMs);
}

void MeterSim::setAnswerBroadcastAddress(bool answer) {
    std::lock_guard lock(m_mutex);
    m_answerBroadcast = answer;
}

bool MeterSim::answerBroadcastAddress() const {
    std::lock_guard lock(m_mutex);
    return m_answerBroadcast;
}

void MeterSim::setAnswerBroadcastWriteAddress(bool answer) {
    std::lock_guard lock(m_mutex);
    m_answerBroadcastWriteAddress = answer;
}

void MeterSim::setItem(std::uint16_t di, const Bytes& data, bool writable) {
    std::lock_guard lock(m_mutex);
    m_items[di] = Item{data, writable};
}

void MeterSim::addGeneratedItems(const std::vector<std::uint16_t>& identifiers,
                                 const std::vector<int>& cellBytes, bool writable) {
    std::lock_guard lock(m_mutex);
    // Items already held, table items included, keep their data.
    for (const std::uint16_t di : identifiers)
        if (!m_items.count(di)) m_items[di] = Item{generatedValue(di, cellBytes), writable};
}

void MeterSim::removeItem(std::uint16_t di) {
    std::lock_guard lock(m_mutex);
    m_items.erase(di);
}

std::optional<Bytes> MeterSim::item(std::uint16_t di) const {
    std::lock_guard lock(m_mutex);
    // This goes through readItem, so read hooks and F-ending blocks answer as for a read with no
    // arguments.
    return readItem(di, {});
}

bool MeterSim::addItems(const QString& tableText, QString* error) {
    std::vector<TableEntry> entries;
    // The table is parsed before anything changes, so a bad table adds nothing. Entries for
    // identifiers already held replace them.
    if (!parseItemTable(tableText, &entries, error)) return false;
    std::lock_guard lock(m_mutex);
    for (auto& entry : entries) m_items[entry.di] = Item{std::move(entry.data), entry.writable};
    return true;
}

bool MeterSim::loadTable(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    // Oversized files are refused before readAll.
    if (file.size() > kMaxTableFileBytes) {
        if (error)
            *error = QStringLiteral("%1: larger than %2 bytes").arg(path).arg(kMaxTableFileBytes);
        return false;
    }
    QString reason;
    // A parse error gets the path put in front of it.
    if (addItems(QString::fromUtf8(file.readAll()), &reason)) return true;
    if (error) *error = QStringLiteral("%1: %2").arg(path, reason);
    return false;
}

void MeterSim::setCommandHandler(std::uint8_t control, CommandHandler handler) {
    std::lock_guard lock(m_mutex);
    // An empty handler removes the entry and returns that control code to standardReply.
    if (handler)
        m_handlers[control] = std::move(handler);
    else
        m_handlers.erase(control);
}

void MeterSim::setReadHook(std::uint16_t di, ReadHook hook) {
    std::lock_guard lock(m_mutex);
    // An empty hook removes it, so the item table answers again.
    if (hook)
        m_readHooks[di] = std::move(hook);
    else
        m_readHooks.erase(di);
}

void MeterSim::setWriteHook(std::uint16_t di, WriteHook hook) {
    std::lock_guard lock(m_mutex);
    // An empty hook removes it, so writes go to the item table again.
    if (hook)
        m_writeHooks[di] = std::move(hook);
    else
        m_writeHooks.erase(di);
}

void MeterSim::setNextFault(const Fault& fault) {
    std::lock_guard lock(m_mutex);
    m_nextFault = fault;
}

void MeterSim::setItemFault(std::uint16_t di, const Fault& fault) {
    std::lock_guard lock(m_mutex);
    // There is one fault per identifier; setting it again replaces it.
    m_itemFaults[di] = fault;
}

void MeterSim::clearFaults() {
    std::lock_guard lock(m_mutex);
    m_nextFault.reset();
    m_itemFaults.clear();
}

std::vector<Bytes> MeterSim::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void MeterSim::clearRequests() {
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

void MeterSim::setTrafficListener(std::function<void(bool, const Bytes&)> listener) {
    std::lock_guard lock(m_mutex);
    m_listener = std::move(listener);
}

void MeterSim::setRequestHook(std::function<void(MeterSim&)> hook) {
    std::lock_guard lock(m_mutex);
    m_requestHook = std::move(hook);
}

void MeterSim::onLineSettings(const platform::LineSettings& settings) {
    std::lock_guard lock(m_mutex);
    m_hostBaud = settings.baud;
}

int MeterSim::hostBaud() const {
    std::lock_guard lock(m_mutex);
    return m_hostBaud;
}

int MeterSim::baudRate() const {
    std::lock_guard lock(m_mutex);
    return m_baud;
}

Bytes MeterSim::answer(const Bytes& request) {
    std::lock_guard lock(m_mutex);
    // A local assembler at tick 0 leaves any frame hear is still assembling untouched. Only the
    // first complete frame is answered, and bytes after it are ignored. respond still logs it and
    // runs the request hook.
    FrameAssembler assembler;
    for (std::uint8_t byte : request) {
        const auto frames = assembler.push(byte, 0);
        if (frames.empty()) continue;
        const Outcome outcome = respond(frames.front());
        if (!outcome.reply) return {};
        // The preamble is prepended as on the line, but no delay, byte spacing or fault applies.
        Bytes out(static_cast<std::size_t>(m_preamble), kPreambleByte);
        const Bytes frame = frameFor(*outcome.reply);
        out.insert(out.end(), frame.begin(), frame.end());
        return out;
    }
    return {};
}

std::vector<PlannedByte> MeterSim::hear(std::uint8_t byte, std::int64_t tickMs) {
    std::vector<PlannedByte> out;
    std::vector<std::pair<bool, Bytes>> traffic;
    // The listener is copied under the lock and called after it is released, together with the
    // traffic collected meanwhile.
    std::function<void(bool, const Bytes&)> listener;
    {
        std::lock_guard lock(m_mutex);
        listener = m_listener;
        // One byte can complete a frame. Each frame is recorded as traffic, even one that gets no
        // reply.
        for (const Bytes& frame : m_assembler.push(byte, tickMs)) {
            traffic.emplace_back(false, frame);
            Outcome outcome = respond(frame);
            if (!outcome.reply) continue;
            Fault fault;
            // The next-request fault is spent only on a request that gets a reply, so silent
            // requests leave it pending; it wins over an item fault.
            if (m_nextFault) {
                fault = *m_nextFault;
                m_nextFault.reset();
            } else if (outcome.di && m_itemFaults.count(*outcome.di)) {
                fault = m_itemFaults.at(*outcome.di);
            }
            // A silent fault drops the reply, and a next-request fault is still used up by it.
            if (fault.silent) continue;
            // Only read replies (0x81) are swapped. readReply on a Request holding just DI0 DI1
            // gives the other item's normal or error reply.
            if (fault.otherIdentifier >= 0 && outcome.reply->control == 0x81) {
                const auto other = static_cast<std::uint16_t>(fault.otherIdentifier);
                Request asked;
                asked.data = {static_cast<std::uint8_t>(other & 0xFF),
                              static_cast<std::uint8_t>(other >> 8)};
                outcome.reply = readReply(asked);
            }
            // This comes after the identifier swap and reuses the request's control code with the
            // two top bits set: 0x01 gives 0xC1.
            if (fault.errorStatus >= 0)
                outcome.reply = Reply{static_cast<std::uint8_t>(frame[8] | 0xC0),
                                      {static_cast<std::uint8_t>(fault.errorStatus)}};
            // Ticks count from the tick of the byte that completed the request.
            const auto planned = plan(frameFor(*outcome.reply), fault, tickMs);
            Bytes sent;
            for (const auto& p : planned) sent.push_back(p.byte);
            // The listener sees the reply as planned: preamble, noise, truncation and corruption
            // included.
            traffic.emplace_back(true, std::move(sent));
            out.insert(out.end(), planned.begin(), planned.end());
        }
    }
    if (listener)
        for (const auto& [reply, bytes] : traffic) listener(reply, bytes);
    return out;
}

void MeterSim::onHostByte(std::uint8_t byte, std::int64_t tickMs, platform::MemoryLine& line) {
    for (const auto& planned : hear(byte, tickMs)) line.deliverToHost(planned.byte, planned.atMs);
}

Bytes MeterSim::frameFor(const Reply& reply) const {
    Bytes frame;
    frame.reserve(reply.data.size() + 12);
    frame.push_back(kStart);
    // A reply's own address, from an address write in text-order mode, replaces m_address in the
    // frame.
    const std::array<std::uint8_t, 6>& address = reply.address ? *reply.address : m_address;
    frame.insert(frame.end(), address.begin(), address.end());
    frame.push_back(kStart);
    frame.push_back(reply.control);
    // The length byte holds the data size; readReply keeps read replies within 255 bytes.
    frame.push_back(static_cast<std::uint8_t>(reply.data.size()));
    for (std::uint8_t b : reply.data) frame.push_back(static_cast<std::uint8_t>(b + kOffset));
    std::uint8_t sum = 0;
    // The checksum is the byte-wrapping sum of everything from the first 0x68 through the last
    // data byte, offset included; the preamble is not part of it.
    for (std::uint8_t b : frame) sum = static_cast<std::uint8_t>(sum + b);
    frame.push_back(sum);
    frame.push_back(kEnd);
    return frame;
}

std::vector<PlannedByte> MeterSim::plan(const Bytes& replyFrame, const Fault& fault,
                                        std::int64_t requestTick) const {
    Bytes frame = replyFrame;
    // This adds 1 to the checksum, the byte just before the closing 0x16.
    if (fault.badChecksum)
        frame[frame.size() - 2] = static_cast<std::uint8_t>(frame[frame.size() - 2] + 1);
    // Line order is preamble, noise, frame, then an optional 0x00. truncateTo counts from the
    // first preamble byte: 5 with two FE bytes sends FE FE 68 and two address bytes.
    Bytes line(static_cast<std::size_t>(m_preamble), kPreambleByte);
    line.insert(line.end(), fault.noiseBefore.begin(), fault.noiseBefore.end());
    line.insert(line.end(), frame.begin(), frame.end());
    if (fault.extraByteAfter) line.push_back(0x00);
    if (fault.truncateTo >= 0 && static_cast<std::size_t>(fault.truncateTo) < line.size())
        line.resize(static_cast<std::size_t>(fault.truncateTo));

    // A fault's own delay of 0 or more replaces the configured reply delay.
    const std::int64_t start = requestTick + (fault.delayMs >= 0 ? fault.delayMs : m_replyDelayMs);
    std::vector<PlannedByte> planned;
    planned.reserve(line.size());
    for (std::size_t i = 0; i < line.size(); ++i) {
        std::int64_t at = start + static_cast<std::int64_t>(i) * m_byteSpacingMs;
        // Example: tick 1000, delay 20, spacing 2, pauseAfterBytes 3, pauseMs 50 puts bytes 0 to 2
        // at 1020, 1022 and 1024, and byte 3 at 1026 + 50 = 1076. Every later byte shifts by the
        // same 50, and a negative pauseMs counts as 0.
        if (fault.pauseAfterBytes >= 0 && i >= static_cast<std::size_t>(fault.pauseAfterBytes))
            at += std::max(0, fault.pauseMs);
        planned.push_back({line[i], at});
    }
    return planned;
}

}  // namespace sim
