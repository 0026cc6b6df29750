// The chain's settings as Chain.ini gives them (docs/chain.md): the keys of section [Chain], and
// the moved slots of a plug-in ("Panel2=200-207:120": plug-in 2's panel slots 200 to 207 are shown
// at 120 to 127).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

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

}  // namespace chain
