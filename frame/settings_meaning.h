// What a plug-in's setting means, for the tools that read a plug-in's INI file with an author: its
// kind, its unit, the range that makes sense and what a value outside it does. Each plug-in lists
// its settings' meanings beside its settings (a constexpr table in its settings header); the
// plug-in itself never reads the table, so it costs the plug-in nothing.
#pragma once

#include <cstdint>
#include <limits>

namespace frame {

enum class SettingKind {
    Number,     // a plain whole number
    TimeMs,     // a time in milliseconds
    Flag,       // 0 is off, anything else on
    Count,      // how many of something
    PanelSlot,  // the panel slot a reading is shown in
    Unused,     // read (and maybe written), but nothing depends on it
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
};

}  // namespace frame
