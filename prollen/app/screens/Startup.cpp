#include "Startup.h"

#include "MenuCommands.h"
#include "common/platform/SettingsStore.h"
#include "common/platform/UserHost.h"
#include "prollen/link/ProllenComm.h"

namespace prollen {

namespace {

// A switch that is still 0 is switched on with its value, once.
void switchOnOnce(CProllenComm& comm, const char* checkKey, const char* textKey, const char* text) {
    if (comm.readInt(QString::fromLatin1(checkKey), 0) != 0) return;
    comm.settings().writeInt(kSection, QString::fromLatin1(checkKey), 1);
    comm.settings().writeText(kSection, QString::fromLatin1(textKey), QString::fromLatin1(text));
}

}  // namespace

void WriteFirstStartKeys(CProllenComm& comm) {
    switchOnOnce(comm, "CMLDDSJ", "MLDDSJ", "3000");
    switchOnOnce(comm, "CZJYS", "ZJYS", "10");
    switchOnOnce(comm, "CFSZJYS", "FSZJYS", "1");
}

bool RunStartup(CProllenComm& comm) {
    WriteFirstStartKeys(comm);
    comm.host().showStatus(kMakerName, 1);
    RunPortInitialisation(comm);
    return comm.port().isOpen();
}

}  // namespace prollen
