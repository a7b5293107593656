#pragma once

#include <atomic>

#include "common/platform/UserHost.h"

namespace screenqt {

// A user host whose stop request the front end sets while a pass runs.
class StoppableHost : public platform::UserHost {
public:
    bool stopRequested() const override { return m_stop.load(); }
    void setStopRequested(bool on) { m_stop.store(on); }

private:
    std::atomic<bool> m_stop{false};
};

}  // namespace screenqt
