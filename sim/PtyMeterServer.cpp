/*
 * Serves a LineDevice behind a pseudo-terminal. start() opens a raw, non-blocking master and slave
 * pair and a wake pipe, may link a path to the slave, and then starts run(). run() carries bytes
 * between the master and the memory line's host port. stop() writes to the pipe to end that loop,
 * joins the thread and closes everything. closeAll() also cleans up after a start() that failed.
 */
#include "PtyMeterServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/platform/Clock.h"

namespace sim {

namespace {

QString reason(const char* what) {
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(what),
                                        QString::fromLocal8Bit(std::strerror(errno)));
}

// With VMIN and VTIME at zero a read returns at once with whatever is there. cfmakeraw turns off
// echo and line editing, so every byte passes unchanged. CLOCAL makes the line ignore the
// modem-control lines.
bool makeRaw(int fd) {
    termios line{};
    if (tcgetattr(fd, &line) != 0) return false;
    cfmakeraw(&line);
    line.c_cflag |= CLOCAL | CREAD;
    line.c_cc[VMIN] = 0;
    line.c_cc[VTIME] = 0;
    return tcsetattr(fd, TCSANOW, &line) == 0;
}

// Pause used when poll fails or the master reports a hang-up, so the loop cannot spin.
constexpr std::int64_t kBackOffMs = 20;

}  // namespace

PtyMeterServer::PtyMeterServer(platform::LineDevice& device, platform::Clock& clock)
    : m_clock(clock), m_line(std::make_unique<platform::MemoryLine>(clock)) {
    m_line->attach(&device);
    m_line->hostPort().open(QStringLiteral("pty"));
}

PtyMeterServer::~PtyMeterServer() {
    stop();
    // Detached only after stop() has joined the serving thread, so nothing reaches the device
    // afterwards.
    m_line->attach(nullptr);
}

bool PtyMeterServer::start(QString* slavePath, QString* error) {
    if (isRunning()) {
        if (error) *error = QStringLiteral("already serving on %1").arg(m_slavePath);
        return false;
    }
    QString why;
    // Either step may stop partway. closeAll() then closes whatever was opened and sets each
    // descriptor back to -1, so start() can be tried again.
    if (!openTerminal(&why) || !makeLink(&why)) {
        closeAll();
        if (error) *error = why;
        return false;
    }
    if (slavePath) *slavePath = m_slavePath;
    // The thread starts only once every descriptor is open.
    m_thread = std::thread([this] { run(); });
    return true;
}

// grantpt and unlockpt must come before the slave is opened. Each failure returns false with the
// reason written through error, which must not be null.
bool PtyMeterServer::openTerminal(QString* error) {
    m_master = posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0) return *error = reason("posix_openpt"), false;
    if (grantpt(m_master) != 0) return *error = reason("grantpt"), false;
    if (unlockpt(m_master) != 0) return *error = reason("unlockpt"), false;
    char name[128] = {};
    // ptsname_r writes into this buffer; a name that does not fit makes it fail.
    if (ptsname_r(m_master, name, sizeof name) != 0) return *error = reason("ptsname"), false;
    m_slavePath = QString::fromLocal8Bit(name);
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_slave < 0) return *error = reason("open slave"), false;
    // Both ends start raw. A program that opens the slave may set its own termios afterwards.
    if (!makeRaw(m_master) || !makeRaw(m_slave)) return *error = reason("raw mode"), false;
    if (fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK) != 0)
        return *error = reason("non-blocking master"), false;
    // The pipe is how stop() interrupts the poll in run(). Both ends are non-blocking, so stop()'s
    // write cannot stall.
    if (pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) return *error = reason("pipe"), false;
    return true;
}

bool PtyMeterServer::makeLink(QString* error) {
    // Without a link path there is nothing to make, and m_linkMade stays false, so closeAll()
    // removes nothing.
    if (m_linkPath.isEmpty()) return true;
    const QByteArray link = QFile::encodeName(m_linkPath);
    struct stat info {};
    // lstat judges the link itself and not its target, so a dangling link left by an earlier run
    // is replaced too.
    if (lstat(link.constData(), &info) == 0) {
        if (!S_ISLNK(info.st_mode)) {
            *error = QStringLiteral("%1 exists and is not a symbolic link").arg(m_linkPath);
            return false;
        }
        ::unlink(link.constData());
    }
    if (::symlink(QFile::encodeName(m_slavePath).constData(), link.constData()) != 0) {
        *error = reason("symlink") + QStringLiteral(" (%1)").arg(m_linkPath);
        return false;
    }
    m_linkMade = true;
    return true;
}

void PtyMeterServer::stop() {
    if (m_thread.joinable()) {
        const char wake = 1;
        // One byte makes fds[1] readable in run(), which then returns; join() waits for that.
        [[maybe_unused]] const auto written = ::write(m_wake[1], &wake, 1);
        m_thread.join();
    }
    closeAll();
}

void PtyMeterServer::closeAll() {
    if (m_linkMade) {
        // Remove the link only while it still points at this terminal.
        const QByteArray link = QFile::encodeName(m_linkPath);
        char target[256] = {};
        // readlink does not terminate what it writes, so n bounds the compare. A link that now
        // points elsewhere is left in place.
        const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
        if (n > 0 && QString::fromLocal8Bit(target, n) == m_slavePath) ::unlink(link.constData());
        m_linkMade = false;
    }
    // Each descriptor is closed at most once and then set to -1, so closeAll() can run again, as
    // stop() does from the destructor.
    for (int* fd : {&m_master, &m_slave, &m_wake[0], &m_wake[1]}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

void PtyMeterServer::writeDue(const Bytes& bytes) {
    // A client that does not read fills the terminal; what does not fit is dropped.
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A partial write goes on from done. The master is non-blocking, so a full terminal makes
        // write fail and the loop returns.
        const ssize_t n = ::write(m_master, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

void PtyMeterServer::run() {
    platform::SerialPort& port = m_line->hostPort();
    for (;;) {
        // What the device sent by now (this also lets a device that speaks on its
        // own schedule its next record), then sleep until the next byte is due.
        Bytes due;
        std::uint8_t byte = 0;
        while (port.readByte(byte) == platform::ReadResult::Byte) due.push_back(byte);
        if (!due.empty()) {
            writeDue(due);
            if (m_listener) m_listener(true, due);
        }
        m_line->clearHistory();  // the server runs for days; keep no record of the bytes
        int timeout = -1;
        const std::int64_t next = m_line->nextDeliveryTick();
        // With nothing scheduled, poll waits without limit for host bytes or the wake pipe.
        // Otherwise it waits until the next delivery, clamped to 0..60000 ms. For example, a
        // delivery 1500 ms ahead gives 1500, and an overdue one gives 0.
        if (next >= 0)
            timeout = static_cast<int>(std::clamp<std::int64_t>(next - m_clock.tickMs(), 0, 60000));

        pollfd fds[2] = {{m_master, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        // After a failed poll the revents fields keep their initial zero, so the loop just goes
        // round again.
        if (::poll(fds, 2, timeout) < 0 && errno != EINTR) m_clock.sleepMs(kBackOffMs);
        // The pipe is checked before the master, so stop() takes effect even with input still
        // pending.
        if (fds[1].revents) return;

        if (fds[0].revents & POLLIN) {
            std::uint8_t buffer[256];
            // At most 256 bytes per round; anything more is read on the next round. Each byte goes
            // to the device through the host port.
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            for (ssize_t i = 0; i < n; ++i) port.writeByte(buffer[i]);
            if (n > 0 && m_listener) m_listener(false, Bytes(buffer, buffer + n));
        } else if (fds[0].revents & (POLLHUP | POLLERR)) {
            m_clock.sleepMs(kBackOffMs);  // cannot happen while the slave is held; never spin
        }
    }
}

}  // namespace sim
