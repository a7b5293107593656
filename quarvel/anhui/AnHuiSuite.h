#pragma once

#include <QString>

namespace screen {
class SuiteRegistry;
}

namespace quarvel {

// The Anhui menu and the captions of its two built screens.
inline const QString kAnhuiMenu = QStringLiteral("安徽三相表(&A)");
inline const QString kSpecialCaption = QStringLiteral("特殊功能(&T)");
inline const QString kInfoCaption = QStringLiteral("综合信息(&Z)");

// The texts the main window keeps when 特殊功能 closes and hands to the other
// Anhui screens before each opening (keys of the registry's shared texts).
inline const QString kSharedAddressKey = QStringLiteral("AnHui/address");
inline const QString kSharedPassword1Key = QStringLiteral("AnHui/password1");
inline const QString kSharedPassword2Key = QStringLiteral("AnHui/password2");

// The shared address kept when 特殊功能 closes: A characters in front up to twelve.
QString handOverAddress(const QString& address);

// Registers the Anhui screens (persona "anhui") with their hand-overs.
void registerSuite_anhui(screen::SuiteRegistry& registry);

}  // namespace quarvel
