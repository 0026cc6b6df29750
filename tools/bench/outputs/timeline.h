// The timeline for the terminal: one entry per frame in which a call was made or a shown output
// changed, written as the frames come.
#pragma once

#include <bitset>
#include <cstdint>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tools/bench/outputs/output.h"

namespace bench {

// Which frames and rows the timeline shows.
struct TimelineOptions {
    // Quiet: calls and the returned handles only. Normal: also the panel and sound slots, with a
    // blinking slot folded into one line while it blinks. Verbose: every change, nothing folded.
    enum class Level { Quiet, Normal, Verbose };
    Level level = Level::Normal;
    std::int32_t fromMs = 0;
    std::int32_t toMs = std::numeric_limits<std::int32_t>::max();
    // --only: the kinds of row and the slots shown; everything when nothing is chosen.
    bool filtered = false;
    bool calls = false;
    bool handles = false;
    std::bitset<frame::kSlotCount> panel;
    std::bitset<frame::kSlotCount> sound;
};

// Reads a --only list: "calls", "handles", "panel", "sound", "panel:20", "sound:150" or a slot's
// label, separated by commas. Refuses an unknown item with a BenchError.
void parseOnly(const std::string& list, const Scenario& scenario, TimelineOptions* options);

class Timeline : public FrameOutput {
public:
    Timeline(std::ostream& out, const Scenario& scenario, const TimelineOptions& options);
    ~Timeline() override;
    Timeline(const Timeline&) = delete;
    Timeline& operator=(const Timeline&) = delete;
    void frame(const FrameRecord& record) override;
    // What the plug-in wrote on stderr at Dispose or unload (the stream is the one given above).
    void write(std::ostream& out, const RunEnd& end, const Checker& checker) override;
    void closing(const std::vector<std::string>& notices);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Kept for tests and small tools: the timeline from a recording kept whole.
void writeTimeline(std::ostream& out, const Scenario& scenario, const Recording& recording);

}  // namespace bench
