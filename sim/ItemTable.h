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

// Identifiers by rule, for items generated in bulk.
// first, first + step, ... up to last: identifierRun(0x9410, 0x9414) is 9410..9414.
std::vector<std::uint16_t> identifierRun(std::uint16_t first, std::uint16_t last,
                                         std::uint16_t step = 1);
// count block codes ending in F from first on, skipping every code whose
// second-to-last digit is F: blockCodes(0xD7EF, 2) is D7EF, D80F (D7FF is no block).
std::vector<std::uint16_t> blockCodes(std::uint16_t first, int count);

// The value of a generated item: cells of the given byte counts, in wire order;
// cell c of item di holds the decimal number di * 10 + c (as many low digits as
// the cell holds), BCD, least significant byte first. Item 9413 (37907) with one
// four-byte cell holds 379070, on the wire 70 90 37 00; every cell of every item
// with cells of three or four bytes differs from all others.
Bytes generatedValue(std::uint16_t di, const std::vector<int>& cellBytes);

}  // namespace sim
