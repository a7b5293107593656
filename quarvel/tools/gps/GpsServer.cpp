#include "GpsServer.h"

#include "GpsRecord.h"
#include "common/platform/Clock.h"
#include "common/platform/PortNames.h"
#include "common/platform/SerialPort.h"
#include "common/platform/SettingsStore.h"
#include "common/platform/Sound.h"
#include "common/platform/UserHost.h"
#include "common/screen/Controls.h"
#include "quarvel/link/CommandCycle.h"
#include "quarvel/link/Communication.h"

namespace quarvel {

using screen::Button;
using screen::Control;

namespace {

// The program's host and sound for the listens. Once a listen brought bytes, a
// later listen that hears nothing is no time-out (a short record arrived): its
// "超时！" and tune are dropped.
class ListenHost final : public platform::UserHost {
public:
    explicit ListenHost(platform::UserHost& host) : m_host(host) {}
    bool bytesArrived = false;

    void showStatus(const QString& text, int pane) override {
        if (bytesArrived && pane == 0 && text == QStringLiteral("超时！")) return;
        m_host.showStatus(text, pane);
    }
    void message(const QString& text, const QString& caption, platform::MessageIcon icon) override {
        m_host.message(text, caption, icon);
    }
    bool confirm(const QString& text, const QString& caption, platform::MessageIcon icon) override {
        return m_host.confirm(text, caption, icon);
    }
    void traffic(bool received, const Bytes& bytes) override { m_host.traffic(received, bytes); }
    void trace(const QString& text) override { m_host.trace(text); }
    bool stopRequested() const override { return m_host.stopRequested(); }
    const platform::WakeSignal* stopWake() const override { return m_host.stopWake(); }

private:
    platform::UserHost& m_host;
};

class ListenSound final : public platform::Sound {
public:
    ListenSound(platform::Sound& sound, platform::Clock& clock, const ListenHost& host)
        : m_sound(sound), m_silent(clock), m_host(host) {}
    void tone(int frequencyHz, int durationMs) override {
        if (m_host.bytesArrived)
            m_silent.tone(frequencyHz, durationMs);
        else
            m_sound.tone(frequencyHz, durationMs);
    }

private:
    platform::Sound& m_sound;
    platform::SilentSound m_silent;
    const ListenHost& m_host;
};

}  // namespace

QString CGpsServer::title() const {
    return QStringLiteral("GPS对时");
}

std::vector<Control> CGpsServer::controls() {
    return {screen::radio(QStringLiteral("GPS串口选择"),
                          {QStringLiteral("串口1"), QStringLiteral("串口2")}, &m_port)};
}

std::vector<Button> CGpsServer::buttons() {
    return {screen::meterButton(
                QStringLiteral("对   时"), [this] { setTime(); }, true),
            screen::closeButton(QStringLiteral("退　出"))};
}

void CGpsServer::setTime() {
    if (!g_comm) return;
    platform::UserHost& host = g_comm->host();
    // No choice reads the receiver on COM1; the user is told which port that is.
    const int port = m_port == 1 ? 2 : 1;
    const QString device = platform::deviceForPort(g_comm->settings(), kSection, port);
    if (m_port < 0)
        ShowStatusText(QStringLiteral("未选择GPS串口，读取串口%1（%2）").arg(port).arg(device));

    // The receiver's line settings go to the port for this listen only: a link of
    // its own reads them from an overlay, and nothing is written to the settings.
    platform::OverlaySettingsStore listenSettings(g_comm->settings());
    auto give = [&listenSettings](const char* key, int value) {
        listenSettings.setOverride(kSection, QString::fromLatin1(key), QString::number(value));
    };
    give("COMPORT", port);
    give("BAUD", kBaud);
    give("DATA", kDataBits);
    give("STOP", kStopBits);
    give("CHECK", kParity);
    give("RECEIVEDELAY", kReceiveDelay);
    ListenHost listenHost(host);
    ListenSound listenSound(g_comm->sound(), g_comm->clock(), listenHost);
    CCommunication listen(g_comm->port(), g_comm->clock(), listenSettings, listenHost, listenSound);

    if (!listen.OpenPort()) {
        host.message(QStringLiteral("用初始化串口失败，请检查串口！"));
        return;
    }
    // Records that waited in the buffer are old: only a record heard now sets the clock.
    // Reading them out (rather than only purging) also lets a device that sends on
    // its own schedule deliver what was due.
    std::uint8_t stale = 0;
    for (int i = 0; i < 4096 && g_comm->port().readByte(stale) == platform::ReadResult::Byte; ++i) {
    }
    g_comm->port().purgeInput();
    Bytes received;
    GpsRecordCheck record;
    for (int i = 0; i < kListens && !record.found; ++i) {
        const Bytes bytes = listen.ReceiveFrame();
        received.insert(received.end(), bytes.begin(), bytes.end());
        if (bytes.empty() || StopRequested()) break;
        listenHost.bytesArrived = true;
        record = CheckGpsRecord(received);
    }
    // The listen's traffic joins the program's log.
    for (const QString& line : listen.TrafficLog()) g_comm->LogTraffic(true, line.mid(2));

    if (StopRequested()) {
        // Stopped: say so once, judge nothing, and put the meter settings back quietly.
        ShowStatusText(QStringLiteral("已停止"));
        g_comm->OpenPort();
        return;
    }
    if (received.empty()) {
        host.message(QStringLiteral("没有收到GPS接收机的数据（串口%1，%2）").arg(port).arg(device));
    } else if (!record.valid) {
        ShowStatusText(record.reason);
        host.message(record.reason);
    } else {
        platform::Clock& clock = g_comm->clock();
        if (clock.setSystemUtc(record.utc)) {
            host.message(QStringLiteral("对时成功"));
        } else {
            const QString why = clock.lastError();
            host.message(why.isEmpty() ? QStringLiteral("对时不成功")
                                       : QStringLiteral("对时不成功：") + why);
        }
        host.message(QStringLiteral("已与卫星对准!"));
    }

    if (g_comm->OpenPort()) host.message(QStringLiteral("已恢复原来串口设置！"));
}

}  // namespace quarvel
