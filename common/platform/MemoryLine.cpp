/*
 * Simulates a serial line in memory for tests. MemoryHostPort is the SerialPort a link uses, and
 * MemoryLine holds all the shared state behind one recursive mutex. Each byte the host writes is
 * logged in the history and handed at once to the attached LineDevice. The device answers by
 * queueing bytes with a delivery tick, and a read returns a queued byte only once the Clock has
 * reached that tick. Every read first polls the device, so transmissions it times itself are
 * queued before the check. Device callbacks run after the lock is released, which is why each
 * method copies the device pointer out first.
 */
#include "MemoryLine.h"

#include <algorithm>
#include <utility>

namespace platform {

// The host end of a memory line: a SerialPort whose input is what the device
// scheduled, readable once its delivery tick has come.
class MemoryHostPort final : public SerialPort {
public:
    // The port keeps only its error and note text; every other piece of state lives on the line,
    // where tests read it back.
    explicit MemoryHostPort(MemoryLine& line) : m_line(line) {}

    // Succeeds unless setOpenFails is on. Each success records the device name and counts toward
    // openCount(), and opening an already open port counts again.
    bool open(const QString& device) override {
        std::lock_guard lock(m_line.m_mutex);
        if (m_line.m_openFails) {
            m_error = QStringLiteral("cannot open %1").arg(device);
            return false;
        }
        m_line.m_open = true;
        m_line.m_deviceName = device;
        ++m_line.m_openCount;
        return true;
    }
    bool isOpen() const override {
        std::lock_guard lock(m_line.m_mutex);
        return m_line.m_open;
    }
    void close() override {
        std::lock_guard lock(m_line.m_mutex);
        m_line.m_open = false;
    }
    bool getLine(LineSettings& out) override {
        std::lock_guard lock(m_line.m_mutex);
        if (!m_line.m_open) return fail("port not open");
        out = m_line.m_line;
        return true;
    }
    // Stores the settings together with the modem levels they carry, then tells the device after
    // the lock is released. When the line refuses 1.5 stop bits, two are stored and reported
    // instead.
    bool setLine(const LineSettings& wanted) override {
        LineDevice* device = nullptr;
        LineSettings settings = wanted;
        {
            std::lock_guard lock(m_line.m_mutex);
            if (!m_line.m_open) return fail("port not open");
            // Cleared on every call, so note() describes only the latest setting.
            m_note.clear();
            if (m_line.m_oneAndHalfUnsupported && settings.stopBits == StopBits::OneAndHalf) {
                settings.stopBits = StopBits::Two;
                m_note = kOneAndHalfStopNote;
            }
            m_line.m_line = settings;
            m_line.m_dtr = settings.dtrOn;
            m_line.m_rts = settings.rtsOn;
            device = m_line.m_device;
        }
        if (device) device->onLineSettings(settings);
        return true;
    }
    // The byte is logged at the current tick before the device hears it, so the history shows the
    // write ahead of any answer it causes. A refused write logs nothing and reaches no device.
    bool writeByte(std::uint8_t byte) override {
        LineDevice* device = nullptr;
        std::int64_t now = 0;
        {
            std::lock_guard lock(m_line.m_mutex);
            if (!m_line.m_open) return fail("port not open");
            if (m_line.m_writeFails) return fail("write refused");
            now = m_line.m_clock.tickMs();
            m_line.m_history.push_back({now, false, byte});
            device = m_line.m_device;
        }
        if (device) device->onHostByte(byte, now, m_line);
        return true;
    }
    // Polls the device first, so anything it sends on its own schedule by now is queued, then
    // takes the front byte if it is due.
    ReadResult readByte(std::uint8_t& byte) override {
        pollDevice();
        std::lock_guard lock(m_line.m_mutex);
        if (!m_line.m_open) {
            fail("port not open");
            return ReadResult::Error;
        }
        return takeArrived(byte);
    }
    // Waits once rather than in a loop. It sleeps for the timeout, or less when the next queued
    // byte is due sooner, then polls and tries again. Because takeArrived found nothing due, any
    // front byte lies in the future, so the shortened wait stays positive. Example: a 200 ms
    // timeout at tick 1000 with a byte due at 1050 sleeps 50 ms and returns that byte.
    ReadResult readByte(std::uint8_t& byte, int timeoutMs) override {
        pollDevice();
        std::int64_t wait = 0;
        {
            std::lock_guard lock(m_line.m_mutex);
            if (!m_line.m_open) {
                fail("port not open");
                return ReadResult::Error;
            }
            const ReadResult now = takeArrived(byte);
            if (now != ReadResult::Nothing || timeoutMs <= 0) return now;
            const std::int64_t tick = m_line.m_clock.tickMs();
            wait = timeoutMs;
            if (!m_line.m_toHost.empty())
                wait = std::min<std::int64_t>(wait, m_line.m_toHost.front().atTick - tick);
        }
        m_line.m_clock.sleepMs(wait);
        pollDevice();
        std::lock_guard lock(m_line.m_mutex);
        return takeArrived(byte);
    }
    // Only records the level; unlike setLine, the device is not told.
    bool setDtr(bool on) override {
        std::lock_guard lock(m_line.m_mutex);
        if (!m_line.m_open) return fail("port not open");
        m_line.m_dtr = on;
        return true;
    }
    bool setRts(bool on) override {
        std::lock_guard lock(m_line.m_mutex);
        if (!m_line.m_open) return fail("port not open");
        m_line.m_rts = on;
        return true;
    }
    // Drops only the bytes already due. Bytes still in flight stay queued and arrive later. The
    // purge is counted even when the port is closed.
    void purgeInput() override {
        std::lock_guard lock(m_line.m_mutex);
        const std::int64_t now = m_line.m_clock.tickMs();
        while (!m_line.m_toHost.empty() && m_line.m_toHost.front().atTick <= now)
            m_line.m_toHost.pop_front();
        ++m_line.m_inputPurges;
    }
    // Nothing is held back on the host side, so there is nothing to discard.
    void purgeOutput() override {}
    // Bytes leave the memory line as they are written.
    bool drain() override {
        std::lock_guard lock(m_line.m_mutex);
        if (!m_line.m_open) return fail("port not open");
        ++m_line.m_drains;
        return true;
    }
    // A stalled transmitter (flow control holding it) never empties: the drain
    // waits out its deadline on the clock, looking at the stop request.
    bool drainWithin(int timeoutMs, const std::function<bool()>& stopped) override {
        // Without the stall fault this returns at once, like drain(). With it, the method checks
        // the stop request every 10 ms of clock time until the deadline and always fails. Example:
        // timeoutMs 500 at tick 1000 gives end 1500, with wake-ups at 1010, 1020 and so on. A
        // negative timeout is clamped to 0 and fails on the first pass.
        std::int64_t end = 0;
        QString device;
        {
            std::lock_guard lock(m_line.m_mutex);
            if (!m_line.m_open) return fail("port not open");
            ++m_line.m_drains;
            if (!m_line.m_drainStalls) return true;
            end = m_line.m_clock.tickMs() + std::max(timeoutMs, 0);
            device = m_line.m_deviceName;
        }
        for (;;) {
            // A stop request wins over the deadline and leaves "stopped" as the error.
            if (stopped && stopped()) return fail("stopped");
            const std::int64_t now = m_line.m_clock.tickMs();
            if (now >= end) break;
            m_line.m_clock.sleepUntilMs(std::min(end, now + 10));
        }
        // The message names the device recorded at open and the timeout as requested.
        m_error = QStringLiteral("串口设备 %1 在 %2 ms 内没有发完请求").arg(device).arg(timeoutMs);
        return false;
    }
    // Returns the parity errors counted since the last call and resets the count to zero.
    int takeParityErrors() override {
        std::lock_guard lock(m_line.m_mutex);
        return std::exchange(m_line.m_parityErrors, 0);
    }
    void clearErrors() override {}
    QString lastError() const override { return m_error; }
    QString note() const override { return m_note; }

private:
    // Lets the device schedule what it sends on its own (outside the line's lock).
    void pollDevice() {
        LineDevice* device = nullptr;
        std::int64_t now = 0;
        {
            std::lock_guard lock(m_line.m_mutex);
            // A closed port never drives the device.
            if (!m_line.m_open) return;
            device = m_line.m_device;
            now = m_line.m_clock.tickMs();
        }
        if (device) device->onHostPoll(now, m_line);
    }
    // Caller holds the line's mutex.
    ReadResult takeArrived(std::uint8_t& byte) {
        // Only the front byte is checked. deliverToHost keeps ticks non-decreasing, so nothing
        // behind the front can be due earlier.
        if (m_line.m_toHost.empty()) return ReadResult::Nothing;
        const std::int64_t now = m_line.m_clock.tickMs();
        const auto& next = m_line.m_toHost.front();
        if (next.atTick > now) return ReadResult::Nothing;
        byte = next.byte;
        // A parity error is counted when the host reads the byte, not when the byte is scheduled.
        if (next.parityError) ++m_line.m_parityErrors;
        // Logged at the tick the host took the byte, which may be later than its delivery tick.
        m_line.m_history.push_back({now, true, byte});
        m_line.m_toHost.pop_front();
        return ReadResult::Byte;
    }
    // Returns false so callers can write `return fail(...)`.
    bool fail(const char* why) {
        m_error = QString::fromLatin1(why);
        return false;
    }

    MemoryLine& m_line;
    QString m_error;
    QString m_note;
};

// The host port keeps a reference back to this line, so the line owns it through m_host and the
// two go together.
MemoryLine::MemoryLine(Clock& clock)
    : m_clock(clock), m_host(std::make_unique<MemoryHostPort>(*this)) {}

MemoryLine::~MemoryLine() = default;

SerialPort& MemoryLine::hostPort() { return *m_host; }

// Passing null detaches the device; bytes already queued stay queued.
void MemoryLine::attach(LineDevice* device) {
    std::lock_guard lock(m_mutex);
    m_device = device;
}

// Example: with a byte queued for tick 200, a request for tick 150 is moved to 200, so bytes never
// overtake each other on the line.
void MemoryLine::deliverToHost(std::uint8_t byte, std::int64_t atTickMs) {
    std::lock_guard lock(m_mutex);
    if (!m_toHost.empty()) atTickMs = std::max(atTickMs, m_toHost.back().atTick);
    m_toHost.push_back({atTickMs, byte, false});
}

// The recursive mutex lets this call deliverToHost while already holding the lock. The flag is set
// on the entry that call just appended.
void MemoryLine::deliverToHostWithParityError(std::uint8_t byte, std::int64_t atTickMs) {
    std::lock_guard lock(m_mutex);
    deliverToHost(byte, atTickMs);
    m_toHost.back().parityError = true;
}

// Byte i is due at atTickMs + i × spacing. For example, three bytes at 100 with spacing 5 land at
// 100, 105 and 110, each still raised to the last queued tick. A negative spacing counts as 0. The
// lock is held across the loop, so no other delivery interleaves.
void MemoryLine::deliverToHost(const Bytes& bytes, std::int64_t atTickMs, int spacingMs) {
    std::lock_guard lock(m_mutex);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        deliverToHost(bytes[i], atTickMs + static_cast<std::int64_t>(i) * std::max(0, spacingMs));
}

// Returns a copy, so the caller may read it while the line keeps running.
std::vector<MemoryLine::Event> MemoryLine::history() const {
    std::lock_guard lock(m_mutex);
    return m_history;
}

void MemoryLine::clearHistory() {
    std::lock_guard lock(m_mutex);
    m_history.clear();
}

// Picks the written direction out of the combined history, in order.
Bytes MemoryLine::hostWritten() const {
    std::lock_guard lock(m_mutex);
    Bytes out;
    for (const auto& e : m_history)
        if (!e.toHost) out.push_back(e.byte);
    return out;
}

Bytes MemoryLine::hostRead() const {
    std::lock_guard lock(m_mutex);
    Bytes out;
    for (const auto& e : m_history)
        if (e.toHost) out.push_back(e.byte);
    return out;
}

std::size_t MemoryLine::pendingToHost() const {
    std::lock_guard lock(m_mutex);
    return m_toHost.size();
}

std::int64_t MemoryLine::nextDeliveryTick() const {
    std::lock_guard lock(m_mutex);
    return m_toHost.empty() ? -1 : m_toHost.front().atTick;
}

bool MemoryLine::dtr() const {
    std::lock_guard lock(m_mutex);
    return m_dtr;
}

bool MemoryLine::rts() const {
    std::lock_guard lock(m_mutex);
    return m_rts;
}

LineSettings MemoryLine::lineSettings() const {
    std::lock_guard lock(m_mutex);
    return m_line;
}

QString MemoryLine::openedDevice() const {
    std::lock_guard lock(m_mutex);
    return m_deviceName;
}

int MemoryLine::openCount() const {
    std::lock_guard lock(m_mutex);
    return m_openCount;
}

int MemoryLine::inputPurges() const {
    std::lock_guard lock(m_mutex);
    return m_inputPurges;
}

int MemoryLine::drains() const {
    std::lock_guard lock(m_mutex);
    return m_drains;
}

void MemoryLine::setOneAndHalfStopUnsupported(bool unsupported) {
    std::lock_guard lock(m_mutex);
    m_oneAndHalfUnsupported = unsupported;
}

// Turning the fault on also marks the port closed, so an open port behaves as lost. Turning it off
// does not reopen the port.
void MemoryLine::setOpenFails(bool fails) {
    std::lock_guard lock(m_mutex);
    m_openFails = fails;
    if (fails) m_open = false;
}

void MemoryLine::setDrainStalls(bool stalls) {
    std::lock_guard lock(m_mutex);
    m_drainStalls = stalls;
}

void MemoryLine::setWriteFails(bool fails) {
    std::lock_guard lock(m_mutex);
    m_writeFails = fails;
}

}  // namespace platform
