#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <QString>
#include <atomic>
#include <cstdint>
#include <thread>

namespace testing_support {

// A peer on a pseudo-terminal that never falls silent: from start() until it is
// destroyed it writes pseudo-random bytes (0x68 and 0x16 among them), a few at a
// time, and reads away whatever the link sends. slavePath() is the device the
// link opens.
class GarbagePeer {
public:
    GarbagePeer() {
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) return;
        char name[128] = {};
        if (ptsname_r(m_master, name, sizeof name) != 0) return;
        termios t{};
        if (tcgetattr(m_master, &t) == 0) {
            cfmakeraw(&t);
            tcsetattr(m_master, TCSANOW, &t);
        }
        // Never blocks: a full buffer only drops garbage, and the thread can always stop.
        fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
        m_slave = QString::fromLocal8Bit(name);
        // Held open so the master never reads a hang-up before the link opens it.
        m_keep = ::open(name, O_RDWR | O_NOCTTY);
    }
    ~GarbagePeer() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_keep >= 0) ::close(m_keep);
        if (m_master >= 0) ::close(m_master);
    }
    GarbagePeer(const GarbagePeer&) = delete;
    GarbagePeer& operator=(const GarbagePeer&) = delete;

    bool ok() const { return !m_slave.isEmpty(); }
    QString slavePath() const { return m_slave; }

    // Sends `burst` bytes every `everyMs` milliseconds.
    void start(int burst = 4, int everyMs = 2) {
        m_thread = std::thread([this, burst, everyMs] {
            std::uint32_t state = 12345;
            std::uint8_t in[256];
            while (!m_stop) {
                std::uint8_t out[64];
                for (int i = 0; i < burst && i < 64; ++i) {
                    state = state * 1103515245u + 12345u;
                    out[i] = static_cast<std::uint8_t>(state >> 16);
                }
                (void)::write(m_master, out, static_cast<std::size_t>(burst));
                pollfd wait{m_master, POLLIN, 0};
                if (poll(&wait, 1, everyMs) > 0 && (wait.revents & POLLIN))
                    (void)::read(m_master, in, sizeof in);
            }
        });
    }

private:
    int m_master = -1;
    int m_keep = -1;
    QString m_slave;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace testing_support
