// See chain/settings.h.
#include "chain/settings.h"

#include <cctype>

namespace chain {
namespace {

// Each byte is widened to unsigned char before tolower, which is undefined for negative values;
// texts of different lengths never match.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Reads text[at...] as blanks, a whole number of at most three digits, blanks. -1 when there is none.
int readNumber(std::string_view text, std::size_t& at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    // -1 marks "no digits"; the first digit replaces it instead of being added to it. A fourth
    // digit returns -1 at once with at still inside the number, which parseRange then rejects.
    // Example: " 207 " gives 207 with at past the trailing blank.
    int value = -1;
    std::size_t digits = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        if (++digits > 3) return -1;
        value = (value < 0 ? 0 : value * 10) + (text[at] - '0');
        ++at;
    }
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    return value;
}

// One range "FIRST-LAST:TARGET" or "SLOT:TARGET" into moves.
std::string parseRange(std::string_view item, Moves& moves, std::array<std::uint8_t, 256>& use) {
    // Each problem message quotes the item as written.
    std::string quoted = "'";
    quoted.append(item).append("'");
    std::size_t at = 0;
    const int first = readNumber(item, at);
    int last = first;
    // Without a '-' the range is one slot long: "20:119" has first and last both 20.
    if (at < item.size() && item[at] == '-') last = readNumber(item, ++at);
    if (at >= item.size() || item[at] != ':') return quoted + " is not FIRST-LAST:TARGET or SLOT:TARGET";
    const int target = readNumber(item, ++at);
    // at != item.size() rejects anything left after the target, such as "20:119x".
    if (first < 0 || last < 0 || target < 0 || at != item.size())
        return quoted + " is not FIRST-LAST:TARGET or SLOT:TARGET";
    if (first > 255 || last > 255 || target > 255) return quoted + ": slots are 0 to 255";
    if (last < first) return quoted + ": the range ends before it starts";
    // Example: "200-207:250" fails because 250 + 7 = 257.
    if (target + (last - first) > 255) return quoted + ": the moved slots would end past 255";
    // use: 1 for a slot moved, 2 for a slot that receives one.
    for (int slot = first; slot <= last; ++slot) {
        const int onto = target + (slot - first);
        // A slot that an earlier range already moved would have two targets.
        if (use[static_cast<std::size_t>(slot)] == 1)
            return quoted + ": slot " + std::to_string(slot) + " is moved twice";
        if (use[static_cast<std::size_t>(slot)] == 2 || use[static_cast<std::size_t>(onto)] == 1 ||
            slot == onto) {
            // both names the slot at fault: the target when it is already a source or when the
            // slot moves onto itself, otherwise the source that was already a target. Example:
            // "1:9, 9:3" reaches slot 9 with use 2 and names 9.
            const int both = use[static_cast<std::size_t>(onto)] == 1 || slot == onto ? onto : slot;
            return quoted + ": slot " + std::to_string(both) + " is both moved and a target of a move";
        }
        // Reached only when onto is not a source; a second source onto one target is refused, so
        // each host slot has at most one mover.
        if (use[static_cast<std::size_t>(onto)] == 2)
            return quoted + ": two slots are moved onto slot " + std::to_string(onto);
        use[static_cast<std::size_t>(slot)] = 1;
        use[static_cast<std::size_t>(onto)] = 2;
        // count stays at most 256, since each source slot is taken only once.
        moves.from[static_cast<std::size_t>(moves.count)] = static_cast<std::uint8_t>(slot);
        moves.to[static_cast<std::size_t>(moves.count)] = static_cast<std::uint8_t>(onto);
        ++moves.count;
    }
    return {};
}

// The words of the keys, each followed by a place: the one list that parseKey, keyName and the
// settings list read.
struct Word {
    std::string_view name;
    KeyKind kind;
};
constexpr Word kWords[] = {{"Plugin", KeyKind::Plugin}, {"Panel", KeyKind::Panel}, {"Sound", KeyKind::Sound}};

}  // namespace

std::string keyName(KeyKind kind, int place) {
    for (const Word& word : kWords) {
        if (word.kind == kind) return std::string(word.name) + std::to_string(place);
    }
    return {};
}

Key parseKey(std::string_view key) {
    for (const Word& word : kWords) {
        // Requiring key to be longer than the word ensures a character follows it, so number[0]
        // below is in range.
        if (key.size() <= word.name.size() || !equalsIgnoringCase(key.substr(0, word.name.size()), word.name))
            continue;
        const std::string_view number = key.substr(word.name.size());
        // One or two digits with no leading zero, up to kPlaces: "Panel0", "Panel07" and "Sound17"
        // are all Unknown.
        if (number.size() > 2 || number[0] < '1' || number[0] > '9') return {};
        int place = number[0] - '0';
        if (number.size() == 2) {
            if (number[1] < '0' || number[1] > '9') return {};
            place = place * 10 + (number[1] - '0');
        }
        if (place > kPlaces) return {};
        return {word.kind, place};
    }
    return {};
}

std::string parseMoves(std::string_view text, Moves* moves) {
    *moves = {};
    std::array<std::uint8_t, 256> use{};
    std::size_t start = 0;
    // Blank items are parsed, and so rejected, except the last one: empty text, blanks, or a
    // trailing comma as in "1:2," move nothing more, while ",1:2" and "1:2,,3:4" fail.
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view item = text.substr(start, comma - start);
        if (item.find_first_not_of(" \t") != std::string_view::npos || comma < text.size()) {
            if (const std::string problem = parseRange(item, *moves, use); !problem.empty()) {
                *moves = {};
                return problem;
            }
        }
        start = comma + 1;
    }
    return {};
}

std::string readMoveTargets(std::string_view text, std::bitset<256>* targets) {
    targets->reset();
    Moves moves;
    std::string problem = parseMoves(text, &moves);
    // After a failure moves is empty, so targets stays empty and only the problem text comes back.
    for (int i = 0; i < moves.count; ++i) targets->set(moves.to[static_cast<std::size_t>(i)]);
    return problem;
}

bool ChainSettings::visitEntries(frame::SettingsFile& file, std::int32_t mode) {
    if (mode == frame::WriteMode) return true;  // the chain never writes its file
    std::size_t at = 0;
    // values holds three strings per place in kWords order, Plugin1, Panel1, Sound1, Plugin2 and
    // so on, so at ends at 48, the size of values.
    for (int place = 1; place <= kPlaces; ++place) {
        for (const Word& word : kWords) {
            frame::transferString(mode, file, "Chain", keyName(word.kind, place).c_str(), values[at++]);
        }
    }
    return true;
}

namespace {

// Each run of consecutive slots moved onto consecutive slots, in order: first and last index.
template <class Run>
void forEachRun(const Moves& moves, Run&& run) {
    // A run grows while both from and to step by one, in the order the moves were added. Example:
    // 200-207 onto 120-127 is one run, while 200 onto 120 followed by 201 onto 125 makes two runs.
    int i = 0;
    while (i < moves.count) {
        int end = i;
        while (end + 1 < moves.count &&
               moves.from[static_cast<std::size_t>(end + 1)] ==
                   moves.from[static_cast<std::size_t>(end)] + 1 &&
               moves.to[static_cast<std::size_t>(end + 1)] == moves.to[static_cast<std::size_t>(end)] + 1)
            ++end;
        run(static_cast<std::size_t>(i), static_cast<std::size_t>(end));
        i = end + 1;
    }
}

}  // namespace

std::string describeMoves(const Moves& moves) {
    std::string text;
    forEachRun(moves, [&](std::size_t first, std::size_t last) {
        const auto from = std::to_string(moves.from[first]);
        const auto to = std::to_string(moves.to[first]);
        if (!text.empty()) text += ", ";
        // A single-slot run prints as "20 at 119".
        if (first == last)
            text += from + " at " + to;
        else
            text += from + "-" + std::to_string(moves.from[last]) + " at " + to + "-" +
                    std::to_string(moves.to[last]);
    });
    return text;
}

std::string movesText(const Moves& moves) {
    std::string text;
    forEachRun(moves, [&](std::size_t first, std::size_t last) {
        if (!text.empty()) text += ", ";
        text += std::to_string(moves.from[first]);
        if (first != last) text.append(1, '-').append(std::to_string(moves.from[last]));
        // Only the run's first target is written; parseMoves derives the rest from the run's
        // length, so the text reads back as the same moves in the same order.
        text.append(1, ':').append(std::to_string(moves.to[first]));
    });
    return text;
}

}  // namespace chain
