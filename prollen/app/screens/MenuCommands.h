#pragma once

#include <QString>
#include <functional>

#include "common/screen/Screen.h"

namespace prollen {

class CProllenComm;

// The menu commands that have no screen of their own.
void RunPortInitialisation(CProllenComm& comm);
void RunBroadcastTime(CProllenComm& comm);
void RunWriteAddress(CProllenComm& comm);
void RunResetDemand(CProllenComm& comm);
void RunClearMeter(CProllenComm& comm);

// A menu command as a screen for the command line: no controls, one button
// with the command's caption that runs it.
class CCommandScreen : public screen::Screen {
public:
    CCommandScreen(QString caption, std::function<void()> command);

    QString title() const override { return m_caption; }
    std::vector<screen::Control> controls() override { return {}; }
    std::vector<screen::Button> buttons() override;

private:
    QString m_caption;
    std::function<void()> m_command;
};

}  // namespace prollen
