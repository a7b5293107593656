#pragma once

#include <QString>

namespace prollen {

class CProllenComm;

// Text of status pane 1.
inline const QString kMakerName = QStringLiteral("岚溪电子");

// The first-start keys: each wait switch that is still 0 is switched on, once.
void WriteFirstStartKeys(CProllenComm& comm);

// What Prollen does once its window stands: the first-start keys, the maker's
// name in pane 1, then opening the port with its message box. True when the
// port opened.
bool RunStartup(CProllenComm& comm);

}  // namespace prollen
