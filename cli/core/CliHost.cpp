/*
 * Records everything the screens report to the command-line user host as JSON objects, each
 * stamped with the milliseconds since the host was built. All records share one mutex, so calls
 * from several threads can append while another reads lastStatus() or take(). take() hands the
 * collected arrays over and starts empty ones. Confirmations all get the answer fixed at
 * construction, and progress goes only to a terminal stream. A stop is reported once an interrupt
 * arrives or endPass() has been called.
 */
#include "CliHost.h"

#include <QJsonObject>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "Interrupt.h"
#include "common/platform/Clock.h"

namespace cli {

namespace {

// Picks the default progress stream: carriage-return progress lines are only written when standard
// error is a terminal.
bool stderrIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
}

// The icon as a lower-case word for the JSON; None, and any value outside the listed cases, gives
// "none".
QString iconName(platform::MessageIcon icon) {
    switch (icon) {
        case platform::MessageIcon::Information:
            return QStringLiteral("information");
        case platform::MessageIcon::Stop:
            return QStringLiteral("stop");
        case platform::MessageIcon::Warning:
            return QStringLiteral("warning");
        case platform::MessageIcon::Question:
            return QStringLiteral("question");
        case platform::MessageIcon::None:
            break;
    }
    return QStringLiteral("none");
}

}  // namespace

// m_startMs is read once here, so every t_ms counts from the host's construction and not from the
// last take().
CliHost::CliHost(platform::Clock& clock, bool confirmAnswer)
    : m_clock(clock),
      m_answer(confirmAnswer),
      m_startMs(clock.tickMs()),
      m_progressOut(stderrIsTerminal() ? stderr : nullptr) {}

qint64 CliHost::elapsedMs() const {
    return m_clock.tickMs() - m_startMs;
}

void CliHost::showStatus(const QString& text, int pane) {
    // The time is read before the lock is taken, so the stamp is when the call came, not when the
    // mutex became free.
    const qint64 t = elapsedMs();
    std::lock_guard lock(m_mutex);
    // Pane 0 is the message pane and goes to status; any other number, negative included, goes to
    // panes with that number.
    if (pane == 0)
        m_records.status.append(
            QJsonObject{{QStringLiteral("t_ms"), t}, {QStringLiteral("text"), text}});
    else
        m_records.panes.append(QJsonObject{{QStringLiteral("t_ms"), t},
                                           {QStringLiteral("pane"), pane},
                                           {QStringLiteral("text"), text}});
}

void CliHost::message(const QString& text, const QString& caption, platform::MessageIcon icon) {
    const qint64 t = elapsedMs();
    std::lock_guard lock(m_mutex);
    m_records.messages.append(QJsonObject{{QStringLiteral("t_ms"), t},
                                          {QStringLiteral("text"), text},
                                          {QStringLiteral("caption"), caption},
                                          {QStringLiteral("icon"), iconName(icon)}});
}

bool CliHost::confirm(const QString& text, const QString& caption, platform::MessageIcon icon) {
    const qint64 t = elapsedMs();
    std::lock_guard lock(m_mutex);
    m_records.confirmations.append(QJsonObject{{QStringLiteral("t_ms"), t},
                                               {QStringLiteral("text"), text},
                                               {QStringLiteral("caption"), caption},
                                               {QStringLiteral("icon"), iconName(icon)},
                                               {QStringLiteral("answer"), m_answer}});
    // Every confirmation gets the same answer whatever its text or icon; the answer is recorded
    // beside it.
    return m_answer;
}

void CliHost::traffic(bool received, const platform::Bytes& bytes) {
    const qint64 t = elapsedMs();
    std::lock_guard lock(m_mutex);
    m_records.traffic.append(QJsonObject{
        {QStringLiteral("t_ms"), t},
        {QStringLiteral("dir"), received ? QStringLiteral("received") : QStringLiteral("sent")},
        {QStringLiteral("bytes"), QString::fromStdString(platform::bytesToHex(bytes))}});
}

void CliHost::trace(const QString& text) {
    const qint64 t = elapsedMs();
    std::lock_guard lock(m_mutex);
    m_records.trace.append(
        QJsonObject{{QStringLiteral("t_ms"), t}, {QStringLiteral("text"), text}});
}

// A cut request goes into the same traffic array as sent and received bytes, told apart by dir
// "cut", with the full frame size beside the bytes actually written.
void CliHost::trafficCut(const platform::Bytes& written, std::size_t frameSize) {
    const qint64 t = elapsedMs();
    std::lock_guard lock(m_mutex);
    m_records.traffic.append(QJsonObject{
        {QStringLiteral("t_ms"), t},
        {QStringLiteral("dir"), QStringLiteral("cut")},
        {QStringLiteral("bytes"), QString::fromStdString(platform::bytesToHex(written))},
        {QStringLiteral("frame_bytes"), static_cast<qint64>(frameSize)}});
}

void CliHost::progress(int done, int total) {
    // The lock also covers m_progressShown, so two progress calls cannot interleave their escape
    // sequences.
    std::lock_guard lock(m_mutex);
    if (!m_progressOut) return;
    // Carriage return and erase-line keep it to one line of the terminal.
    if (total > 0) {
        const QByteArray text =
            QStringLiteral("\r第 %1 / %2 项\x1b[K").arg(done).arg(total).toUtf8();
        std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), m_progressOut);
        m_progressShown = true;
    } else if (m_progressShown) {
        std::fputs("\r\x1b[K", m_progressOut);
        m_progressShown = false;
    }
    // The line has no newline, so it is flushed each time; a stream given to setProgressOutput may
    // be buffered.
    std::fflush(m_progressOut);
}

// True after an interrupt or after endPass().
bool CliHost::stopRequested() const {
    return interruptRequested() || m_passEnded.load();
}

const platform::WakeSignal* CliHost::stopWake() const {
    return &interruptWake();
}

void CliHost::endPass() {
    m_passEnded.store(true);
}

QString CliHost::lastStatus() const {
    std::lock_guard lock(m_mutex);
    // Only message-pane entries count; texts sent to other panes never show up here.
    if (m_records.status.isEmpty()) return {};
    return m_records.status.last().toObject().value(QStringLiteral("text")).toString();
}

Records CliHost::take() {
    std::lock_guard lock(m_mutex);
    // Moving out and then assigning a fresh Records leaves the host with known empty arrays, not
    // whatever a moved-from QJsonArray holds.
    Records out = std::move(m_records);
    m_records = Records{};
    return out;
}

}  // namespace cli
