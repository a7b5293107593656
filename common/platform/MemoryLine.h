#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "Bytes.h"
#include "Clock.h"
#include "SerialPort.h"

namespace platform {

class MemoryLine;

// The device at the far end of a memory line (the simulated meter). It hears
// each byte the host writes at the moment it is written and answers by
// scheduling bytes on the line with MemoryLine::deliverToHost.
class LineDevice {
public:
    virtual ~LineDevice() = default;
    virtual void onHostByte(std::uint8_t byte, std::int64_t tickMs, MemoryLine& line) = 0;
    virtual void onLineSettings(const LineSettings&) {}
    // Called before every host read: a device that sends on its own schedule
    // (a receiver sending a record each second) delivers what is due by tickMs
    // and its next transmission, so a read that waits wakes when it arrives.
    virtual void onHostPoll(std::int64_t tickMs, MemoryLine& line) {
        (void)tickMs;
        (void)line;
    }
};

// An in-memory serial line between a host port and a device, timed by a Clock.
// Bytes scheduled by the device become readable at their delivery tick, so with
// a VirtualClock a whole exchange runs in microseconds with exact timing.
// Thread-safe: the host port may be used from a worker thread.
class MemoryLine {
public:
    explicit MemoryLine(Clock& clock);
    ~MemoryLine();
    MemoryLine(const MemoryLine&) = delete;
    MemoryLine& operator=(const MemoryLine&) = delete;

    // The host end, to be handed to the link under test.
    SerialPort& hostPort();
    Clock& clock() { return m_clock; }

    // The device end. The device must outlive its attachment.
    void attach(LineDevice* device);
    // Schedules one byte to reach the host at the given tick (never earlier than
    // the previous scheduled byte, so the order on the line is kept).
    void deliverToHost(std::uint8_t byte, std::int64_t atTickMs);
    void deliverToHost(const Bytes& bytes, std::int64_t atTickMs, int spacingMs = 0);
    // The same for a byte that reaches the host with a parity error.
    void deliverToHostWithParityError(std::uint8_t byte, std::int64_t atTickMs);

    // One byte on the line, as a test sees it afterwards.
    struct Event {
        std::int64_t tickMs;
        bool toHost;  // false: written by the host; true: read by the host
        std::uint8_t byte;
    };
    std::vector<Event> history() const;
    void clearHistory();
    // Every byte the host has written since the last clearHistory().
    Bytes hostWritten() const;
    // Every byte the host has read since the last clearHistory().
    Bytes hostRead() const;
    // Bytes scheduled but not yet read by the host (arrived or still on the way).
    std::size_t pendingToHost() const;
    // Delivery tick of the next byte the host has not read; -1 when none is scheduled.
    std::int64_t nextDeliveryTick() const;

    // State the host has set.
    bool dtr() const;
    bool rts() const;
    LineSettings lineSettings() const;
    QString openedDevice() const;
    int openCount() const;
    int inputPurges() const;
    int drains() const;

    // Faults for tests: the device cannot be opened, a write is refused.
    void setOpenFails(bool fails);
    void setWriteFails(bool fails);
    // The transmitter never empties (a port held by flow control): every drain
    // with a deadline runs it out and fails naming the device.
    void setDrainStalls(bool stalls);
    // Behave like a port without 1.5 stop bits: set 2 and say so in note().
    void setOneAndHalfStopUnsupported(bool unsupported);

private:
    friend class MemoryHostPort;
    struct Pending {
        std::int64_t atTick;
        std::uint8_t byte;
        bool parityError = false;
    };

    Clock& m_clock;
    mutable std::recursive_mutex m_mutex;
    LineDevice* m_device = nullptr;
    std::deque<Pending> m_toHost;
    std::vector<Event> m_history;
    LineSettings m_line;
    bool m_dtr = false;
    bool m_rts = false;
    bool m_open = false;
    bool m_openFails = false;
    bool m_writeFails = false;
    bool m_drainStalls = false;
    int m_openCount = 0;
    int m_inputPurges = 0;
    int m_drains = 0;
    int m_parityErrors = 0;
    bool m_oneAndHalfUnsupported = false;
    QString m_deviceName;
    std::unique_ptr<SerialPort> m_host;
};

}  // namespace platform
