#pragma once

#include <QString>
#include <vector>

#include "common/screen/Screen.h"
#include "prollen/link/ProllenDecode.h"

namespace prollen {

class CProllenComm;

// Shared pieces of Prollen's data screens.
inline const QString kReadCaption = QStringLiteral("读取");
inline const QString kCloseCaption = QStringLiteral("退出");
inline const QString kFailedText = QStringLiteral("无");

// A heading line of a screen (static text).
screen::Control heading(const QString& text, const QString& group = {});
// A display field (shown, never typed into).
screen::Control display(const QString& caption, QString* value, const QString& group = {},
                        int row = -1, int column = -1);
// "读取" (default, talks to the meter) and "退出".
std::vector<screen::Button> readAndClose(std::function<void()> read);
// "读取", then "全部选定" and "全部取消" (tick or clear every box), then "退出".
std::vector<screen::Button> readTickAllAndClose(std::function<void()> read,
                                                std::function<void(bool ticked)> tickAll);

}  // namespace prollen
