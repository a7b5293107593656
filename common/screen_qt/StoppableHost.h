#pragma once

#include <atomic>

#include "common/platform/UserHost.h"
#include "common/platform/WakeSignal.h"

namespace screenqt {

// A user host whose stop request the front end sets while a pass runs.
class StoppableHost : public platform::UserHost {
public:
    bool stopRequested() const override { return m_stop.load() || m_ended.load(); }
    // Set by the Stop control; clearing it also forgets a pass ended by the link.
    void setStopRequested(bool on) {
        m_stop.store(on);
        if (on) {
            m_wake.raise();
        } else {
            m_ended.store(false);
            m_wake.clear();
        }
    }
    const platform::WakeSignal* stopWake() const override { return &m_wake; }
    // True when the user (not the link) asked the running pass to stop.
    bool stoppedByUser() const { return m_stop.load(); }
    void endPass() override { m_ended.store(true); }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_ended{false};
    platform::WakeSignal m_wake;  // raised with m_stop; the link ends m_ended on its own thread
};

}  // namespace screenqt
