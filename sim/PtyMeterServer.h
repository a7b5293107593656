#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "common/platform/Bytes.h"
#include "common/platform/MemoryLine.h"

namespace platform {
class Clock;
}

namespace sim {

using platform::Bytes;

// Serves a device (the simulated meter, or any other LineDevice) on a
// pseudo-terminal in real time: a program opens the slave path like a serial
// port and talks to the device. The device sits on a memory line inside the
// server: what the program writes is handed to it as it comes (poll, no
// spinning), and every byte the device schedules, answer or unprompted, is
// written to the terminal at its tick.
class PtyMeterServer {
public:
    // The clock times the device; use the real clock. The device must outlive the server.
    PtyMeterServer(platform::LineDevice& device, platform::Clock& clock);
    ~PtyMeterServer();
    PtyMeterServer(const PtyMeterServer&) = delete;
    PtyMeterServer& operator=(const PtyMeterServer&) = delete;

    // A symbolic link to the slave made by start() and removed by stop(); an
    // existing link there is replaced, any other file is left alone and fails start().
    void setLinkPath(const QString& path) { m_linkPath = path; }

    // Opens the pseudo-terminal and starts serving; false with a reason on failure.
    bool start(QString* slavePath, QString* error);
    void stop();
    bool isRunning() const { return m_thread.joinable(); }
    QString slavePath() const { return m_slavePath; }
    // The slave end the server holds open; its termios is what the program set.
    int slaveFd() const { return m_slave; }
    // Called from the serving thread with the bytes read from the terminal
    // (fromDevice false) and the bytes the device sent (true), as they pass.
    // Set it before start().
    void setTrafficListener(std::function<void(bool fromDevice, const Bytes& bytes)> listener) {
        m_listener = std::move(listener);
    }

private:
    bool openTerminal(QString* error);
    bool makeLink(QString* error);
    void closeAll();
    void run();
    void writeDue(const Bytes& bytes);

    platform::Clock& m_clock;
    std::unique_ptr<platform::MemoryLine> m_line;
    std::function<void(bool, const Bytes&)> m_listener;
    QString m_linkPath;
    QString m_slavePath;
    bool m_linkMade = false;
    int m_master = -1;
    int m_slave = -1;  // held open so the master never sees a hang-up between clients
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
};

}  // namespace sim
