// The chain's settings as Chain.ini gives them (docs/chain.md): the keys of section [Chain], the
// moved slots of a plug-in ("Panel2=200-207:120": plug-in 2's panel slots 200 to 207 are shown at
// 120 to 127), and the list of those keys with their meanings for the tools that check a Chain.ini.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

#include "frame/settings_meaning.h"
#include "frame/settings_store.h"

namespace chain {

// The list has places 1 to 16.
inline constexpr int kPlaces = 16;

// What a key of section [Chain] is: PluginN, PanelN or SoundN with N from 1 to 16, or none of them.
// Letter case does not count, as for every INI key.
enum class KeyKind { Plugin, Panel, Sound, Unknown };
struct Key {
    KeyKind kind = KeyKind::Unknown;
    int place = 0;
};
Key parseKey(std::string_view key);

// The key of a kind at a place: keyName(KeyKind::Panel, 3) is "Panel3".
std::string keyName(KeyKind kind, int place);

// A plug-in's moved slots in one array: each pair is (its slot, the host's slot it is shown at).
// No slot is moved twice, no host slot receives two, and no slot is both moved and a target.
struct Moves {
    int count = 0;
    std::array<std::uint8_t, 256> from{};
    std::array<std::uint8_t, 256> to{};
};

// Reads a list of moves: ranges separated by commas, each "FIRST-LAST:TARGET" (the plug-in's slots
// FIRST to LAST shown from TARGET on) or "SLOT:TARGET", slots 0 to 255, blanks allowed around
// every part. Returns "" and fills moves, or says what is wrong (moves is then empty). An empty
// text moves nothing.
std::string parseMoves(std::string_view text, Moves* moves);

// The moves as the log shows them: "200-207 at 120-127, 20 at 119".
std::string describeMoves(const Moves& moves);

// The moves as Chain.ini gives them, which parseMoves reads back as the same: "200-207:120, 20:119".
std::string movesText(const Moves& moves);

// parseMoves as the tools see it: "" with every slot that receives a moved one set in targets, or
// what is wrong (targets is then empty).
std::string readMoveTargets(std::string_view text, std::bitset<256>* targets);

// The keys of Chain.ini and what each means, for the tools that check a Chain.ini with an author
// (bench ini), listed the way each plug-in lists its settings. The chain itself reads these keys
// in chain.cpp, each value whole at any length, by the same names (keyName); it never writes its
// file, so the list visits nothing in WriteMode.
struct ChainSettings {
    std::array<std::string, 3 * kPlaces> values;

    bool visitEntries(frame::SettingsFile& file, std::int32_t mode);

    // The chain does not read ATS.ini: only its own file counts.
    static constexpr bool kReadsAtsIni = false;
    // Each row: the key and its kind, no unit or range, then its number of places, the key it needs,
    // whether it is read whole, and for moves the array and the chain's own reading of a value.
    static constexpr frame::SettingMeaning kMeanings[] = {
        {"Plugin", frame::SettingKind::Library, "", 0, 0, "", "", "", kPlaces, "", true, "", nullptr},
        {"Panel", frame::SettingKind::SlotMoves, "", 0, 0, "", "", "", kPlaces, "Plugin", true, "panel",
         readMoveTargets},
        {"Sound", frame::SettingKind::SlotMoves, "", 0, 0, "", "", "", kPlaces, "Plugin", true, "sound",
         readMoveTargets},
    };
};

}  // namespace chain
