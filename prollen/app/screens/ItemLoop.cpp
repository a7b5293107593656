/*
 * Runs a pass over indexed items. RunItems checks for Stop, reports progress, then calls the item
 * callback. ReadItems wraps it to make one ReadData request per ReadItem and hand each result to
 * `done`.
 */
#include "ItemLoop.h"

#include "common/platform/UserHost.h"
#include "common/screen/PassProgress.h"
#include "prollen/link/ProllenComm.h"

namespace prollen {

int RunItems(CProllenComm& comm, int count, const std::function<void(int index)>& item) {
    int run = 0;
    screen::PassProgress progress(count);
    for (int index = 0; index < count; ++index) {
        // The stop check comes before the progress update, so a stopped item is neither shown nor
        // counted.
        if (comm.host().stopRequested()) break;
        progress.item(index);
        // An empty callback still counts as a run item.
        if (item) item(index);
        ++run;
    }
    return run;
}

int ReadItems(CProllenComm& comm, const std::vector<ReadItem>& items,
              const std::function<void(int index, bool ok, const platform::Bytes& data)>& done) {
    return RunItems(comm, static_cast<int>(items.size()), [&](int index) {
        const ReadItem& item = items[static_cast<std::size_t>(index)];
        platform::Bytes data;
        const bool ok = comm.ReadData(item.di, item.length, data);
        // `done` is called for failed reads too, with `data` as ReadData left it.
        if (done) done(index, ok, data);
    });
}

}  // namespace prollen
