// The metersim program: persona and device chosen on its command line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>

#include "common/platform/Bytes.h"

namespace sim_test {
namespace {

using platform::Bytes;

// Runs metersim with the arguments and a link in a fresh folder until it stops.
class MetersimTest : public ::testing::Test {
protected:
    bool start(const QStringList& args) {
        m_link = m_dir.filePath(QStringLiteral("line"));
        m_process.start(QStringLiteral(METERSIM),
                        args + QStringList{QStringLiteral("--link"), m_link});
        for (int i = 0; i < 100 && !QFileInfo(m_link).isSymLink(); ++i) QThread::msleep(50);
        return QFileInfo(m_link).isSymLink();
    }
    ~MetersimTest() override {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            m_process.waitForFinished(5000);
        }
    }

    // Writes the bytes and reads until `count` bytes came or nothing came for two seconds.
    Bytes exchange(const Bytes& request, std::size_t count, speed_t rate = 0) {
        const int fd = ::open(QFile::encodeName(m_link).constData(), O_RDWR | O_NOCTTY);
        if (fd < 0) return {};
        termios line{};
        tcgetattr(fd, &line);
        cfmakeraw(&line);
        if (rate != 0) cfsetspeed(&line, rate);
        tcsetattr(fd, TCSANOW, &line);
        if (!request.empty() &&
            ::write(fd, request.data(), request.size()) != ssize_t(request.size())) {
            ::close(fd);
            return {};
        }
        Bytes out;
        while (out.size() < count) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0) break;
            std::uint8_t buffer[64];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) break;
            out.insert(out.end(), buffer, buffer + n);
        }
        ::close(fd);
        return out;
    }

    QTemporaryDir m_dir;
    QString m_link;
    QProcess m_process;
};

TEST_F(MetersimTest, ProllenPersonaAnswersAtTwelveNines) {
    ASSERT_TRUE(start({QStringLiteral("--persona"), QStringLiteral("prollen")}));
    const Bytes read9010 = {0x68, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99,
                            0x68, 0x01, 0x02, 0x43, 0xC3, 0x6F, 0x16};
    const Bytes reply = {0xFE, 0xFE, 0x68, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x68,
                         0x81, 0x06, 0x43, 0xC3, 0x33, 0x45, 0x67, 0x33, 0x05, 0x16};
    EXPECT_EQ(exchange(read9010, reply.size()), reply);
}

// Two meters on one line at 2400 bit/s: each answers its own wildcard pattern, both
// answer the broadcast address at once (a collision), and a program at another rate
// hears garbage.
TEST_F(MetersimTest, SeveralMetersShareTheLineAtTheirRate) {
    ASSERT_TRUE(start({QStringLiteral("--address"), QStringLiteral("000000001201"), QStringLiteral("--address"),
                       QStringLiteral("000000003402"), QStringLiteral("--rate"), QStringLiteral("2400")}));
    // C032 read under 01 AA AA AA AA AA.
    const Bytes first = {0x68, 0x01, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0x68, 0x01, 0x02, 0x65, 0xF3, 0x7E, 0x16};
    const Bytes reply = exchange(first, 12, B2400);
    ASSERT_GE(reply.size(), 11u);
    EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 11),
              (Bytes{0xFE, 0xFE, 0x68, 0x01, 0x12, 0x00, 0x00, 0x00, 0x00, 0x68, 0x81}));
    const Bytes broadcast = {0x68, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x68, 0x01, 0x02, 0x65, 0xF3, 0xC1, 0x16};
    const Bytes both = exchange(broadcast, 15, B2400);
    ASSERT_GE(both.size(), 5u);
    EXPECT_EQ(both[3], 0x01 & 0x02);  // the two addresses mixed on the line
    const Bytes wrongRate = exchange(first, 14, B1200);
    ASSERT_FALSE(wrongRate.empty());
    EXPECT_EQ(std::count(wrongRate.begin(), wrongRate.end(), 0x68), 0);
}

TEST_F(MetersimTest, TickerDeviceSpeaksWithoutBeingAsked) {
    ASSERT_TRUE(start({QStringLiteral("--device"), QStringLiteral("ticker")}));
    EXPECT_EQ(exchange({}, 6), (Bytes{'T', 'I', 'C', 'K', '\r', '\n'}));
}

TEST(MetersimOptionsTest, RefusesUnknownNamesAndMeterOptionsOnADevice) {
    const QStringList cases[] = {
        {QStringLiteral("--persona"), QStringLiteral("nobody")},
        {QStringLiteral("--device"), QStringLiteral("nothing")},
        {QStringLiteral("--device"), QStringLiteral("ticker"), QStringLiteral("--address"),
         QStringLiteral("1")},
    };
    for (const QStringList& args : cases) {
        QProcess process;
        process.start(QStringLiteral(METERSIM), args);
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitCode(), 2) << args.join(QLatin1Char(' ')).toStdString();
    }
}

}  // namespace
}  // namespace sim_test
