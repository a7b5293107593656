/*
 * Implements SerialPort over a TCP socket, either as a raw byte stream or as Telnet with the
 * COM-PORT option. open parses the name, connects within the configured time-out (looking names up
 * on a helper thread) and, for Telnet, negotiates the option before it reports success. pump reads
 * incoming bytes. In Telnet mode it passes each one through the feed state machine, so data lands
 * in m_input while commands update the negotiation flags and the acknowledgement bits that setLine
 * waits on. Every wait goes through waitSocket, which slices time so a Stop request is seen within
 * kStopSliceMs. A lost connection closes the socket and keeps a reason that later calls report
 * through notOpen.
 */
#include "NetworkSerialPort.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "SettingsStore.h"

namespace platform {

namespace {

// Every network wait looks at the Stop request this often.
constexpr int kStopSliceMs = 20;
// How long a write waits for room in a full socket before it gives up.
constexpr int kWriteWaitMs = 1000;
// The longest Telnet subnegotiation kept; longer ones are dropped.
constexpr std::size_t kMaxSubnegotiation = 64;

constexpr std::uint8_t IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
constexpr std::uint8_t kBinary = 0, kSuppressGoAhead = 3, kComPort = 44;
// COM-PORT commands from the client; the server answers with the command + 100.
constexpr std::uint8_t kSetBaud = 1, kSetDataSize = 2, kSetParity = 3, kSetStopSize = 4,
                       kSetControl = 5, kPurgeData = 12;
// Values carried by kSetControl to switch the two modem lines.
constexpr std::uint8_t kDtrOn = 8, kDtrOff = 9, kRtsOn = 11, kRtsOff = 12;
// Values carried by kPurgeData.
constexpr std::uint8_t kPurgeReceive = 1, kPurgeTransmit = 2;
// One bit per line-setting command, set when the server's answer (command + 100) arrives. Commands
// 1 to 4 give bits 1 to 4, so the mask is binary 11110, or 30.
constexpr unsigned kLineAcks =
    (1u << kSetBaud) | (1u << kSetDataSize) | (1u << kSetParity) | (1u << kSetStopSize);

// Uses the steady clock, so changes to the system time do not move any deadline.
std::int64_t nowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::int64_t nowMs() {
    return nowUs() / 1000;
}

QString errorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// The result of resolving a host name, shared with a helper thread so that a
// slow name server never holds a Stop or the connect time-out.
struct Lookup {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    int status = 0;
    addrinfo* result = nullptr;
    // The last owner frees the result, whether that is the port or a helper thread still running
    // after a time-out.
    ~Lookup() {
        if (result) freeaddrinfo(result);
    }
};

}  // namespace

// Keeps the stored value within 100 ms to 60 s: a stored 0 becomes 100, and 120000 becomes 60000.
int networkConnectTimeoutMs(SettingsStore& store, const QString& section) {
    const int value = store.readInt(section, kNetConnectTimeoutKey, kDefaultNetConnectTimeoutMs);
    return std::clamp(value, 100, 60000);
}

NetworkSerialPort::NetworkSerialPort(PortWaitHooks hooks) : m_hooks(std::move(hooks)) {}

NetworkSerialPort::~NetworkSerialPort() {
    close();
}

// With no hook set, the port is never stopped.
bool NetworkSerialPort::stopRequested() const {
    return m_hooks.stopRequested && m_hooks.stopRequested();
}

// The hook's value is clamped to the same 100 ms to 60 s range as the stored setting.
int NetworkSerialPort::connectTimeoutMs() const {
    const int value =
        m_hooks.connectTimeoutMs ? m_hooks.connectTimeoutMs() : kDefaultNetConnectTimeoutMs;
    return std::clamp(value, 100, 60000);
}

// Closes first, so every open starts from a new socket. On any failure the reason is also kept in
// m_closedReason, so later calls on the closed port report why it closed.
bool NetworkSerialPort::open(const QString& name) {
    close();
    m_note.clear();
    m_name = name.trimmed();
    QString error;
    const std::optional<NetworkPortAddress> address = parseNetworkPortName(m_name, &error);
    if (!address) {
        m_error = m_closedReason = error;
        return false;
    }
    m_address = *address;
    m_telnet = address->kind == NetworkPortAddress::Kind::Rfc2217;
    // Name lookup, connect and Telnet negotiation all share this one deadline.
    const std::int64_t deadline = nowMs() + connectTimeoutMs();
    if (!connectTo(*address, deadline)) {
        m_closedReason = m_error;
        return false;
    }
    // Decoder, negotiation and pacing state are reset only after the connect succeeds and before
    // negotiation feeds bytes into them.
    m_input.clear();
    m_rx = Rx::Data;
    m_sub.clear();
    m_willSent.fill(false);
    m_wontSent.fill(false);
    m_doSent.fill(false);
    m_dontSent.fill(false);
    m_comPortAccepted = m_comPortRefused = false;
    m_acks = 0;
    m_dtrKnown = m_rtsKnown = false;
    m_lineFreeAtUs = 0;
    m_line = LineSettings{};
    if (m_telnet && !negotiate(deadline)) {
        ::close(m_fd);
        m_fd = -1;
        m_closedReason = m_error;
        return false;
    }
    // Only a raw stream owes the note that the server keeps its own settings; the note is shown
    // once after each opening.
    m_noteDue = !m_telnet;
    m_error.clear();
    m_closedReason.clear();
    return true;
}

// Tries each resolved address in turn with a non-blocking connect bounded by the shared deadline.
// The first address that connects becomes m_fd, with small-packet delay off and keepalive on. If
// any address refused, the refusal message is reported; otherwise the last error is.
bool NetworkSerialPort::connectTo(const NetworkPortAddress& address, std::int64_t deadline) {
    const QString where = QStringLiteral("%1:%2").arg(address.host).arg(address.port);
    const QByteArray host = address.host.toUtf8();
    const QByteArray service = QByteArray::number(address.port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;

    // A numeric address needs no name server; a name is looked up on a helper
    // thread that is left to finish on its own if Stop or the time-out comes first.
    auto lookup = std::make_shared<Lookup>();
    addrinfo numericHints = hints;
    numericHints.ai_flags |= AI_NUMERICHOST;
    // A numeric host resolves here at once. If that fails, the name goes to the helper thread.
    lookup->status =
        getaddrinfo(host.constData(), service.constData(), &numericHints, &lookup->result);
    if (lookup->status != 0) {
        // Cleared so the destructor frees only what the helper stores.
        lookup->result = nullptr;
        // The thread holds a shared pointer and its own copies of host, service and hints, so it
        // can outlive this call and the port.
        std::thread([lookup, host, service, hints] {
            addrinfo* result = nullptr;
            const int status = getaddrinfo(host.constData(), service.constData(), &hints, &result);
            std::lock_guard<std::mutex> lock(lookup->mutex);
            lookup->status = status;
            lookup->result = result;
            lookup->finished = true;
            lookup->done.notify_all();
        }).detach();
        std::unique_lock<std::mutex> lock(lookup->mutex);
        while (!lookup->finished) {
            if (stopRequested()) {
                m_error = QStringLiteral("已停止连接网络串口 %1").arg(m_name);
                return false;
            }
            const std::int64_t left = deadline - nowMs();
            if (left <= 0) {
                m_error =
                    QStringLiteral("网络串口 %1 无法连接：找不到主机 %2（%3 秒内没有查到地址）")
                        .arg(m_name, address.host)
                        .arg(connectTimeoutMs() / 1000.0);
                return false;
            }
            // Each round waits at most kStopSliceMs, so Stop and the deadline are checked between
            // wake-ups. The loop also covers spurious wake-ups.
            lookup->done.wait_for(
                lock, std::chrono::milliseconds(std::min<std::int64_t>(left, kStopSliceMs)));
        }
        if (lookup->status != 0) {
            m_error = QStringLiteral("网络串口 %1 无法连接：找不到主机 %2（%3）")
                          .arg(m_name, address.host,
                               QString::fromLocal8Bit(gai_strerror(lookup->status)));
            return false;
        }
    }

    QString reason;
    bool refused = false;
    for (addrinfo* ai = lookup->result; ai; ai = ai->ai_next) {
        const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                                ai->ai_protocol);
        if (fd < 0) {
            reason = errorText(errno);
            continue;
        }
        int result = ::connect(fd, ai->ai_addr, ai->ai_addrlen);
        int error = result == 0 ? 0 : errno;
        if (result != 0 && error == EINPROGRESS) {
            // waitSocket polls m_fd, so the candidate socket sits there only for the wait. It is
            // cleared afterwards, so the port stays closed unless the connect succeeds.
            m_fd = fd;
            const int ready = waitSocket(POLLOUT, deadline);
            m_fd = -1;
            // A result of 0 covers both the deadline and Stop; stopRequested tells them apart.
            if (ready == 0) {
                ::close(fd);
                if (stopRequested()) {
                    m_error = QStringLiteral("已停止连接网络串口 %1").arg(m_name);
                    return false;
                }
                m_error = QStringLiteral(
                              "网络串口 %1 无法连接：服务器 %2 不可达（%3 秒内没有应答）。"
                              "请检查地址、网络和串口服务器。")
                              .arg(m_name, where)
                              .arg(connectTimeoutMs() / 1000.0);
                return false;
            }
            socklen_t size = sizeof(error);
            // SO_ERROR carries the result of the non-blocking connect. A poll error or a failed
            // getsockopt falls back to errno.
            if (ready < 0 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
                error = errno;
        }
        if (error == 0) {
            const int on = 1;
            // Disables send delays so single bytes and short frames go out at once.
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
            setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof(on));
            m_fd = fd;
            return true;
        }
        ::close(fd);
        if (error == ECONNREFUSED) refused = true;
        reason = errorText(error);
    }
    if (refused)
        m_error = QStringLiteral(
                      "网络串口 %1 无法连接：服务器 %2 拒绝连接（端口上没有串口服务，"
                      "或它正被其它客户使用）。")
                      .arg(m_name, where);
    else
        m_error = QStringLiteral("网络串口 %1 无法连接：服务器 %2 不可达（%3）。")
                      .arg(m_name, where, reason);
    return false;
}

// Marks the offers as sent before sending them, so the server's matching replies are not answered
// with a second offer. It then reads until the server sends DO for COM-PORT, and fails on DONT for
// it, the deadline, Stop or a lost connection.
bool NetworkSerialPort::negotiate(std::int64_t deadline) {
    // Offer the COM-PORT option and an 8-bit clean stream in both directions.
    const std::uint8_t offer[] = {IAC, WILL, kComPort,        IAC, WILL, kBinary,
                                  IAC, DO,   kBinary,         IAC, DO,   kSuppressGoAhead,
                                  IAC, WILL, kSuppressGoAhead};
    m_willSent[kComPort] = m_willSent[kBinary] = m_willSent[kSuppressGoAhead] = true;
    m_doSent[kBinary] = m_doSent[kSuppressGoAhead] = true;
    if (!sendRaw(offer, sizeof(offer))) return false;
    while (!m_comPortAccepted) {
        if (m_comPortRefused) {
            m_error = QStringLiteral(
                          "网络串口 %1：服务器不接受 Telnet COM-PORT 选项（RFC 2217），"
                          "无法设置串口参数。请在服务器上使用 telnet(rfc2217)，或改用 tcp://。")
                          .arg(m_name);
            return false;
        }
        const int ready = waitSocket(POLLIN, deadline);
        if (ready == 0) {
            m_error = stopRequested()
                          ? QStringLiteral("已停止连接网络串口 %1").arg(m_name)
                          : QStringLiteral(
                                "网络串口 %1：服务器 %2 秒内没有应答 Telnet COM-PORT 协商"
                                "（RFC 2217）。这个端口可能是原始 TCP 端口，请改用 tcp://。")
                                .arg(m_name)
                                .arg(connectTimeoutMs() / 1000.0);
            return false;
        }
        // When the connection is lost, pump has already set the message; the generic text covers
        // only a poll error.
        if (ready < 0 || !pump()) {
            if (m_error.isEmpty()) m_error = QStringLiteral("网络串口 %1 已断开").arg(m_name);
            return false;
        }
    }
    return true;
}

// Clears only the socket and the pending input. m_closedReason is kept, and the negotiation state
// is reset by the next open.
void NetworkSerialPort::close() {
    if (m_fd < 0) return;
    ::close(m_fd);
    m_fd = -1;
    m_input.clear();
}

// Returns 1 when ready, 0 at the deadline or on Stop, and -1 on a poll error; an interrupted poll
// is retried. Each poll lasts at most kStopSliceMs, so 95 ms left is waited as 20, 20, 20, 20 and
// 15.
int NetworkSerialPort::waitSocket(short events, std::int64_t deadline) {
    for (;;) {
        if (stopRequested()) return 0;
        const std::int64_t left = deadline - nowMs();
        if (left <= 0) return 0;
        pollfd wait{m_fd, events, 0};
        const int ready =
            poll(&wait, 1, static_cast<int>(std::min<std::int64_t>(left, kStopSliceMs)));
        if (ready > 0) return 1;
        if (ready < 0 && errno != EINTR) return -1;
    }
}

// Reads everything the socket holds without blocking, 512 bytes at a time, and returns true once
// it would block. A peer that closed (0 bytes) or any other error closes the port through
// disconnected and returns false.
bool NetworkSerialPort::pump() {
    std::uint8_t buffer[512];
    for (;;) {
        ssize_t count = 0;
        do {
            count = ::recv(m_fd, buffer, sizeof(buffer), MSG_DONTWAIT);
        } while (count < 0 && errno == EINTR);
        if (count > 0) {
            for (ssize_t i = 0; i < count; ++i) {
                if (m_telnet)
                    feed(buffer[i]);
                else
                    m_input.push_back(buffer[i]);
            }
            // feed may answer the server, and a failed send there closes the port.
            if (m_fd < 0) return false;  // an answer to the server could not be sent
            continue;
        }
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        return disconnected(count == 0 ? QStringLiteral("服务器关闭了连接") : errorText(errno));
    }
}

// Decodes Telnet one byte at a time. IAC IAC yields a data byte 255, IAC SB … IAC SE collects a
// subnegotiation, and IAC followed by one of the four option verbs takes one option byte. The
// state lasts across pump calls, so a command split between two reads still decodes.
void NetworkSerialPort::feed(std::uint8_t raw) {
    switch (m_rx) {
        case Rx::Data:
            if (raw == IAC)
                m_rx = Rx::Iac;
            else
                m_input.push_back(raw);
            return;
        case Rx::Iac:
            if (raw == IAC) {
                m_input.push_back(IAC);
                m_rx = Rx::Data;
            } else if (raw == SB) {
                m_sub.clear();
                m_rx = Rx::Sub;
            } else if (raw >= WILL) {
                m_command = raw;
                m_rx = Rx::Option;
            } else {
                m_rx = Rx::Data;  // NOP, GA, DM and the like carry nothing for us
            }
            return;
        case Rx::Option:
            m_rx = Rx::Data;
            handleOption(m_command, raw);
            return;
        case Rx::Sub:
            if (raw == IAC)
                m_rx = Rx::SubIac;
            else if (m_sub.size() < kMaxSubnegotiation)
                m_sub.push_back(raw);
            return;
        case Rx::SubIac:
            if (raw == SE) {
                m_rx = Rx::Data;
                handleSubnegotiation();
            } else {
                // Inside a subnegotiation, IAC followed by anything but SE keeps the second byte,
                // so IAC IAC stores a single 255.
                if (m_sub.size() < kMaxSubnegotiation) m_sub.push_back(raw);
                m_rx = Rx::Sub;
            }
            return;
    }
}

void NetworkSerialPort::handleOption(std::uint8_t command, std::uint8_t option) {
    // Each answer is sent at most once per option and kind, so two peers that
    // both answer every request never loop.
    auto answer = [this](std::uint8_t verb, std::uint8_t opt, std::array<bool, 256>& sent) {
        if (sent[opt]) return;
        sent[opt] = true;
        const std::uint8_t reply[] = {IAC, verb, opt};
        sendRaw(reply, sizeof(reply));
    };
    // The options this side agrees to perform when asked.
    const bool weDo = option == kBinary || option == kSuppressGoAhead || option == kComPort;
    // The server's echo would send our requests back as if the meter had answered.
    const bool theyMay = option == kBinary || option == kSuppressGoAhead;
    switch (command) {
        case DO:
            if (option == kComPort) m_comPortAccepted = true;
            // DO for any other option gets WONT, sent once per option.
            weDo ? answer(WILL, option, m_willSent) : answer(WONT, option, m_wontSent);
            break;
        case DONT:
            if (option == kComPort) m_comPortRefused = true;
            // DONT and WONT are answered only for options this side offered or requested, so a
            // refusal of something never raised goes unanswered.
            if (m_willSent[option]) answer(WONT, option, m_wontSent);
            break;
        case WILL:
            theyMay ? answer(DO, option, m_doSent) : answer(DONT, option, m_dontSent);
            break;
        case WONT:
            if (m_doSent[option]) answer(DONT, option, m_dontSent);
            break;
        default:
            break;
    }
}

void NetworkSerialPort::handleSubnegotiation() {
    // Records an acknowledgement bit for server answers 101 to 112. For example, answer 101 to the
    // set-baud command sets bit 1. The value bytes are not examined.
    if (m_sub.size() < 2 || m_sub[0] != kComPort) return;
    const int command = m_sub[1];
    if (command > 100 && command <= 112) m_acks |= 1u << (command - 100);
}

// Sends every byte, waiting for room when the socket is full. The deadline is fixed at the start,
// so several partial waits share one kWriteWaitMs. MSG_NOSIGNAL turns a closed peer into an error
// return instead of a signal, and any error other than a full socket closes the port.
bool NetworkSerialPort::sendRaw(const std::uint8_t* data, std::size_t size) {
    std::size_t done = 0;
    const std::int64_t deadline = nowMs() + kWriteWaitMs;
    while (done < size) {
        const ssize_t sent = ::send(m_fd, data + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            done += static_cast<std::size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (waitSocket(POLLOUT, deadline) > 0) continue;
            m_error = stopRequested() ? QStringLiteral("已停止")
                                      : QStringLiteral("网络串口 %1 在 %2 秒内没有收下数据")
                                            .arg(m_name)
                                            .arg(kWriteWaitMs / 1000);
            return false;
        }
        return disconnected(errorText(errno));
    }
    return true;
}

// Frames a COM-PORT subnegotiation and doubles any IAC in the value. Copying stops before n
// reaches 10, so at most two more bytes plus the closing IAC SE still fit in the 13-byte buffer.
bool NetworkSerialPort::sendComPort(std::uint8_t command, const std::uint8_t* value,
                                    std::size_t size) {
    std::uint8_t message[3 + 8 + 2];
    std::size_t n = 0;
    message[n++] = IAC;
    message[n++] = SB;
    message[n++] = kComPort;
    message[n++] = command;
    for (std::size_t i = 0; i < size && n < sizeof(message) - 3; ++i) {
        message[n++] = value[i];
        if (value[i] == IAC) message[n++] = IAC;
    }
    message[n++] = IAC;
    message[n++] = SE;
    return sendRaw(message, n);
}

bool NetworkSerialPort::getLine(LineSettings& out) {
    if (!isOpen()) return notOpen();
    out = m_line;
    return true;
}

// Checks for 5 to 8 data bits and a positive baud before storing anything. For raw TCP only the
// stored copy changes, and writeBytes uses it for pacing. For Telnet it sends the four settings,
// waits until all four are acknowledged, then forgets the known modem levels so both lines are
// sent again.
bool NetworkSerialPort::setLine(const LineSettings& settings) {
    if (!isOpen()) return notOpen();
    m_note.clear();
    if (settings.dataBits < 5 || settings.dataBits > 8) {
        m_error =
            QStringLiteral("%1 data bits are not available; use 5 to 8").arg(settings.dataBits);
        return false;
    }
    if (settings.baud <= 0) {
        m_error = QStringLiteral("the baud rate %1 is not available").arg(settings.baud);
        return false;
    }
    m_line = settings;
    if (!m_telnet) {
        // The server keeps its own line settings; say so once per opening.
        if (m_noteDue) m_note = kRawTcpNote;
        m_noteDue = false;
        return true;
    }
    // Sent most significant byte first: 9600 is 0x00002580, sent as 00 00 25 80.
    const auto baud = static_cast<std::uint32_t>(settings.baud);
    const std::uint8_t rate[] = {
        static_cast<std::uint8_t>(baud >> 24), static_cast<std::uint8_t>(baud >> 16),
        static_cast<std::uint8_t>(baud >> 8), static_cast<std::uint8_t>(baud)};
    const std::uint8_t size = static_cast<std::uint8_t>(settings.dataBits);
    std::uint8_t parity = 1;
    switch (settings.parity) {
        case Parity::None:
            parity = 1;
            break;
        case Parity::Odd:
            parity = 2;
            break;
        case Parity::Even:
            parity = 3;
            break;
        case Parity::Mark:
            parity = 4;
            break;
        case Parity::Space:
            parity = 5;
            break;
    }
    // Any setting other than One or Two, such as 1.5, sends 3.
    const std::uint8_t stop = settings.stopBits == StopBits::One   ? 1
                              : settings.stopBits == StopBits::Two ? 2
                                                                   : 3;
    // Clears only the four line-setting bits, so acknowledgements received before this call do not
    // count for it.
    m_acks &= ~kLineAcks;
    if (!sendComPort(kSetBaud, rate, 4) || !sendComPort(kSetDataSize, &size, 1) ||
        !sendComPort(kSetParity, &parity, 1) || !sendComPort(kSetStopSize, &stop, 1))
        return false;
    // The settings are in force once the server has answered each of them, so
    // the first frame goes out at the new rate.
    const std::int64_t deadline = nowMs() + connectTimeoutMs();
    while ((m_acks & kLineAcks) != kLineAcks) {
        const int ready = waitSocket(POLLIN, deadline);
        if (ready == 0) {
            if (stopRequested()) {
                m_error = QStringLiteral("已停止");
                return false;
            }
            m_error = QStringLiteral("网络串口 %1：服务器 %2 秒内没有确认串口参数")
                          .arg(m_name)
                          .arg(connectTimeoutMs() / 1000.0);
            return false;
        }
        // On a lost connection, pump has already set the error.
        if (ready < 0 || !pump()) return false;
    }
    m_dtrKnown = m_rtsKnown = false;
    return setDtr(settings.dtrOn) && setRts(settings.rtsOn);
}

bool NetworkSerialPort::writeByte(std::uint8_t byte) {
    return writeBytes(Bytes{byte});
}

// Doubles IAC for Telnet so the server reads it as data. After sending, it moves m_lineFreeAtUs on
// by the time the data bytes take at the stored rate; the doubled IACs are not counted. Example:
// 8N1 is 10 bits, so 12 bytes at 9600 baud take 1000000 × 10 × 12 / 9600 = 12500 µs. If the line
// is still busy from earlier writes, the time is added to that later end point.
bool NetworkSerialPort::writeBytes(const Bytes& bytes) {
    if (!isOpen()) return notOpen();
    Bytes escaped;
    escaped.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes) {
        escaped.push_back(byte);
        if (m_telnet && byte == IAC) escaped.push_back(byte);
    }
    if (!escaped.empty() && !sendRaw(escaped.data(), escaped.size())) return false;
    if (m_line.baud > 0) {
        // Any stop setting other than One counts as 2 bits, 1.5 included.
        const int bits = 1 + m_line.dataBits + (m_line.parity == Parity::None ? 0 : 1) +
                         (m_line.stopBits == StopBits::One ? 1 : 2);
        const std::int64_t frameUs =
            1000000LL * bits * static_cast<std::int64_t>(bytes.size()) / m_line.baud;
        m_lineFreeAtUs = std::max(m_lineFreeAtUs, nowUs()) + frameUs;
    }
    return true;
}

// Bytes already decoded are taken first. Only when none are held does it check that the port is
// open and pump the socket, so bytes received before a disconnect can still be read after it.
ReadResult NetworkSerialPort::readByte(std::uint8_t& byte) {
    if (m_input.empty()) {
        if (!isOpen()) {
            notOpen();
            return ReadResult::Error;
        }
        if (!pump()) return ReadResult::Error;
        if (m_input.empty()) return ReadResult::Nothing;
    }
    byte = m_input.front();
    m_input.pop_front();
    return ReadResult::Byte;
}

// Repeats wait-and-read until a byte arrives or the deadline passes. Readable data made only of
// Telnet commands yields no byte, and the loop waits again.
ReadResult NetworkSerialPort::readByte(std::uint8_t& byte, int timeoutMs) {
    ReadResult result = readByte(byte);
    if (result != ReadResult::Nothing || timeoutMs <= 0) return result;
    const std::int64_t deadline = nowMs() + timeoutMs;
    for (;;) {
        const int ready = waitSocket(POLLIN, deadline);
        if (ready == 0) return ReadResult::Nothing;
        if (ready < 0) {
            disconnected(errorText(errno));
            return ReadResult::Error;
        }
        result = readByte(byte);
        if (result != ReadResult::Nothing) return result;
    }
}

bool NetworkSerialPort::setDtr(bool on) {
    return setModemLine(on, m_dtrKnown, m_line.dtrOn, kDtrOn, kDtrOff);
}

bool NetworkSerialPort::setRts(bool on) {
    return setModemLine(on, m_rtsKnown, m_line.rtsOn, kRtsOn, kRtsOff);
}

// A modem line is switched on the server only when its level changes: the link
// sets both lines around every frame, and each switch costs the server an ioctl.
bool NetworkSerialPort::setModemLine(bool on, bool& known, bool& level, std::uint8_t onCode,
                                     std::uint8_t offCode) {
    if (!isOpen()) return notOpen();
    // The first call after open, or after setLine forgets the levels, always sends.
    const bool changed = !known || level != on;
    known = true;
    level = on;
    // On raw TCP the level is only recorded.
    if (!m_telnet || !changed) return true;
    const std::uint8_t value = on ? onCode : offCode;
    return sendComPort(kSetControl, &value, 1);
}

// Pumps first, so bytes already in the socket are discarded too, then asks a Telnet server to
// purge its receive side. The pump may close the port, hence the second isOpen check.
void NetworkSerialPort::purgeInput() {
    if (!isOpen()) return;
    pump();
    m_input.clear();
    if (m_telnet && isOpen()) sendComPort(kPurgeData, &kPurgeReceive, 1);
}

void NetworkSerialPort::purgeOutput() {
    // A raw stream has nothing to ask the server for.
    if (m_telnet && isOpen()) sendComPort(kPurgeData, &kPurgeTransmit, 1);
}

bool NetworkSerialPort::drain() {
    if (!isOpen()) return notOpen();
    // On a raw stream the line is the server's alone: nothing to time it by.
    if (!m_telnet) return true;
    // The server passes the bytes on as they come; they have left its
    // transmitter once the line time of each has passed.
    for (;;) {
        const std::int64_t leftUs = m_lineFreeAtUs - nowUs();
        if (leftUs <= 0) return true;
        // Stop ends the wait, and drain still reports success.
        if (stopRequested()) return true;
        // Rounds up to whole milliseconds, capped at the slice: 3500 µs left sleeps 4 ms. A poll
        // with no descriptors serves as the sleep.
        const std::int64_t sliceMs = std::min<std::int64_t>((leftUs + 999) / 1000, kStopSliceMs);
        poll(nullptr, 0, static_cast<int>(sliceMs));
    }
}

// Returns false so callers can return its result directly. The message is also kept for later
// notOpen calls.
bool NetworkSerialPort::disconnected(const QString& reason) {
    close();
    m_error =
        QStringLiteral("网络串口 %1 已断开（%2）。下一次通信时会重新连接。").arg(m_name, reason);
    m_closedReason = m_error;
    return false;
}

// Reports why the port closed when that is known, otherwise a general message.
bool NetworkSerialPort::notOpen() {
    m_error =
        m_closedReason.isEmpty() ? QStringLiteral("the serial port is not open") : m_closedReason;
    return false;
}

}  // namespace platform
