#pragma once

#include <QJsonArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>

#include "common/platform/UserHost.h"

namespace platform {
class Clock;
}

namespace cli {

// What the host recorded while one screen was shown, each entry with its time
// from the start of the run ("t_ms").
struct Records {
    QJsonArray status;         // {"t_ms", "text"}: the message pane
    QJsonArray panes;          // {"t_ms", "pane", "text"}: the other status-bar panes
    QJsonArray messages;       // {"t_ms", "text", "caption", "icon"}
    QJsonArray confirmations;  // {"t_ms", "text", "caption", "icon", "answer"}
    QJsonArray traffic;        // {"t_ms", "dir", "bytes"}
    QJsonArray trace;          // {"t_ms", "text"}: the link's debug traces
};

// The user host of the command line: records status texts, message boxes, traffic
// lines and traces, answers every confirmation with the answer chosen on the
// command line, and reports a stop once SIGINT or SIGTERM arrived.
class CliHost final : public platform::UserHost {
public:
    CliHost(platform::Clock& clock, bool confirmAnswer);

    void showStatus(const QString& text, int pane = 0) override;
    void message(const QString& text, const QString& caption = {},
                 platform::MessageIcon icon = platform::MessageIcon::Information) override;
    bool confirm(const QString& text, const QString& caption = {},
                 platform::MessageIcon icon = platform::MessageIcon::Question) override;
    void traffic(bool received, const platform::Bytes& bytes) override;
    // A request cut short: {"t_ms", "dir": "cut", "bytes", "frame_bytes"}.
    void trafficCut(const platform::Bytes& written, std::size_t frameSize) override;
    void trace(const QString& text) override;
    bool stopRequested() const override;
    // The interrupt's: endPass() comes from the pass's own thread and needs none.
    const platform::WakeSignal* stopWake() const override;
    void endPass() override;
    // The screen framework's progress: "第 n / N 项" on one line of the progress output, rewritten
    // in place; the line is cleared when the pass ends. Never part of the JSON.
    void progress(int done, int total);
    // Where progress goes: standard error when it is a terminal (the default), else
    // nowhere, so a script reading the output or a log file gets none of it.
    void setProgressOutput(std::FILE* stream) { m_progressOut = stream; }

    // The last text of the message pane since the last take() (empty when none).
    QString lastStatus() const;
    // Hands over what was recorded since the last call and starts afresh.
    Records take();

private:
    qint64 elapsedMs() const;

    platform::Clock& m_clock;
    const bool m_answer;
    const std::int64_t m_startMs;
    mutable std::mutex m_mutex;
    Records m_records;
    std::atomic<bool> m_passEnded{false};
    std::FILE* m_progressOut = nullptr;
    bool m_progressShown = false;
};

}  // namespace cli
