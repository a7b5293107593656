#include "CliHost.h"

#include <QJsonObject>

#include "common/platform/Clock.h"

namespace cli {

CliHost::CliHost(platform::Clock& clock, bool confirmAnswer)
    : m_clock(clock), m_answer(confirmAnswer), m_startMs(clock.tickMs()) {}

void CliHost::showStatus(const QString& text, int pane) {
    std::lock_guard lock(m_mutex);
    if (pane == 0)
        m_status.append(text);
    else
        m_panes.append(QJsonObject{{QStringLiteral("pane"), pane}, {QStringLiteral("text"), text}});
}

void CliHost::message(const QString& text, const QString&, platform::MessageIcon) {
    std::lock_guard lock(m_mutex);
    m_messages.append(text);
}

bool CliHost::confirm(const QString& text, const QString&, platform::MessageIcon) {
    std::lock_guard lock(m_mutex);
    m_confirmations.append(
        QJsonObject{{QStringLiteral("text"), text}, {QStringLiteral("answer"), m_answer}});
    return m_answer;
}

void CliHost::traffic(bool received, const platform::Bytes& bytes) {
    const qint64 offset = m_clock.tickMs() - m_startMs;
    std::lock_guard lock(m_mutex);
    m_traffic.append(QJsonObject{
        {QStringLiteral("t_ms"), offset},
        {QStringLiteral("dir"), received ? QStringLiteral("received") : QStringLiteral("sent")},
        {QStringLiteral("bytes"), QString::fromStdString(platform::bytesToHex(bytes))}});
}

QJsonArray CliHost::status() const {
    std::lock_guard lock(m_mutex);
    return m_status;
}
QJsonArray CliHost::panes() const {
    std::lock_guard lock(m_mutex);
    return m_panes;
}
QJsonArray CliHost::messages() const {
    std::lock_guard lock(m_mutex);
    return m_messages;
}
QJsonArray CliHost::confirmations() const {
    std::lock_guard lock(m_mutex);
    return m_confirmations;
}
QJsonArray CliHost::trafficLines() const {
    std::lock_guard lock(m_mutex);
    return m_traffic;
}

}  // namespace cli
