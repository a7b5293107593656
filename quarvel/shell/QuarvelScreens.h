#pragma once

#include <QString>
#include <memory>

#include "common/screen/Screen.h"
#include "common/screen/SuiteRegistry.h"
#include "quarvel/anhui/AnHuiSuite.h"

namespace quarvel {

class CCommDlg1;

// Menu captions the shell refers to (the Anhui ones come with their suite).
inline const QString kSettingsMenu = QStringLiteral("通信串口(&C)");
inline const QString kSettingsCaption = QStringLiteral("初始化串口(&H)");

// Quarvel's menu commands that open screens, in menu order, with their status-bar
// prompts: the main window's menus as they stand whether a screen is built or not.
std::vector<screen::ScreenEntry> QuarvelMenu();

// Every screen of Quarvel's menus, in menu order. The suites register their screens
// from their own folders (QuarvelSuites.h); the catalog keeps what they register
// (the persistent screens, built with it, so their entries survive between
// openings), makes the afresh ones at each opening, and holds the texts handed
// between screens. Menu commands whose screens no suite registered have no open
// function.
class QuarvelScreens final : public screen::ScreenCatalog {
public:
    QuarvelScreens();
    ~QuarvelScreens() override;

    std::vector<screen::ScreenEntry> entries() override;

    // The Anhui texts kept when 特殊功能 closed.
    QString sharedAddress() const { return m_registry.sharedText(kSharedAddressKey); }
    QString sharedPassword1() const { return m_registry.sharedText(kSharedPassword1Key); }
    QString sharedPassword2() const { return m_registry.sharedText(kSharedPassword2Key); }

private:
    screen::SuiteRegistry m_registry;
    std::unique_ptr<screen::Screen> m_fresh;  // the afresh screen of the current opening
};

}  // namespace quarvel
