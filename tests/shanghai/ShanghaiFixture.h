#pragma once

#include <gtest/gtest.h>

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <ostream>
#include <vector>

#include "common/platform/Clock.h"
#include "common/platform/MemoryLine.h"
#include "common/platform/SettingsStore.h"
#include "common/platform/Sound.h"
#include "common/screen/Fields.h"
#include "common/screen/Screen.h"
#include "quarvel/link/Communication.h"
#include "sim/MeterSim.h"
#include "sim/Persona.h"
#include "tests/support/HexBytes.h"
#include "tests/support/RecordingHost.h"


namespace shanghai_test {

using platform::Bytes;

using testing_support::Hex;
using testing_support::HexText;

// A screen's link on an in-memory line to the simulated Shanghai meter (address
// 12A345678, password 507319), no pause between items, and a virtual clock at
// 2024-03-10 17:05:09 UTC (Beijing 2024-03-11 01:05:09).
class ShanghaiFixture : public ::testing::Test {
protected:
    ShanghaiFixture() {
        EXPECT_TRUE(sim::applyPersona(meter, QStringLiteral("shanghai")));
        line.attach(&meter);
        settings.writeInt(quarvel::kSection, QStringLiteral("MLYS"), 0);
        clock.setSystemUtc(QDateTime(QDate(2024, 3, 10), QTime(17, 5, 9), Qt::UTC));
        quarvel::g_replyOk = 0;
    }
    ~ShanghaiFixture() override { line.attach(nullptr); }

    void setInt(const char* key, int value) {
        settings.writeInt(quarvel::kSection, QString::fromLatin1(key), value);
    }
    // Everything written on the line since the last call (preamble and trailer included).
    QString written() {
        const Bytes bytes = line.hostWritten();
        line.clearHistory();
        return HexText(bytes);
    }
    // The request frames the meter heard since the last call (from 0x68 to 0x16).
    QStringList heard() {
        QStringList frames;
        for (const Bytes& frame : meter.requests()) frames << HexText(frame);
        meter.clearRequests();
        return frames;
    }

    platform::VirtualClock clock;
    platform::MemoryLine line{clock};
    sim::MeterSim meter{clock};
    platform::MemorySettingsStore settings;
    testing_support::RecordingHost host;
    platform::SilentSound sound{clock};
    quarvel::CCommunication comm{line.hostPort(), clock, settings, host, sound};
    quarvel::CommBinding binding{comm};
};

// Finds a screen's controls and buttons by their command-line names.
class Driver {
public:
    explicit Driver(screen::Screen& screen) : m_screen(screen), m_controls(screen.controls()) {}

    const screen::Control& control(const QString& path) {
        for (const screen::Control& c : m_controls)
            if (screen::controlPath(c) == path) return c;
        ADD_FAILURE() << "no control " << path.toStdString();
        return m_spare;
    }
    QString& text(const QString& path) {
        QString* value = control(path).text;
        return value ? *value : m_spareText;
    }
    int& number(const QString& path) {
        int* value = control(path).number;
        return value ? *value : m_spareNumber;
    }
    bool& box(const QString& path) {
        bool* value = control(path).checked;
        return value ? *value : m_spareBox;
    }
    void press(const QString& caption) {
        for (const screen::Button& b : m_screen.buttons())
            if (b.currentCaption() == caption) {
                if (b.handler) b.handler();
                return;
            }
        ADD_FAILURE() << "no button " << caption.toStdString();
    }

private:
    screen::Screen& m_screen;
    std::vector<screen::Control> m_controls;
    screen::Control m_spare;
    QString m_spareText;
    int m_spareNumber = -1;
    bool m_spareBox = false;
};

}  // namespace shanghai_test
