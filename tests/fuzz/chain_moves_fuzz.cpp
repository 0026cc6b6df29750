// Fuzz target: the chain's moved-slot settings (chain/settings.h) and their use in the host's array
// (chain/slots.h).
//
// The input is the text of a PanelN value, as a stranger may write it into Chain.ini.
//
// What must hold:
// - no crash and no undefined behaviour, for any bytes;
// - a refused text moves nothing; an accepted one moves each slot at most once, onto a slot that
//   receives no other and is not itself moved, all within 0 to 255;
// - accepted moves, written again one slot at a time, or in ranges as the bench writes them into a
//   Chain.ini, read back as the same moves;
// - around a plug-in that changes nothing, the host's array comes back exactly as it was.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "chain/settings.h"
#include "chain/slots.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    chain::Moves moves;
    const std::string problem = chain::parseMoves(text, &moves);
    if (!problem.empty()) {
        if (moves.count != 0) std::abort();
        return 0;
    }
    std::array<int, 256> use{};
    for (int i = 0; i < moves.count; ++i) {
        const std::size_t from = moves.from[static_cast<std::size_t>(i)];
        const std::size_t to = moves.to[static_cast<std::size_t>(i)];
        if (use[from] != 0 || use[to] != 0) std::abort();
        use[from] = 1;
        use[to] = 2;
    }
    // The same moves written one slot at a time read back as the same moves; the log's text of them
    // is made without fault.
    static_cast<void>(chain::describeMoves(moves));
    std::string setting;
    for (int i = 0; i < moves.count; ++i) {
        if (i > 0) setting += ",";
        setting += std::to_string(moves.from[static_cast<std::size_t>(i)]) + ":" +
                   std::to_string(moves.to[static_cast<std::size_t>(i)]);
    }
    for (const std::string& written : {setting, chain::movesText(moves)}) {
        chain::Moves again;
        if (!chain::parseMoves(written, &again).empty() || again.count != moves.count ||
            again.from != moves.from || again.to != moves.to) {
            std::abort();
        }
    }
    chain::MovedSlots slots;
    slots.set(moves);
    std::array<std::int32_t, 256> host;
    for (std::size_t i = 0; i < host.size(); ++i) host[i] = static_cast<std::int32_t>(i * 7919);
    const std::array<std::int32_t, 256> before = host;
    slots.before(host.data());
    slots.after(host.data());
    if (host != before) std::abort();
    return 0;
}
