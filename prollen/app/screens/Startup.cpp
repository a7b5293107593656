/*
 * Runs the first start. It sets three pairs of settings keys in one batch, puts the maker's name
 * in status pane 1, then opens the port and reports whether the port is open.
 */
#include "Startup.h"

#include "MenuCommands.h"
#include "common/platform/SettingsStore.h"
#include "common/platform/UserHost.h"
#include "prollen/link/ProllenComm.h"

namespace prollen {

namespace {

// A switch that is still 0 is switched on with its value, once.
void switchOnOnce(platform::SettingsWrites& writes, CProllenComm& comm, const char* checkKey,
                  const char* textKey, const char* text) {
    // A nonzero switch means the pair was set before, so its text stays as stored. For example,
    // CZJYS at 0 becomes 1 with ZJYS set to "10", and later starts touch neither key.
    if (comm.readInt(QString::fromLatin1(checkKey), 0) != 0) return;
    writes.integer(QString::fromLatin1(checkKey), 1)
        .text(QString::fromLatin1(textKey), QString::fromLatin1(text));
}

}  // namespace

void WriteFirstStartKeys(CProllenComm& comm) {
    platform::SettingsWrites writes(comm.settings(), kSection);
    switchOnOnce(writes, comm, "CMLDDSJ", "MLDDSJ", "3000");
    switchOnOnce(writes, comm, "CZJYS", "ZJYS", "10");
    switchOnOnce(writes, comm, "CFSZJYS", "FSZJYS", "1");
    if (!writes.ok()) comm.host().message(writes.message(), {}, platform::MessageIcon::Stop);
}

bool RunStartup(CProllenComm& comm) {
    WriteFirstStartKeys(comm);
    comm.host().showStatus(kMakerName, 1);
    RunPortInitialisation(comm);
    return comm.port().isOpen();
}

}  // namespace prollen
