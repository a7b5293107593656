// The meter on a real pseudo-terminal, opened like a serial port.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include "common/platform/Clock.h"
#include "sim/MeterSim.h"
#include "sim/PtyMeterServer.h"

namespace sim_test::pty_server {
namespace {

using platform::Bytes;

// O_NOCTTY keeps the pty from becoming the test's controlling terminal. cfmakeraw turns off echo,
// line editing and newline translation, so frame bytes pass unchanged. A negative result means the
// open failed.
int openRaw(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY);
    if (fd < 0) return fd;
    termios line{};
    tcgetattr(fd, &line);
    cfmakeraw(&line);
    tcsetattr(fd, TCSANOW, &line);
    return fd;
}

// Writes the request and reads until `count` bytes came or nothing came for two seconds.
Bytes exchange(int fd, const Bytes& request, std::size_t count) {
    // A short write is recorded as a failure, but reading still runs so the test can report what
    // came back.
    EXPECT_EQ(::write(fd, request.data(), request.size()), ssize_t(request.size()));
    Bytes out;
    // Stops after count bytes, or when poll sees nothing for two seconds, so a missing reply
    // cannot hang the test.
    while (out.size() < count) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0) break;
        std::uint8_t buffer[64];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        out.insert(out.end(), buffer, buffer + n);
    }
    return out;
}

// Four FE bytes precede the frame. The meter must skip them, and its reply still begins with its
// own two FE bytes.
const Bytes kRead9010 = {0xFE, 0xFE, 0xFE, 0xFE, 0x68, 0x01, 0x00, 0x00, 0x00,
                         0x00, 0x00, 0x68, 0x01, 0x02, 0x43, 0xC3, 0xDA, 0x16};
const Bytes kReply9010 = {0xFE, 0xFE, 0x68, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x68,
                          0x81, 0x06, 0x43, 0xC3, 0x33, 0x45, 0x67, 0x33, 0x70, 0x16};

TEST(PtyMeterServerTest, ServesThroughTheLinkAcrossReopeningAndRemovesItOnStop) {
    platform::SystemClock clock;
    sim::MeterSim meter(clock);
    sim::PtyMeterServer server(meter, clock);
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("meter"));
    server.setLinkPath(link);
    QString slave, error;
    ASSERT_TRUE(server.start(&slave, &error)) << error.toStdString();
    // The link must point at the pty slave the server reported.
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), slave);

    // The first exchange goes through the link.
    int fd = openRaw(link);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(exchange(fd, kRead9010, kReply9010.size()), kReply9010);
    ::close(fd);

    // A pause midway through the reply. exchange keeps polling until all 20 bytes come, so only
    // completeness is checked here, not timing.
    sim::Fault pause;
    pause.pauseAfterBytes = 6;
    pause.pauseMs = 150;
    meter.setNextFault(pause);
    // The second exchange opens the slave directly after the first descriptor was closed. The
    // server must keep serving across a close and reopen.
    fd = openRaw(slave);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(exchange(fd, kRead9010, kReply9010.size()), kReply9010);
    ::close(fd);

    server.stop();
    // stop removes the symlink.
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    // The meter counts one request per exchange.
    EXPECT_EQ(meter.requests().size(), 2u);
}

// start must refuse a regular file at the link path. It reports why, stays stopped, and does not
// replace or delete the file.
TEST(PtyMeterServerTest, LeavesAnExistingFileAlone) {
    platform::SystemClock clock;
    sim::MeterSim meter(clock);
    sim::PtyMeterServer server(meter, clock);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    server.setLinkPath(path);
    QString slave, error;
    EXPECT_FALSE(server.start(&slave, &error));
    EXPECT_EQ(error, path + QStringLiteral(" exists and is not a symbolic link"));
    EXPECT_FALSE(server.isRunning());
    EXPECT_TRUE(QFileInfo(path).isFile());
}

}  // namespace
}  // namespace sim_test::pty_server
