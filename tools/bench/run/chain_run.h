// The chain on the bench: the Chain.ini that a scenario of several plug-ins (or of moved slots)
// makes, and the chain's log read back as the run goes: its lines for the timeline, each clash it
// names with the frame the clash first happened in, and a plug-in it left out, which stops the run.
//
// The bench cannot see inside the chain's frame, so it takes the clashes from the chain's own log,
// which is the truth of what the chain did. The chain writes its log only between frames, at the
// next call other than Elapse (or at the end), and names each clash's frame by the host's clock:
// the bench reads the log after each frame's calls and finds the clock among the frames made since
// it last read something, so a clock that jumps back does not confuse two frames.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/bench/parse/scenario.h"
#include "tools/bench/run/record.h"

namespace bench {

// The chain as it is built beside the bench (Chain.so, Chain.dll).
inline constexpr const char* kChainName = "Chain";

// Chain.ini for the scenario's plug-ins, given the file names of their libraries in list order: the
// text, and for each of its lines the scenario line it comes from (for the INI check's messages).
struct ChainIni {
    std::string text;
    std::vector<int> lines;
};
ChainIni chainIni(const Scenario& scenario, const std::vector<std::string>& files);

// A clash as the outputs show it: "panel 201 left-doors at 2.000 s: Tavrel left 1, then Quinsora
// left 0, which stands" (a frame the bench did not find is named by the host's clock).
std::string clashShown(const Scenario& scenario, const ClashReport& clash);

class ChainLog {
public:
    // take gives the log's whole lines written since it last gave some.
    explicit ChainLog(std::function<std::vector<std::string>()> take);

    // Before a frame's Elapse, after its calls: what the chain wrote since, into the record. A
    // plug-in the chain left out stops the run: a BenchError of status kBadLibrary with its reason.
    void read(FrameRecord& record);
    // After each frame: its clock, to find the frames that clashes name.
    void frame(const FrameRecord& record);
    // After the run: the rest of the log, and every clash of the run.
    void finish(RunEnd& end);

private:
    // Frames in a row whose clock runs with the scenario's time: clock = time + offset.
    struct Run {
        std::int32_t firstMs;
        std::int32_t lastMs;
        std::uint32_t offset;
    };
    void take(std::vector<std::string>& lines, std::vector<ClashReport>& clashes);

    std::function<std::vector<std::string>()> take_;
    std::vector<Run> runs_;  // the frames since the chain last wrote its log
    std::vector<ClashReport> all_;
};

}  // namespace bench
