#pragma once

#include <QString>

namespace screen {
class SuiteRegistry;
}

namespace quarvel {

// The menu entry of the Changsha three-phase screen.
inline const QString kChangshaMenu = QStringLiteral("通信协议(&T)");
inline const QString kChangshaCaption = QStringLiteral("长沙澄岭表规约(&C)");

// Registers the Changsha screen (persona "changsha"); its two windows open from it.
void registerSuite_changsha(screen::SuiteRegistry& registry);

}  // namespace quarvel
