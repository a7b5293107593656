/*
 * Runs ser2net as a child process in front of one serial device on loopback. Its YAML
 * configuration, pid file and log go into a temporary folder that the object owns. start() stops
 * any earlier server, forks and execs, then watches the kernel's TCP table until the port listens
 * or the child exits. stop() and kill() signal the child, and reap() waits for it, so no exited
 * child is left unreaped.
 */
#include "Ser2netServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <chrono>

namespace sim {

QString ser2netProgram() {
    // Debian installs it in /usr/sbin, which is not on every user's PATH.
    if (QFileInfo(QStringLiteral("/usr/sbin/ser2net")).isExecutable())
        return QStringLiteral("/usr/sbin/ser2net");
    return QStandardPaths::findExecutable(QStringLiteral("ser2net"));
}

// Binding to port 0 makes the kernel choose an unused port, which getsockname reads back. The
// socket is closed before returning, and 0 means some step failed.
int freeTcpPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

namespace {

bool listening(int port) {
    // /proc/net/tcp lists listening sockets (state 0A) by hexadecimal port; a
    // probing connection would open the device and disturb the test.
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly)) return false;
    // For example, port 8080 gives 1F90, and port 80 gives 50, padded to 0050, matching the four
    // upper-case hex digits after the colon in the local address.
    const QByteArray wanted = QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray& line : table.readAll().split('\n')) {
        // simplified() collapses the column padding, so split(' ') gives one entry per column. The
        // header line never matches.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 3 && fields[1].endsWith(":" + wanted) && fields[3] == "0A") return true;
    }
    return false;
}

}  // namespace

bool Ser2netServer::start(const QString& device, bool rfc2217, QString* error, int port) {
    // Any running child is stopped first, so calling start() again restarts the server.
    stop();
    const QString program = ser2netProgram();
    if (program.isEmpty()) return *error = QStringLiteral("ser2net is not installed"), false;
    if (!m_dir.isValid()) return *error = QStringLiteral("no temporary folder"), false;
    m_port = port > 0 ? port : freeTcpPort();
    m_rfc2217 = rfc2217;
    const QString config = m_dir.filePath(QStringLiteral("ser2net.yaml"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return *error = QStringLiteral("cannot write config"), false;
    // The telnet(rfc2217) prefix is added to the accepter only when rfc2217 is asked for. The
    // serial settings for the device are fixed in the connector line.
    file.write(QStringLiteral("connection: &meter\n"
                              "  accepter: %1tcp,127.0.0.1,%2\n"
                              "  connector: serialdev,%3,1200e81,local\n"
                              "  options:\n"
                              "    kickolduser: true\n")
                   .arg(rfc2217 ? QStringLiteral("telnet(rfc2217),") : QString())
                   .arg(m_port)
                   .arg(device)
                   .toUtf8());
    file.close();
    // Converted before fork, so the child only touches ready byte buffers between fork and exec.
    const QByteArray programPath = program.toLocal8Bit();
    const QByteArray configPath = config.toLocal8Bit();
    const QByteArray pidPath = m_dir.filePath(QStringLiteral("ser2net.pid")).toLocal8Bit();
    const QByteArray logPath = m_dir.filePath(QStringLiteral("ser2net.log")).toLocal8Bit();
    const pid_t pid = fork();
    if (pid < 0) return *error = QStringLiteral("fork failed"), false;
    if (pid == 0) {
#ifdef __linux__
        // The server goes with the test or benchmark that started it, even one that crashed.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
        // stdout and stderr go to the log that log() reads back. If the log cannot be opened, the
        // child keeps the parent's streams.
        const int log = ::open(logPath.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (log >= 0) {
            dup2(log, 1);
            dup2(log, 2);
        }
        // On success the child becomes ser2net, so m_pid is the server's own process id. Only a
        // failed exec reaches _exit(127).
        execl(programPath.constData(), "ser2net", "-n", "-d", "-c", configPath.constData(), "-P",
              pidPath.constData(), static_cast<char*>(nullptr));
        _exit(127);
    }
    m_pid = pid;
    // Checks every 20 ms for up to ten seconds. It succeeds as soon as the port is listening and
    // fails at once if the child has ended, adding the log to the message.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (listening(m_port)) return true;
        int status = 0;
        // WNOHANG collects an ended child without blocking. m_pid is cleared, so a later stop()
        // sends no signal.
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            return *error = QStringLiteral("ser2net ended at start: ") + log(), false;
        }
        QThread::msleep(20);
    }
    *error = QStringLiteral("ser2net did not listen on port %1: ").arg(m_port) + log();
    // On timeout the child is still running, so it is stopped before failing.
    stop();
    return false;
}

void Ser2netServer::kill() {
    if (m_pid > 0) ::kill(m_pid, SIGKILL);
    reap();
}

void Ser2netServer::stop() {
    if (m_pid > 0) ::kill(m_pid, SIGTERM);
    reap();
}

// Tries up to 100 times, 20 ms apart (about two seconds), then sends SIGKILL and blocks in
// waitpid. m_pid ends at -1 in every path, so later calls do nothing.
void Ser2netServer::reap() {
    if (m_pid <= 0) return;
    // ser2net ends within a second of SIGTERM; past that it is killed.
    for (int i = 0; i < 100; ++i) {
        if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            m_pid = -1;
            return;
        }
        QThread::msleep(20);
    }
    ::kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

QString Ser2netServer::url() const {
    return QStringLiteral("%1://127.0.0.1:%2")
        .arg(m_rfc2217 ? QStringLiteral("rfc2217") : QStringLiteral("tcp"))
        .arg(m_port);
}

QString Ser2netServer::log() const {
    QFile file(m_dir.filePath(QStringLiteral("ser2net.log")));
    // Reads the whole log on each call; the result is empty while the file does not exist.
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

}  // namespace sim
