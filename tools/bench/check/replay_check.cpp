// See tools/bench/check/replay_check.h.
#include "tools/bench/check/replay_check.h"

#include <array>
#include <cstdio>

#include "tools/bench/error.h"

namespace bench {
namespace {

std::string seconds(std::int32_t ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(ms) / 1000.0);
    return text;
}

// The differences of one frame: the first one's text, and how many.
struct Differences {
    std::string first;
    int count = 0;
    void add(const std::string& what) {
        if (count++ == 0) first = what;
    }
};

// The expected and actual writes of one array in one frame.
void compareWrites(const char* name, const SlotWrites& expected, const FrameRecord& got, bool panel,
                   Differences& d) {
    const auto& written = panel ? got.panelWritten : got.soundWritten;
    const auto& values = panel ? got.panel : got.sound;
    std::array<bool, frame::kSlotCount> wanted{};
    std::array<std::int32_t, frame::kSlotCount> want{};
    for (const auto& [slot, value] : expected) {
        wanted[static_cast<std::size_t>(slot)] = true;
        want[static_cast<std::size_t>(slot)] = value;
    }
    for (std::size_t slot = 0; slot < wanted.size(); ++slot) {
        const std::string label = std::string(name) + " " + std::to_string(slot) + ": ";
        if (wanted[slot] && !written[slot])
            d.add(label + "expected " + std::to_string(want[slot]) + ", got untouched");
        else if (!wanted[slot] && written[slot])
            d.add(label + "expected untouched, got written " + std::to_string(values[slot]));
        else if (wanted[slot] && want[slot] != values[slot])
            d.add(label + "expected " + std::to_string(want[slot]) + ", got " + std::to_string(values[slot]));
    }
}

}  // namespace

std::string callDifference(const std::string& file, const CallResult& result) {
    const std::int32_t want = result.event->call.values[0];
    if (want == result.got) return {};
    return located(file, result.event->line,
                   std::string(frame::callInfo(result.event->call.call).name) + ": expected " +
                       std::to_string(want) + ", got " + std::to_string(result.got));
}

void checkReplayFrame(const Scenario& scenario, const FrameRecord& got,
                      std::vector<std::string>& differences) {
    for (const CallResult& result : got.callResults) {
        std::string difference = callDifference(scenario.file, result);
        if (!difference.empty()) differences.push_back(std::move(difference));
    }
    const Replay& replay = scenario.replay;
    const auto index = static_cast<std::size_t>(got.index);
    if (index >= replay.frames.size()) return;
    const ReplayFrame& want = replay.frames[index];
    Differences d;
    for (const OutputWord& output : kOutputWords) {
        if (!output.handle) continue;
        const std::int32_t wanted = handleValue(want.handles, output.output);
        const std::int32_t returned = handleValue(got.handles, output.output);
        if (wanted != returned)
            d.add(std::string(output.word) + ": expected " + std::to_string(wanted) + ", got " +
                  std::to_string(returned));
    }
    compareWrites("panel", want.panel, got, true, d);
    compareWrites("sound", want.sound, got, false, d);
    if (d.count == 0) return;
    differences.push_back(
        located(scenario.file, want.line,
                "frame " + std::to_string(index + 1) + " at " + seconds(want.timeMs) + ": " + d.first +
                    (d.count > 1 ? " (and " + std::to_string(d.count - 1) + " more in this frame)" : "")));
}

std::string replaySummary(const Scenario& scenario, const std::vector<std::string>& failures) {
    const std::string frames = std::to_string(scenario.replay.frames.size());
    if (failures.empty())
        return shownName(scenario.file) + ": replay matches the recording in all " + frames + " frame(s)";
    return shownName(scenario.file) + ": " + std::to_string(failures.size()) +
           " difference(s) from the recording in " + frames + " frame(s); the first: " + failures.front();
}

}  // namespace bench
