/*
 * Provides the program's serial port as a wrapper around one back end, a network port or a local
 * POSIX port, and forwards every call to it. open() closes the current back end, then uses the
 * name to decide whether to keep it or build the other kind, handing on the place remembered by
 * setSettingsPlace. Until the first open() there is no back end: boolean calls return false, reads
 * return Error and lastError() says the port is not open. Only network back ends get the hooks;
 * the opened callback runs after each successful open.
 */
#include "SystemSerialPort.h"

#include <memory>

#include "NetworkPortName.h"
#include "NetworkSerialPort.h"
#include "PosixSerialPort.h"

namespace platform {

namespace {

// The port every program opens: a local device or a serial device server on the
// network, chosen again at each open() by the name, so screens, links and the
// command line never know which one they talk through.
class SystemSerialPort final : public SerialPort {
public:
    explicit SystemSerialPort(PortWaitHooks hooks) : m_hooks(std::move(hooks)) {}

    bool open(const QString& name) override {
        // The old device is closed before any other is opened, even when the same back end is
        // reused, so a reopen never holds two devices.
        if (m_port) m_port->close();
        const bool network = looksLikeNetworkPortName(name);
        if (!m_port || network != m_network) {
            m_network = network;
            if (network)
                m_port = std::make_unique<NetworkSerialPort>(m_hooks);
            else
                m_port = std::make_unique<PosixSerialPort>();
            // A fresh back end does not know the place yet, so it is handed on here for the
            // messages of a failed open.
            m_port->setSettingsPlace(m_place);
        }
        // On failure the new back end is kept, so lastError() can still say why it could not open.
        if (!m_port->open(name)) return false;
        if (m_hooks.opened) m_hooks.opened(name);
        return true;
    }
    bool isOpen() const override { return m_port && m_port->isOpen(); }
    void close() override {
        if (m_port) m_port->close();
    }
    bool getLine(LineSettings& out) override { return m_port ? m_port->getLine(out) : none(); }
    bool setLine(const LineSettings& s) override { return m_port ? m_port->setLine(s) : none(); }
    bool writeByte(std::uint8_t byte) override { return m_port ? m_port->writeByte(byte) : none(); }
    bool writeBytes(const Bytes& bytes) override {
        return m_port ? m_port->writeBytes(bytes) : none();
    }
    ReadResult readByte(std::uint8_t& byte) override {
        return m_port ? m_port->readByte(byte) : ReadResult::Error;
    }
    ReadResult readByte(std::uint8_t& byte, int timeoutMs) override {
        return m_port ? m_port->readByte(byte, timeoutMs) : ReadResult::Error;
    }
    bool setDtr(bool on) override { return m_port ? m_port->setDtr(on) : none(); }
    bool setRts(bool on) override { return m_port ? m_port->setRts(on) : none(); }
    void purgeInput() override {
        if (m_port) m_port->purgeInput();
    }
    void purgeOutput() override {
        if (m_port) m_port->purgeOutput();
    }
    bool drain() override { return m_port ? m_port->drain() : none(); }
    bool drainWithin(int timeoutMs, const std::function<bool()>& stopped) override {
        return m_port ? m_port->drainWithin(timeoutMs, stopped) : none();
    }
    int takeParityErrors() override { return m_port ? m_port->takeParityErrors() : 0; }
    void clearErrors() override {
        if (m_port) m_port->clearErrors();
    }
    QString lastError() const override {
        return m_port ? m_port->lastError() : QStringLiteral("the serial port is not open");
    }
    QString note() const override { return m_port ? m_port->note() : QString(); }
    void setSettingsPlace(const QString& place) override {
        m_place = place;
        if (m_port) m_port->setSettingsPlace(place);
    }

private:
    // Gives the boolean calls their false result while no back end exists.
    static bool none() { return false; }

    PortWaitHooks m_hooks;
    std::unique_ptr<SerialPort> m_port;
    bool m_network = false;
    QString m_place;
};

}  // namespace

std::unique_ptr<SerialPort> makeSystemSerialPort(PortWaitHooks hooks) {
    return std::make_unique<SystemSerialPort>(std::move(hooks));
}

std::unique_ptr<SerialPort> makeSystemSerialPort() {
    return makeSystemSerialPort(PortWaitHooks{});
}

}  // namespace platform
