// The replay form of a scenario: what the recorder writes (docs/recorder.md). Instead of keyframes
// and timed events it lists, in the order the host made them, every call with its exact arguments,
// the keyboard changes and every frame's exact vehicle state, each frame with the outputs the
// plug-in gave: the four handles and the panel and sound slots it wrote.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frame/host.h"
#include "tools/bench/vocabulary.h"

namespace bench {

using SlotWrites = std::vector<std::pair<int, std::int32_t>>;  // (slot, value), in slot order

struct ReplayFrame {
    std::int32_t timeMs;  // the scenario time the recorder gave the frame
    int line = 0;
    frame::VehicleState state;
    frame::Handles handles;  // expected
    SlotWrites panel;        // expected: exactly these slots written, with these values
    SlotWrites sound;
};

struct Event;

struct ReplayStep {
    enum class Kind { Call, Keys, Frame };
    Kind kind = Kind::Frame;
    int line = 0;
    std::vector<std::pair<int, std::uint8_t>> keys;  // Keys: (virtual key, state byte)
    std::size_t frame = 0;                           // Frame: index into Replay::frames
    std::size_t event = 0;                           // Call: index into Scenario::replayCalls
};

struct Replay {
    std::vector<ReplayStep> steps;
    std::vector<ReplayFrame> frames;
};

struct Scenario;

// Parses one statement of the replay form (call, keys, frame) into the scenario: a call becomes an
// event of Scenario::replayCalls, timed when the replay is finished. Refuses a bad one with a
// BenchError.
void parseReplayStatement(Scenario& scenario, const std::vector<std::string>& words, int line);

// The checks of a whole replay scenario: no keyframes, timed events, expectations or model beside
// it, and at most kMaxFrames frames, each added to diagnostics. Also sets the end time to the last
// frame's and times each call by the frame it comes before.
class Diagnostics;
void finishReplay(Scenario& scenario, Diagnostics& diagnostics);

}  // namespace bench
