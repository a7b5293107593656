#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "common/platform/Clock.h"
#include "common/platform/MemoryLine.h"
#include "common/platform/SettingsStore.h"
#include "common/platform/Sound.h"
#include "quarvel/link/Communication.h"
#include "sim/Persona.h"
#include "tests/anhui/AnHuiFixture.h"
#include "tests/support/RecordingHost.h"

namespace tools_test {

using anhui_test::ScreenDriver;
using platform::Bytes;

// The link on an in-memory line to one simulated device ("modbus", "gps"), with
// a virtual clock that starts at 2026-03-31 17:30:05 UTC.
class ToolsFixture : public ::testing::Test {
protected:
    explicit ToolsFixture(const char* device) {
        m_device = sim::findDeviceKind(QString::fromLatin1(device))->make(clock);
        line.attach(m_device.get());
        quarvel::g_replyOk = 0;
        quarvel::g_alarmBeep = 0;
    }
    ~ToolsFixture() override { line.attach(nullptr); }

    // Puts another device on the line (a test's own).
    void attach(platform::LineDevice* device) { line.attach(device); }
    void setInt(const char* key, int value) {
        settings.writeInt(quarvel::kSection, QString::fromLatin1(key), value);
    }
    // Everything written on the line since the last call.
    Bytes takeWritten() {
        const Bytes written = line.hostWritten();
        line.clearHistory();
        return written;
    }

    platform::VirtualClock clock;
    platform::MemoryLine line{clock};
    platform::MemorySettingsStore settings;
    testing_support::RecordingHost host;
    platform::SilentSound sound{clock};
    quarvel::CCommunication comm{line.hostPort(), clock, settings, host, sound};
    quarvel::CommBinding binding{comm};

private:
    std::unique_ptr<platform::LineDevice> m_device;
};

}  // namespace tools_test
