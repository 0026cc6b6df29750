// What a plug-in's setting means, for the tools that read a plug-in's INI file with an author: its
// kind, its unit, the range that makes sense and what a value outside it does. Each plug-in lists
// its settings' meanings beside its settings (a constexpr table in its settings header); the
// plug-in itself never reads the table, so it costs the plug-in nothing. A library that loads
// plug-ins (the chain) lists its own the same way.
#pragma once

#include <bitset>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace frame {

enum class SettingKind {
    Number,     // a plain whole number
    TimeMs,     // a time in milliseconds
    Flag,       // 0 is off, anything else on
    Count,      // how many of something
    PanelSlot,  // the panel slot a reading is shown in
    Unused,     // read (and maybe written), but nothing depends on it
    Library,    // the path of a library to load, relative to the INI file's folder unless full
    SlotMoves,  // slots of one array moved onto others (see `moves` below)
};

struct SettingMeaning {
    const char* key;  // as the plug-in names it, without padding
    SettingKind kind;
    const char* unit;  // shown after a value: "ms", "doors"; "" for none
    // The values that make sense; a value outside them gets the text for its side. The built-in
    // value always makes sense (a slot of -1 shows nothing, as meant).
    std::int32_t low = std::numeric_limits<std::int32_t>::min();
    std::int32_t high = std::numeric_limits<std::int32_t>::max();
    const char* belowLow = "";
    const char* aboveHigh = "";
    // PanelSlot: the reading the slot shows: speed (absolute), bc, mr, er, bp, sap, current,
    // current-abs. A plug-in lists its panel slots in the order it writes them, so that of two
    // readings named onto one slot the later one shows.
    const char* reading = "";
    // Keys numbered 1 to `places` after `key` ("Plugin1" to "Plugin16") share one meaning; 0: the
    // key alone.
    int places = 0;
    // The key of the same number without which this one is not read ("Plugin": Panel3 needs
    // Plugin3); "" when it stands alone.
    const char* needs = "";
    // A text the library reads whole, however long; otherwise only its first 255 characters count.
    bool whole = false;
    // SlotMoves: the array whose slots move ("panel" or "sound"), and the library's own reading of
    // a value: "" with every slot that receives a moved one set in targets, or why the library moves
    // nothing for it. Two settings whose moves land on one slot of one array clash there.
    const char* array = "";
    std::string (*moves)(std::string_view value, std::bitset<256>* targets) = nullptr;
};

}  // namespace frame
