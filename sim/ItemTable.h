#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "common/platform/Bytes.h"

namespace sim {

using platform::Bytes;

// One line of an item table.
struct TableEntry {
    std::uint16_t di = 0;
    Bytes data;  // wire order, least significant byte first, without the 0x33 offset
    bool writable = true;
};

// Longest data an item may hold: a read reply carries DI0 DI1 and the data in a
// length byte, and a write request adds four password bytes on top.
constexpr std::size_t kMaxItemBytes = 200;

// Parses an item table. Each line is
//     DI  bytes...  [ro]  [# comment]
// DI is four hexadecimal digits as written (DI1 then DI0, e.g. 9010); the bytes
// are hexadecimal pairs in wire order, separated by blanks (a token may hold
// several pairs: "001234" is 00 12 34); "ro" makes the item read-only. Blank
// lines and lines starting with '#' are skipped. On the first bad line nothing
// is returned and error says "line N: reason".
bool parseItemTable(const QString& text, std::vector<TableEntry>* out, QString* error);

// The built-in table every meter starts with (sim/default_items.txt).
const char* defaultItemTable();

}  // namespace sim
