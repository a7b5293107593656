#pragma once

#include <QString>
#include <memory>

#include "common/screen/Screen.h"

namespace quarvel {

class CCommDlg1;

// Menu captions the shell refers to.
inline const QString kSettingsMenu = QStringLiteral("通信串口(&C)");
inline const QString kSettingsCaption = QStringLiteral("初始化串口(&H)");
inline const QString kAnhuiMenu = QStringLiteral("安徽三相表(&A)");
inline const QString kSpecialCaption = QStringLiteral("特殊功能(&T)");
inline const QString kInfoCaption = QStringLiteral("综合信息(&Z)");

// The shared address kept when 特殊功能 closes: A characters in front up to twelve.
QString handOverAddress(const QString& address);

// Every screen of Quarvel's menus, in menu order. Owns the persistent screens
// (built with it, so their entries survive between openings), makes the afresh
// ones at each opening, and carries the Anhui address and passwords between
// the Anhui screens. Screens not built yet have no open function.
class QuarvelScreens final : public screen::ScreenCatalog {
public:
    QuarvelScreens();
    ~QuarvelScreens() override;

    std::vector<screen::ScreenEntry> entries() override;

    QString sharedAddress() const { return m_sharedAddress; }
    QString sharedPassword1() const { return m_sharedPassword1; }
    QString sharedPassword2() const { return m_sharedPassword2; }

private:
    struct Persistent;
    std::unique_ptr<Persistent> m_screens;
    std::unique_ptr<screen::Screen> m_fresh;  // the afresh screen of the current opening
    QString m_sharedAddress;
    QString m_sharedPassword1;
    QString m_sharedPassword2;
};

}  // namespace quarvel
