#pragma once

#include <QString>
#include <atomic>
#include <cstddef>

#include "Bytes.h"

namespace platform {

class WakeSignal;

// The icon of a message box, as each screen's text asks for it.
enum class MessageIcon { Information, Stop, Warning, Question, None };

// What the link and the screens tell the user and ask of them. The GUI shows
// it, the command line prints it, tests record it. Calls may come from the
// thread that runs a button's pass; implementations marshal to their own thread.
class UserHost {
public:
    virtual ~UserHost() = default;
    // Status-bar pane text; pane 0 is the message pane.
    virtual void showStatus(const QString& text, int pane = 0) = 0;
    // A message box with one OK button.
    virtual void message(const QString& text, const QString& caption = {},
                         MessageIcon icon = MessageIcon::Information) = 0;
    // A message box with OK and Cancel; true for OK.
    virtual bool confirm(const QString& text, const QString& caption = {},
                         MessageIcon icon = MessageIcon::Question) = 0;
    // One frame sent or received, as it happened.
    virtual void traffic(bool received, const Bytes& bytes) = 0;
    // A request cut short by Stop (or by a port that could not send it): the bytes
    // that went out of a frame of `frameSize`. Never a sent frame.
    virtual void trafficCut(const Bytes& written, std::size_t frameSize) {
        trace(QStringLiteral("Request cut short after %1 of %2 bytes")
                  .arg(written.size())
                  .arg(frameSize));
    }
    // A debug trace ("Set dcb error").
    virtual void trace(const QString&) {}
    // True once the user asked to stop the running pass (Stop button, Esc).
    virtual bool stopRequested() const { return false; }
    // Raised whenever a stop comes from outside the pass (another thread, a signal),
    // so the pass's waits can sleep on it whole; null when the host has none and
    // waits look at stopRequested() every 50 ms.
    virtual const WakeSignal* stopWake() const { return nullptr; }
    // The link cannot go on (a port that does not send): the running pass ends
    // after the current request as after a Stop, without saying it was stopped.
    virtual void endPass() {}
};

// A host that shows nothing and answers every confirmation with its fixed answer.
class NullHost : public UserHost {
public:
    explicit NullHost(bool confirmAnswer = false) : m_answer(confirmAnswer) {}
    void showStatus(const QString&, int) override {}
    void message(const QString&, const QString&, MessageIcon) override {}
    bool confirm(const QString&, const QString&, MessageIcon) override { return m_answer; }
    void traffic(bool, const Bytes&) override {}

private:
    bool m_answer;
};

}  // namespace platform
