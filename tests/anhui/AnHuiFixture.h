#pragma once

#include <gtest/gtest.h>

#include <QDateTime>
#include <QString>
#include <vector>

#include "common/platform/Clock.h"
#include "common/platform/MemoryLine.h"
#include "common/platform/SettingsStore.h"
#include "common/platform/Sound.h"
#include "common/screen/Screen.h"
#include "quarvel/link/Communication.h"
#include "sim/MeterSim.h"
#include "sim/Suites.h"
#include "tests/support/RecordingHost.h"

namespace anhui_test {

using platform::Bytes;

// The Anhui screens' link on an in-memory line to the simulated meter (address
// 000000000001, passwords 482913), with a virtual clock that starts at
// 2026-03-31 17:30:05 UTC.
class AnHuiFixture : public ::testing::Test {
protected:
    AnHuiFixture() {
        sim::installSuites(meter);
        line.attach(&meter);
        quarvel::g_replyOk = 0;
    }
    ~AnHuiFixture() override { line.attach(nullptr); }

    void setInt(const char* key, int value) {
        settings.writeInt(quarvel::kSection, QString::fromLatin1(key), value);
    }
    void setText(const char* key, const QString& value) {
        settings.writeText(quarvel::kSection, QString::fromLatin1(key), value);
    }
    QString text(const char* key) {
        return settings.readText(quarvel::kSection, QString::fromLatin1(key),
                                 QStringLiteral("<none>"));
    }
    void setUtc(int year, int month, int day, int hour, int minute, int second) {
        clock.setSystemUtc(
            QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC));
    }
    // Everything the screens wrote on the line since the last call.
    Bytes takeWritten() {
        const Bytes written = line.hostWritten();
        line.clearHistory();
        return written;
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

// Finds a screen's controls and buttons by caption, as the front ends do.
class ScreenDriver {
public:
    explicit ScreenDriver(screen::Screen& screen)
        : m_screen(screen), m_controls(screen.controls()) {}

    QString& text(const QString& caption, const QString& group = {}) {
        QString* value = find(caption, group, screen::ControlKind::Text).text;
        return value ? *value : m_spareText;
    }
    bool& tick(const QString& caption, const QString& group = {}) {
        bool* value = find(caption, group, screen::ControlKind::Check).checked;
        return value ? *value : m_spareTick;
    }
    QString& multiLine(const QString& caption, const QString& group = {}) {
        QString* value = find(caption, group, screen::ControlKind::MultiLine).text;
        return value ? *value : m_spareText;
    }
    int& choice(const QString& caption, const QString& group = {}) {
        int* value = find(caption, group, screen::ControlKind::Radio).number;
        return value ? *value : m_spareChoice;
    }
    // As the command line names them: CAPTION when it is unique on the screen,
    // otherwise GROUP and CAPTION.
    const screen::Control& control(const QString& caption, const QString& group = {}) {
        const screen::Control* found = nullptr;
        int matches = 0;
        for (const screen::Control& c : m_controls)
            if (c.caption == caption && (group.isEmpty() || c.group == group)) {
                found = &c;
                ++matches;
            }
        if (matches == 1) return *found;
        ADD_FAILURE() << matches << " controls " << group.toStdString() << "/"
                      << caption.toStdString();
        return m_spareControl;
    }
    void press(const QString& caption) {
        for (const screen::Button& b : m_screen.buttons())
            if (b.currentCaption() == caption) {
                b.handler();
                return;
            }
        ADD_FAILURE() << "no button " << caption.toStdString();
    }
    const std::vector<screen::Control>& controls() const { return m_controls; }

private:
    const screen::Control& find(const QString& caption, const QString& group,
                                screen::ControlKind kind) {
        const screen::Control& c = control(caption, group);
        EXPECT_EQ(c.kind, kind) << caption.toStdString();
        return c;
    }

    screen::Screen& m_screen;
    std::vector<screen::Control> m_controls;
    // Stand-ins for a control that is missing (the failure is already recorded).
    QString m_spareText;
    bool m_spareTick = false;
    int m_spareChoice = -1;
    screen::Control m_spareControl;
};

// Every control can be named on the command line: a caption, unique in its group.
inline void ExpectAddressableControls(screen::Screen& screen) {
    QStringList paths;
    for (const screen::Control& c : screen.controls()) {
        EXPECT_FALSE(c.caption.isEmpty()) << c.group.toStdString();
        const QString path = c.group + QLatin1Char('/') + c.caption;
        EXPECT_FALSE(paths.contains(path)) << path.toStdString();
        paths.push_back(path);
    }
}

}  // namespace anhui_test
