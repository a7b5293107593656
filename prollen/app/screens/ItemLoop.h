#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "common/platform/Bytes.h"

namespace prollen {

class CProllenComm;

// Runs the items of one pass in order, one request or more each, and checks for
// Stop (the user host's stopRequested) before every item, so a pass of many
// requests ends after the request that is running. The user host is told which
// item of how many runs. Returns how many items ran.
int RunItems(CProllenComm& comm, int count, const std::function<void(int index)>& item);

// One data item read with ReadData: its identifier and data length.
struct ReadItem {
    std::uint16_t di = 0;
    int length = 0;
};

// Reads the items in order with ReadData through RunItems; `done` gets each
// item's index, whether it was read, and its data bytes (still carrying +0x33).
// Returns how many items were requested.
int ReadItems(CProllenComm& comm, const std::vector<ReadItem>& items,
              const std::function<void(int index, bool ok, const platform::Bytes& data)>& done);

}  // namespace prollen
