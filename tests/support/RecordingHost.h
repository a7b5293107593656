/*
 * A user host for tests that keeps every status text, message, confirmation, traffic line, cut
 * request and trace in public lists for later inspection. Confirmations are answered from a queue
 * of scripted answers, then from a default. stopRequested combines a plain flag, the end of the
 * pass and an optional predicate, so tests can stop a pass at a chosen moment. The recording calls
 * that fill the lists take a mutex.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "common/platform/Bytes.h"
#include "common/platform/UserHost.h"

namespace testing_support {

// A user host that records everything and answers confirmations from a script.
class RecordingHost : public platform::UserHost {
public:
    struct TrafficLine {
        bool received;
        platform::Bytes bytes;
    };

    void showStatus(const QString& text, int pane = 0) override {
        std::lock_guard lock(m_mutex);
        // Pane 0 goes to status. Other panes are prefixed with their number: pane 2 with "x" gives
        // "2:x".
        if (pane == 0)
            status.push_back(text);
        else
            panes.push_back(QString::number(pane) + QLatin1Char(':') + text);
    }
    void message(const QString& text, const QString& caption = {},
                 platform::MessageIcon = platform::MessageIcon::Information) override {
        // messages and captions grow together, so index i of each belongs to the same call. The
        // icon is dropped.
        std::lock_guard lock(m_mutex);
        messages.push_back(text);
        captions.push_back(caption);
    }
    bool confirm(const QString& text, const QString& = {},
                 platform::MessageIcon = platform::MessageIcon::Question) override {
        std::lock_guard lock(m_mutex);
        // Each question is recorded. With answers {false}, the first reply is false and every
        // later one is defaultAnswer.
        confirmations.push_back(text);
        if (answers.empty()) return defaultAnswer;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void traffic(bool received, const platform::Bytes& bytes) override {
        std::lock_guard lock(m_mutex);
        trafficLines.push_back({received, bytes});
    }
    void trafficCut(const platform::Bytes& written, std::size_t frameSize) override {
        std::lock_guard lock(m_mutex);
        // Cut requests go to their own list, apart from trafficLines.
        cutLines.push_back({written, frameSize});
    }
    // Once set, this keeps stopRequested true until a test resets passEnded.
    void endPass() override { passEnded = true; }
    void trace(const QString& text) override {
        std::lock_guard lock(m_mutex);
        traces.push_back(text);
    }
    // stopWhen is called on each query, so a predicate on the clock can stop a pass part way
    // through.
    bool stopRequested() const override { return stop || passEnded || (stopWhen && stopWhen()); }

    // Gives an empty string when no status was shown.
    QString lastStatus() const { return status.isEmpty() ? QString() : status.back(); }
    // Empties only the recorded lists; answers, defaultAnswer, stop, stopWhen and passEnded keep
    // their values.
    void clear() {
        status.clear();
        panes.clear();
        messages.clear();
        captions.clear();
        confirmations.clear();
        trafficLines.clear();
        cutLines.clear();
        traces.clear();
    }

    QStringList status;
    QStringList panes;
    QStringList messages;
    QStringList captions;
    QStringList confirmations;
    QStringList traces;
    std::vector<TrafficLine> trafficLines;
    struct CutLine {
        platform::Bytes written;
        std::size_t frameSize;
    };
    std::vector<CutLine> cutLines;  // requests cut short, never in trafficLines
    bool passEnded = false;         // the link ended the pass (endPass)
    std::deque<bool> answers;   // answers to the next confirmations, in order
    bool defaultAnswer = true;  // answer once the script is used up
    bool stop = false;
    std::function<bool()> stopWhen;  // a Stop that comes while a pass runs

private:
    std::mutex m_mutex;
};

}  // namespace testing_support
