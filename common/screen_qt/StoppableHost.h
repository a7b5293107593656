#pragma once

#include <atomic>

#include "common/platform/UserHost.h"

namespace screenqt {

// A user host whose stop request the front end sets while a pass runs.
class StoppableHost : public platform::UserHost {
public:
    bool stopRequested() const override { return m_stop.load() || m_ended.load(); }
    // Set by the Stop control; clearing it also forgets a pass ended by the link.
    void setStopRequested(bool on) {
        m_stop.store(on);
        if (!on) m_ended.store(false);
    }
    // True when the user (not the link) asked the running pass to stop.
    bool stoppedByUser() const { return m_stop.load(); }
    void endPass() override { m_ended.store(true); }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_ended{false};
};

}  // namespace screenqt
