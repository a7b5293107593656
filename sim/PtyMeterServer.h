#pragma once

#include <QString>
#include <atomic>
#include <thread>

#include "sim/MeterSim.h"

namespace platform {
class Clock;
}

namespace sim {

// Serves a MeterSim on a pseudo-terminal in real time: a program opens the slave
// path like a serial port and talks to the meter. Requests are read as they come
// (poll, no spinning) and each reply byte is written at its planned tick.
class PtyMeterServer {
public:
    // The clock gives the ticks of the plan; use the real clock.
    PtyMeterServer(MeterSim& meter, platform::Clock& clock);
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

private:
    bool openTerminal(QString* error);
    bool makeLink(QString* error);
    void closeAll();
    void run();
    void writeDue(const Bytes& bytes);

    MeterSim& m_meter;
    platform::Clock& m_clock;
    QString m_linkPath;
    QString m_slavePath;
    bool m_linkMade = false;
    int m_master = -1;
    int m_slave = -1;  // held open so the master never sees a hang-up between clients
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
};

}  // namespace sim
