#include "PosixSerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/sysmacros.h>
#endif

#include <grp.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "SerialBaud.h"

namespace platform {

namespace {

struct Rate {
    int baud;
    speed_t code;
};

constexpr Rate kRates[] = {
    {50, B50},       {75, B75},         {110, B110},       {134, B134},     {150, B150},
    {200, B200},     {300, B300},       {600, B600},       {1200, B1200},   {1800, B1800},
    {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200}, {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400},
};
// Rates between these without a speed code are set on the driver directly.
constexpr int kLowestRate = 50;
constexpr int kHighestRate = 4000000;
// How long a write waits for room in a full output queue before it gives up.
constexpr int kWriteWaitMs = 1000;
// A pseudo-terminal whose peer is away is polled this often during a timed read.
constexpr int kHangupPollMs = 20;

#ifndef CMSPAR
constexpr tcflag_t CMSPAR = 0;
#endif

QString errorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// The group that owns a device, the one a user joins to open it ("dialout").
QString deviceGroup(const QByteArray& path) {
    struct stat info {};
    if (::stat(path.constData(), &info) != 0) return {};
    const group* owner = ::getgrgid(info.st_gid);
    return owner ? QString::fromLocal8Bit(owner->gr_name) : QString::number(info.st_gid);
}

// A device that went away under an open descriptor (a USB adapter pulled out).
bool deviceGone(int error) {
    return error == EIO || error == ENXIO || error == ENODEV;
}

const Rate* findRate(int baud) {
    for (const Rate& rate : kRates)
        if (rate.baud == baud) return &rate;
    return nullptr;
}

int rateOfCode(speed_t code) {
    for (const Rate& rate : kRates)
        if (rate.code == code) return rate.baud;
    return 0;
}

bool isPtySlave(int fd, const QString& device) {
#ifdef __linux__
    struct stat info {};
    // UNIX98 pseudo-terminal slaves have the major numbers 136 to 143.
    if (fstat(fd, &info) == 0 && S_ISCHR(info.st_mode) && major(info.st_rdev) >= 136 &&
        major(info.st_rdev) <= 143)
        return true;
#else
    (void)fd;
#endif
    return QFileInfo(device).canonicalFilePath().startsWith(QLatin1String("/dev/pts/"));
}

tcflag_t sizeFlag(int dataBits) {
    switch (dataBits) {
        case 5:
            return CS5;
        case 6:
            return CS6;
        case 7:
            return CS7;
        default:
            return CS8;
    }
}

tcflag_t parityFlags(Parity parity) {
    switch (parity) {
        case Parity::None:
            return 0;
        case Parity::Odd:
            return PARENB | PARODD;
        case Parity::Even:
            return PARENB;
        case Parity::Mark:
            return PARENB | CMSPAR | PARODD;
        case Parity::Space:
            return PARENB | CMSPAR;
    }
    return 0;
}

Parity parityOf(tcflag_t cflag) {
    if (!(cflag & PARENB)) return Parity::None;
    if (CMSPAR && (cflag & CMSPAR)) return (cflag & PARODD) ? Parity::Mark : Parity::Space;
    return (cflag & PARODD) ? Parity::Odd : Parity::Even;
}

// How long a drain sleeps between looks at the output queue.
constexpr int kDrainLookMs = 2;

}  // namespace

void rawLineFlags(termios& line) {
    // Raw input and output (cfmakeraw), and whatever another program or the
    // pseudo-terminal's creator left behind undone: no hardware or software flow
    // control, which could hold the output for ever; modem lines ignored; receiver on.
    cfmakeraw(&line);
    line.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    line.c_cflag |= CLOCAL | CREAD;
    line.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    line.c_cc[VMIN] = 0;
    line.c_cc[VTIME] = 0;
}

tcflag_t inputModeFlags(tcflag_t current, bool parityCheck) {
    tcflag_t flags = current & ~(INPCK | IGNPAR | PARMRK | ISTRIP);
    if (parityCheck) flags |= INPCK | PARMRK;
    return flags;
}

std::optional<ParityMarkDecoder::Byte> ParityMarkDecoder::feed(std::uint8_t raw) {
    switch (m_state) {
        case State::Plain:
            if (raw == 0xFF) {
                m_state = State::AfterMark;
                return std::nullopt;
            }
            return Byte{raw, false};
        case State::AfterMark:
            if (raw == 0x00) {
                m_state = State::AfterMarkZero;
                return std::nullopt;
            }
            m_state = State::Plain;
            // FF FF is a real FF; anything else after FF cannot come from the
            // driver and is taken as it stands.
            return Byte{raw, false};
        case State::AfterMarkZero:
            m_state = State::Plain;
            return Byte{raw, true};
    }
    return std::nullopt;
}

QString openFailureText(const QString& device, int error, const QString& group,
                        const QString& place) {
    const QString where =
        QStringLiteral("请在“%1”中选择本机的串口设备，或加 --demo 启动程序以使用模拟电表。")
            .arg(place);
    switch (error) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return QStringLiteral("串口设备 %1 不存在。").arg(device) + where;
        case EACCES:
        case EPERM: {
            const QString name = group.isEmpty() ? QStringLiteral("dialout") : group;
            return QStringLiteral(
                       "没有打开串口设备 %1 的权限：请把当前用户加入 %2 组"
                       "（sudo usermod -aG %2 $USER），重新登录后再试。")
                .arg(device, name);
        }
        case EBUSY:
        case EWOULDBLOCK:
            return QStringLiteral("串口设备 %1 正被其它程序使用，请先关闭那个程序。").arg(device);
        default:
            return QStringLiteral("无法打开串口设备 %1：%2。").arg(device, errorText(error)) +
                   where;
    }
}

PosixSerialPort::~PosixSerialPort() {
    close();
}

bool PosixSerialPort::open(const QString& device) {
    close();
    m_note.clear();
    const QByteArray path = QFile::encodeName(device);
    if (path.isEmpty()) {
        m_error = QStringLiteral("no serial device given");
        return false;
    }
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        m_error = openFailureText(device, error, deviceGroup(path), m_place);
        m_closedReason = m_error;
        return false;
    }
    if (!isatty(fd)) {
        ::close(fd);
        m_error = QStringLiteral("%1 is not a serial port").arg(device);
        return false;
    }
    // TIOCEXCL keeps other users out but not root; the lock also keeps out a
    // second copy of this program whoever runs it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        m_error = openFailureText(device, EBUSY, {}, m_place);
        m_closedReason = m_error;
        return false;
    }
    const bool pty = isPtySlave(fd, device);
    termios line{};
    bool ready = ioctl(fd, TIOCEXCL) == 0 && tcgetattr(fd, &line) == 0;
    if (ready) {
        rawLineFlags(line);
        ready = tcsetattr(fd, TCSANOW, &line) == 0;
    }
    if (!ready && !pty) {
        const int error = errno;
        ::close(fd);
        return fail(QStringLiteral("cannot prepare %1").arg(device), error);
    }
    m_fd = fd;
    m_pty = pty;
    m_device = device;
    m_dtr = false;
    m_rts = false;
    m_marks.reset();
    m_marked = false;
    m_parityErrors = 0;
    m_error.clear();
    m_closedReason.clear();
    return true;
}

void PosixSerialPort::close() {
    if (m_fd < 0) return;
    ioctl(m_fd, TIOCNXCL);
    ::close(m_fd);  // also drops the lock
    m_fd = -1;
    m_pty = false;
}

bool PosixSerialPort::getLine(LineSettings& out) {
    if (!isOpen()) return notOpen();
    termios line{};
    if (tcgetattr(m_fd, &line) != 0)
        return fail(QStringLiteral("cannot read the line settings of %1").arg(m_device), errno);
    LineSettings settings;
    const int rate = serial_baud::currentRate(m_fd);
    settings.baud = rate > 0 ? rate : rateOfCode(cfgetospeed(&line));
    switch (line.c_cflag & CSIZE) {
        case CS5:
            settings.dataBits = 5;
            break;
        case CS6:
            settings.dataBits = 6;
            break;
        case CS7:
            settings.dataBits = 7;
            break;
        default:
            settings.dataBits = 8;
            break;
    }
    settings.parity = parityOf(line.c_cflag);
    settings.stopBits = (line.c_cflag & CSTOPB) ? StopBits::Two : StopBits::One;
    settings.parityCheck = (line.c_iflag & INPCK) != 0;
    int bits = 0;
    if (ioctl(m_fd, TIOCMGET, &bits) == 0) {
        settings.dtrOn = (bits & TIOCM_DTR) != 0;
        settings.rtsOn = (bits & TIOCM_RTS) != 0;
    } else if (m_pty) {
        settings.dtrOn = m_dtr;
        settings.rtsOn = m_rts;
    } else {
        return fail(QStringLiteral("cannot read the modem lines of %1").arg(m_device), errno);
    }
    out = settings;
    return true;
}

bool PosixSerialPort::setLine(const LineSettings& settings) {
    if (!isOpen()) return notOpen();
    m_note.clear();
    if (settings.dataBits < 5 || settings.dataBits > 8) {
        m_error =
            QStringLiteral("%1 data bits are not available; use 5 to 8").arg(settings.dataBits);
        return false;
    }
    const Rate* rate = findRate(settings.baud);
    if (!rate && (settings.baud < kLowestRate || settings.baud > kHighestRate)) {
        m_error = QStringLiteral("the baud rate %1 is not available").arg(settings.baud);
        return false;
    }
    if ((settings.parity == Parity::Mark || settings.parity == Parity::Space) && !CMSPAR) {
        m_error = QStringLiteral("mark and space parity are not available on this system");
        return false;
    }

    termios line{};
    if (tcgetattr(m_fd, &line) != 0) {
        if (m_pty) return true;  // the peer is away; nothing on a pty depends on these
        return fail(QStringLiteral("cannot read the line settings of %1").arg(m_device), errno);
    }
    const tcflag_t wanted = sizeFlag(settings.dataBits) | parityFlags(settings.parity) |
                            (settings.stopBits == StopBits::One ? 0 : CSTOPB);
    const tcflag_t mask = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;
    line.c_cflag = (line.c_cflag & ~mask & ~static_cast<tcflag_t>(CRTSCTS)) | wanted | CLOCAL | CREAD;
    line.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // A byte that fails its parity check is kept and counted, not read as 0.
    line.c_iflag = inputModeFlags(line.c_iflag, settings.parityCheck);
    m_marks.reset();
    if (rate) {
        cfsetispeed(&line, rate->code);
        cfsetospeed(&line, rate->code);
    }
    if (settings.stopBits == StopBits::OneAndHalf) m_note = kOneAndHalfStopNote;

    if (tcsetattr(m_fd, TCSANOW, &line) != 0 && !m_pty)
        return fail(QStringLiteral("cannot apply the line settings to %1").arg(m_device), errno);
    // The input is read as marked only when the driver really marks it (a
    // pseudo-terminal may refuse the whole change).
    termios now{};
    m_marked = tcgetattr(m_fd, &now) == 0 && (now.c_iflag & PARMRK) != 0;
    if (!rate && !serial_baud::setCustomRate(m_fd, settings.baud) && !m_pty)
        return fail(QStringLiteral("the baud rate %1 is not available on %2")
                        .arg(settings.baud)
                        .arg(m_device),
                    errno);
    if (!m_pty) {
        // tcsetattr succeeds when any part was applied; check that all of it was.
        termios applied{};
        if (tcgetattr(m_fd, &applied) != 0 || (applied.c_cflag & mask) != wanted ||
            (rate && cfgetospeed(&applied) != rate->code)) {
            m_error = QStringLiteral("%1 did not accept the line settings").arg(m_device);
            return false;
        }
    }
    return setModemLine(TIOCM_DTR, settings.dtrOn) && setModemLine(TIOCM_RTS, settings.rtsOn);
}

bool PosixSerialPort::writeByte(std::uint8_t byte) {
    if (!isOpen()) return notOpen();
    for (int attempt = 0; attempt < 2; ++attempt) {
        ssize_t written = 0;
        do {
            written = ::write(m_fd, &byte, 1);
        } while (written < 0 && errno == EINTR);
        if (written == 1) return true;
        if (written < 0 && deviceGone(errno)) return vanished();
        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return fail(QStringLiteral("cannot write to %1").arg(m_device), errno);
        if (attempt == 0) {
            pollfd wait{m_fd, POLLOUT, 0};
            poll(&wait, 1, kWriteWaitMs);
        }
    }
    m_error = QStringLiteral("%1 did not take the byte in time").arg(m_device);
    return false;
}

ReadResult PosixSerialPort::readByte(std::uint8_t& byte) {
    // The marks of one byte arrive together; a sequence cut by an empty read
    // goes on at the next call.
    for (;;) {
        std::uint8_t raw = 0;
        const ReadResult result = readRaw(raw);
        if (result != ReadResult::Byte) return result;
        if (!m_marked) {
            byte = raw;
            return result;
        }
        if (const auto decoded = m_marks.feed(raw)) {
            if (decoded->parityError) ++m_parityErrors;
            byte = decoded->value;
            return ReadResult::Byte;
        }
    }
}

ReadResult PosixSerialPort::readRaw(std::uint8_t& byte) {
    if (!isOpen()) {
        notOpen();
        return ReadResult::Error;
    }
    std::uint8_t value = 0;
    ssize_t count = 0;
    do {
        count = ::read(m_fd, &value, 1);
    } while (count < 0 && errno == EINTR);
    if (count == 1) {
        byte = value;
        return ReadResult::Byte;
    }
    if (count == 0 || errno == EAGAIN || errno == EWOULDBLOCK) return ReadResult::Nothing;
    // A pseudo-terminal whose other end has closed reads EIO until it is back.
    if (m_pty && errno == EIO) return ReadResult::Nothing;
    if (deviceGone(errno)) {
        vanished();
        return ReadResult::Error;
    }
    fail(QStringLiteral("cannot read from %1").arg(m_device), errno);
    return ReadResult::Error;
}

ReadResult PosixSerialPort::readByte(std::uint8_t& byte, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    ReadResult result = readByte(byte);
    if (result != ReadResult::Nothing || timeoutMs <= 0) return result;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return ReadResult::Nothing;
        pollfd wait{m_fd, POLLIN, 0};
        const int ready = poll(&wait, 1, static_cast<int>(left));
        if (ready < 0 && errno != EINTR) {
            fail(QStringLiteral("cannot wait for input on %1").arg(m_device), errno);
            return ReadResult::Error;
        }
        if (ready <= 0) continue;
        result = readByte(byte);
        if (result != ReadResult::Nothing) return result;
        // Hung up with nothing to read: poll would return at once, so sleep a
        // little between looks instead of spinning until the time-out.
        if (wait.revents & (POLLHUP | POLLERR | POLLNVAL))
            poll(nullptr, 0, static_cast<int>(std::min<long long>(left, kHangupPollMs)));
    }
}

bool PosixSerialPort::setDtr(bool on) {
    return isOpen() ? setModemLine(TIOCM_DTR, on) : notOpen();
}

bool PosixSerialPort::setRts(bool on) {
    return isOpen() ? setModemLine(TIOCM_RTS, on) : notOpen();
}

void PosixSerialPort::purgeInput() {
    if (!isOpen()) return;
    tcflush(m_fd, TCIFLUSH);
    m_marks.reset();
}

void PosixSerialPort::purgeOutput() {
    if (isOpen()) tcflush(m_fd, TCOFLUSH);
}

bool PosixSerialPort::drain() {
    return drainWithin(kWriteWaitMs * 10, {});
}

// tcdrain() waits without end when the transmitter is held (flow control, a UART
// that does not send), and a signal does not end it for good. So the output queue
// is watched instead, in short looks, against the deadline and the stop request.
bool PosixSerialPort::drainWithin(int timeoutMs, const std::function<bool()>& stopped) {
    using Clock = std::chrono::steady_clock;
    if (!isOpen()) return notOpen();
    // A pseudo-terminal passes bytes on as they are written: nothing to wait for.
    if (m_pty) return true;
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        int queued = 0;
        if (ioctl(m_fd, TIOCOUTQ, &queued) != 0) {
            if (deviceGone(errno)) return vanished();
            queued = 0;  // the driver cannot say: take it as sent
        }
        if (queued <= 0) {
#ifdef TIOCSERGETLSR
            // The last character may still be in the shift register.
            unsigned int lsr = 0;
            if (ioctl(m_fd, TIOCSERGETLSR, &lsr) != 0 || (lsr & TIOCSER_TEMT)) return true;
#else
            return true;
#endif
        }
        if (stopped && stopped()) {
            m_error = QStringLiteral("stopped while %1 was sending").arg(m_device);
            return false;
        }
        if (Clock::now() >= deadline) {
            m_error = QStringLiteral(
                          "串口设备 %1 在 %2 ms 内没有发完请求（还剩 %3 字节）：检查它的"
                          "流控线（CTS）和连接，或在设置中选择另一个设备。")
                          .arg(m_device)
                          .arg(timeoutMs)
                          .arg(queued);
            return false;
        }
        poll(nullptr, 0, kDrainLookMs);
    }
}

bool PosixSerialPort::writeBytes(const Bytes& bytes) {
    if (!isOpen()) return notOpen();
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(m_fd, bytes.data() + done, bytes.size() - done);
        if (written > 0) {
            done += static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && deviceGone(errno)) return vanished();
        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return fail(QStringLiteral("cannot write to %1").arg(m_device), errno);
        pollfd wait{m_fd, POLLOUT, 0};
        if (poll(&wait, 1, kWriteWaitMs) <= 0) {
            m_error = QStringLiteral("%1 did not take the bytes in time").arg(m_device);
            return false;
        }
    }
    return true;
}

int PosixSerialPort::takeParityErrors() {
    const int count = m_parityErrors;
    m_parityErrors = 0;
    return count;
}

// POSIX keeps no line error state to reset: a parity or framing error is marked
// in the data itself (and counted by readByte), and a failed read or write
// leaves nothing latched in the driver.
void PosixSerialPort::clearErrors() {}

bool PosixSerialPort::setModemLine(int line, bool on) {
    int bits = line;
    if (ioctl(m_fd, on ? TIOCMBIS : TIOCMBIC, &bits) != 0 && !m_pty) {
        const QString name = line == TIOCM_DTR ? QStringLiteral("DTR") : QStringLiteral("RTS");
        return fail(QStringLiteral("cannot set %1 on %2").arg(name, m_device), errno);
    }
    (line == TIOCM_DTR ? m_dtr : m_rts) = on;
    return true;
}

bool PosixSerialPort::fail(const QString& what, int error) {
    m_error = QStringLiteral("%1: %2").arg(what, errorText(error));
    return false;
}

bool PosixSerialPort::notOpen() {
    m_error =
        m_closedReason.isEmpty() ? QStringLiteral("the serial port is not open") : m_closedReason;
    return false;
}

bool PosixSerialPort::vanished() {
    const QString device = m_device;
    close();
    m_error = QStringLiteral(
                  "串口设备 %1 已断开（USB转串口被拔出？）。插好后重新开始即可，"
                  "程序会重新打开它。")
                  .arg(device);
    m_closedReason = m_error;
    return false;
}

}  // namespace platform
