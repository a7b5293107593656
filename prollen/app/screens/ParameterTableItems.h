#pragma once

#include <cstdint>

#include "prollen/link/ProllenDecode.h"

// The items of the three parameter-table screens, as data: what each reads and
// writes, how a reply shows and how a field is sent, and its settings keys.
namespace prollen::parameters {

// How a reply shows in the item's fields.
enum class Shown : std::uint8_t {
    Format,     // FormatField with the item's format, one field per part
    BcdDigits,  // BcdDigitsText of the whole reply
    HexBytes,   // HexBytesText of the whole reply
    Bits,       // bit k of the byte ticks the box "k" (k = 6 ... 0)
};

// How a field goes to the meter.
enum class Sent : std::uint8_t {
    None,    // only read
    Number,  // NumberToBcd of each part's bytes
    Value,   // ValueToBcd with the item's decimals
    Hex,     // HexTextToBytes
    Bits,    // the byte of the ticked boxes
};

// What the confirmation after 全部选定 points out.
enum class Care : std::uint8_t { None, Clock, Constant, Password };

struct Group {
    const char16_t* caption;
    int perRow;  // items (or an item's fields) side by side
    // The group's caption goes in front of its items' captions where a field is named.
    bool namesItems;
};

// A list that moves a table's identifiers: choice c adds c x step to each.
struct List {
    const char16_t* caption;
    int group;
    int count;
    std::uint16_t step;
    // Entries "第一组( 1 --10)" ... (groups of ten display items); otherwise "日时段表1" ...
    bool groupsOfTen;
};

struct Item {
    const char16_t* caption;  // the item's tick box
    int group;
    std::uint16_t di;  // identifier of the first entry (entry k: di + k)
    int entries;       // 10 for a table (one request per entry), otherwise 1
    int parts;         // fields one reply fills, bytes / parts bytes each
    int bytes;         // data bytes of one request
    Shown shown;
    FieldFormat format;
    Sent sent;
    int decimals;  // Sent::Value
    // Settings keys of section "test": "m_rsd#" numbered 1, 2 ... per field, or
    // names separated by blanks, one per field; null: none.
    const char* keys;
    const char16_t* partCaptions;  // "合格上限|合格下限|..."; null: "1", "2" ...
    int list;                      // index of the list that moves it; -1 none
    bool tickAll;                  // 全部选定 and 全部取消 set its box
    bool readOut;                  // masked entry; a read shows in the "读出" field beside it
    Care care;
};

struct ScreenDef {
    const Item* items;
    int itemCount;
    const Group* groups;
    int groupCount;
    const List* lists;
    int listCount;
};

// Screen 1 (the calendar), "其他参数(一)" and "其他参数(二)".
const ScreenDef& CalendarDef();
const ScreenDef& OtherOneDef();
const ScreenDef& OtherTwoDef();

// The list entries of the calendar: "日时段表1" ... and "第一组( 1 --10)" ...
QStringList ListChoices(const ScreenDef& def, int list);

}  // namespace prollen::parameters
