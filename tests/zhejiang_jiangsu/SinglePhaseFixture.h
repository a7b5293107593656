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


namespace singlephase_test {

using platform::Bytes;

using testing_support::Hex;
using testing_support::HexText;

// A screen's link on an in-memory line to the simulated meter of one persona
// (address 000000000001, passwords 482913), no pause between items, and a virtual
// clock at 2026-03-31 17:30:05 UTC (Beijing 2026-04-01 01:30:05, a Wednesday).
class SinglePhaseFixture : public ::testing::Test {
protected:
    explicit SinglePhaseFixture(const char* persona) {
        EXPECT_TRUE(sim::applyPersona(meter, QString::fromLatin1(persona)));
        line.attach(&meter);
        settings.writeInt(quarvel::kSection, QStringLiteral("MLYS"), 0);
        clock.setSystemUtc(QDateTime(QDate(2026, 3, 31), QTime(17, 30, 5), Qt::UTC));
        quarvel::g_replyOk = 0;
    }
    ~SinglePhaseFixture() override { line.attach(nullptr); }

    void setInt(const char* key, int value) {
        settings.writeInt(quarvel::kSection, QString::fromLatin1(key), value);
    }
    // The request frames the meter heard since the last call, as hexadecimal text.
    QStringList heard() {
        QStringList frames;
        for (const Bytes& frame : meter.requests()) frames << HexText(frame);
        meter.clearRequests();
        return frames;
    }
    // Everything written on the line since the last call (preamble included).
    QString written() {
        const Bytes bytes = line.hostWritten();
        line.clearHistory();
        return HexText(bytes);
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
    // Ticks (or unticks) a box as the user does: its hook runs.
    void tick(const QString& path, bool on = true) {
        const screen::Control& c = control(path);
        if (!c.checked) return;
        *c.checked = on;
        if (c.edited) c.edited();
    }
    bool ticked(const QString& path) {
        const screen::Control& c = control(path);
        return c.checked && *c.checked;
    }
    // Types into a field as the user does: its hook runs.
    void type(const QString& path, const QString& value) {
        const screen::Control& c = control(path);
        if (c.text) *c.text = value;
        if (c.edited) c.edited();
    }
    void typeNumber(const QString& path, int value) {
        const screen::Control& c = control(path);
        if (c.number) *c.number = value;
        if (c.edited) c.edited();
    }
    void press(const QString& caption) {
        for (const screen::Button& b : m_screen.buttons())
            if (b.currentCaption() == caption) {
                if (b.role == screen::ButtonRole::OpenChild)
                    b.openChild();
                else if (b.handler)
                    b.handler();
                return;
            }
        ADD_FAILURE() << "no button " << caption.toStdString();
    }
    screen::Screen* open(const QString& caption) {
        for (const screen::Button& b : m_screen.buttons())
            if (b.currentCaption() == caption && b.openChild) return b.openChild();
        ADD_FAILURE() << "no child button " << caption.toStdString();
        return nullptr;
    }

private:
    screen::Screen& m_screen;
    std::vector<screen::Control> m_controls;
    screen::Control m_spare;
    QString m_spareText;
    int m_spareNumber = -1;
};

// Every control can be named on the command line, once.
inline void ExpectUniquePaths(screen::Screen& screen) {
    QStringList paths;
    for (const screen::Control& c : screen.controls()) {
        const QString path = screen::controlPath(c);
        EXPECT_FALSE(paths.contains(path)) << path.toStdString();
        paths << path;
    }
}

}  // namespace singlephase_test
