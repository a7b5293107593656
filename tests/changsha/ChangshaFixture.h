#pragma once

#include <gtest/gtest.h>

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

// Text lists in failure messages as they read.
inline void PrintTo(const QStringList& texts, std::ostream* os) {
    *os << texts.join(QStringLiteral(" | ")).toStdString();
}

namespace changsha_test {

using platform::Bytes;

using testing_support::Hex;
using testing_support::HexText;

inline QString U(const char* text) {
    return QString::fromUtf8(text);
}

// The Changsha screens' link on an in-memory line to the changsha meter (address
// 000000001234, password 12345678), with a virtual clock. Settings as a fresh
// installation has them (port opened at 1200 bit/s on the first send).
class ChangshaFixture : public ::testing::Test {
protected:
    ChangshaFixture() {
        sim::applyPersona(meter, QStringLiteral("changsha"));
        meter.setPassword(0, QStringLiteral("12345678"));
        line.attach(&meter);
        quarvel::g_replyOk = 0;
    }
    ~ChangshaFixture() override { line.attach(nullptr); }

    // Everything the screens wrote on the line since the last call.
    Bytes takeWritten() {
        const Bytes written = line.hostWritten();
        line.clearHistory();
        return written;
    }
    int storedBaud() { return settings.readInt(quarvel::kSection, QStringLiteral("BAUD"), -1); }

    platform::VirtualClock clock;
    platform::MemoryLine line{clock};
    sim::MeterSim meter{clock};
    platform::MemorySettingsStore settings;
    testing_support::RecordingHost host;
    platform::SilentSound sound{clock};
    quarvel::CCommunication comm{line.hostPort(), clock, settings, host, sound};
    quarvel::CommBinding binding{comm};
};

// Reaches a screen's controls by the names the command line uses (GROUP/CAPTION)
// and presses its buttons as a front end does.
class Driver {
public:
    explicit Driver(screen::Screen& screen) : m_screen(screen), m_controls(screen.controls()) {}

    // By GROUP/CAPTION, or by the caption alone where no other control has it.
    const screen::Control& control(const QString& path) {
        for (const screen::Control& c : m_controls)
            if (screen::controlPath(c) == path) return c;
        const screen::Control* found = nullptr;
        int matches = 0;
        for (const screen::Control& c : m_controls)
            if (c.caption == path) {
                found = &c;
                ++matches;
            }
        if (matches == 1) return *found;
        ADD_FAILURE() << matches << " controls " << path.toStdString();
        return m_spare;
    }
    QString& text(const QString& path) {
        QString* value = control(path).text;
        return value ? *value : m_spareText;
    }
    bool& tick(const QString& path) {
        bool* value = control(path).checked;
        return value ? *value : m_spareTick;
    }
    int& number(const QString& path) {
        int* value = control(path).number;
        return value ? *value : m_spareNumber;
    }
    void choose(const QString& path, const QString& entry) {
        const screen::Control& c = control(path);
        ASSERT_TRUE(c.choices.contains(entry)) << entry.toStdString();
        *c.number = static_cast<int>(c.choices.indexOf(entry));
    }
    // Types a text into a field: the field's class applies and its hook runs.
    void type(const QString& path, const QString& value) {
        const screen::Control& c = control(path);
        if (!c.text) return;
        *c.text = screen::normalizeFieldText(c, value);
        if (c.edited) c.edited();
    }
    // Presses a button; a button that opens a child window returns the child.
    screen::Screen* press(const QString& caption) {
        for (const screen::Button& b : m_screen.buttons()) {
            if (b.currentCaption() != caption && b.caption != caption) continue;
            if (b.role == screen::ButtonRole::OpenChild)
                return b.openChild ? b.openChild() : nullptr;
            if (b.handler) b.handler();
            return nullptr;
        }
        ADD_FAILURE() << "no button " << caption.toStdString();
        return nullptr;
    }
    const std::vector<screen::Control>& controls() const { return m_controls; }

private:
    screen::Screen& m_screen;
    std::vector<screen::Control> m_controls;
    screen::Control m_spare;
    QString m_spareText;
    bool m_spareTick = false;
    int m_spareNumber = -1;
};

// Every control has a name of its own on the command line.
inline void ExpectUniqueNames(screen::Screen& screen) {
    QStringList paths;
    for (const screen::Control& c : screen.controls()) {
        const QString path = screen::controlPath(c);
        EXPECT_FALSE(c.caption.isEmpty());
        EXPECT_FALSE(paths.contains(path)) << path.toStdString();
        paths << path;
    }
}

}  // namespace changsha_test
