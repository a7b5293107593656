#pragma once

#include <QJsonArray>
#include <QString>
#include <cstdint>
#include <mutex>

#include "common/platform/UserHost.h"

namespace platform {
class Clock;
}

namespace cli {

// The user host of the command line: records status texts, message boxes and
// traffic lines (with their time from the start of the run) and answers every
// confirmation with the answer chosen on the command line.
class CliHost final : public platform::UserHost {
public:
    CliHost(platform::Clock& clock, bool confirmAnswer);

    void showStatus(const QString& text, int pane = 0) override;
    void message(const QString& text, const QString& caption = {},
                 platform::MessageIcon icon = platform::MessageIcon::Information) override;
    bool confirm(const QString& text, const QString& caption = {},
                 platform::MessageIcon icon = platform::MessageIcon::Question) override;
    void traffic(bool received, const platform::Bytes& bytes) override;

    QJsonArray status() const;
    QJsonArray panes() const;
    QJsonArray messages() const;
    QJsonArray confirmations() const;
    QJsonArray trafficLines() const;

private:
    platform::Clock& m_clock;
    const bool m_answer;
    const std::int64_t m_startMs;
    mutable std::mutex m_mutex;
    QJsonArray m_status;
    QJsonArray m_panes;
    QJsonArray m_messages;
    QJsonArray m_confirmations;
    QJsonArray m_traffic;
};

}  // namespace cli
