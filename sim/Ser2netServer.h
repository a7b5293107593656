#pragma once

#include <sys/types.h>

#include <QString>
#include <QTemporaryDir>

namespace sim {

// ser2net's path, or empty when it is not installed.
QString ser2netProgram();
// A TCP port on 127.0.0.1 that nothing listens on right now.
int freeTcpPort();

// ser2net in front of one serial device, on 127.0.0.1 and a port of its own,
// with a generated YAML configuration; ended by its process id.
class Ser2netServer {
public:
    Ser2netServer() = default;
    ~Ser2netServer() { stop(); }
    Ser2netServer(const Ser2netServer&) = delete;
    Ser2netServer& operator=(const Ser2netServer&) = delete;

    // Starts the server (on the given port, or a free one) and waits until it
    // accepts connections. rfc2217: a telnet(rfc2217) accepter, else raw TCP.
    bool start(const QString& device, bool rfc2217, QString* error, int port = 0);
    // Ends the server at once (SIGKILL), as a crash or a pulled cable would.
    void kill();
    // Ends the server (SIGTERM) and waits for it.
    void stop();
    int port() const { return m_port; }
    QString url() const;
    QString log() const;

private:
    void reap();

    QTemporaryDir m_dir;
    pid_t m_pid = -1;
    int m_port = 0;
    bool m_rfc2217 = false;
};

}  // namespace sim
