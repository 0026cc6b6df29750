// The lines of the chain's log that programs read back as well as people: a clash, and a plug-in
// left out of the list. The chain writes them through these functions and the bench reads them
// with the matching readers, so each wording lives in one place (docs/chain.md shows them).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace chain {

// Two plug-ins that left different values in one slot in one frame: the earlier one's value, then
// the later one's, which stands. Each plug-in is named by its file name and its place in the list.
struct ClashLine {
    bool sound = false;  // a sound slot, or a panel slot
    int slot = 0;
    std::int32_t time = 0;  // the host's clock in the first frame it happened in
    std::string earlier;
    int earlierPlace = 0;
    std::int32_t earlierValue = 0;
    std::string later;
    int laterPlace = 0;
    std::int32_t laterValue = 0;
};

// "clash on panel slot 201 in the frame at 0:01:07.016 (host clock 67016 ms): Tavrel.dll
// (Plugin1) left 1, then Quinsora.dll (Plugin3) left 0, which stands; said once for this slot and
// these two"
std::string clashText(const ClashLine& clash);
// The clash a log line's text names (without the time in front), or nothing for another line.
std::optional<ClashLine> readClashText(std::string_view text);

// "Plugin2=Tavrel.dll: left out: " and why.
std::string leftOutText(const std::string& key, const std::string& listed, const std::string& why);
// Whether a log line's text says that a plug-in of the list was left out.
bool isLeftOutText(std::string_view text);

// The host's clock as the log shows it: h:mm:ss.mmm, with a sign before a negative time.
std::string clockText(std::int32_t time);

}  // namespace chain
