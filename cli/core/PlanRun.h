#pragma once

#include <QStringList>

class QTextStream;

namespace cli {

struct Program;

// True when the arguments ask for a plan run (--plan) or a scan (--scan).
bool isPlanRun(const QStringList& args);
bool isScanRun(const QStringList& args);

// Runs a test plan over many meters: one worker per port (ports side by side,
// at most --jobs at once; a port's meters one after another), each meter in a
// child process of this same program with the meter's steps. Prints the JSON
// report to `out`; --junit and --csv write their files whole or not at all.
// Exit code 0 every meter passed, 1 a meter failed, 2 the plan or an option is
// bad (nothing was sent), 130 interrupted (the reports of what ran are written).
int runPlan(const Program& program, const QStringList& args, QTextStream& out, QTextStream& err);

// Finds the meters on one port (see Scan.h); prints JSON.
int runScan(const Program& program, const QStringList& args, QTextStream& out, QTextStream& err);

}  // namespace cli
