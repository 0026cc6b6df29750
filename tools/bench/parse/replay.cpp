// See tools/bench/parse/replay.h.
#include "tools/bench/parse/replay.h"

#include <iterator>

#include "tools/bench/error.h"
#include "tools/bench/parse/numbers.h"
#include "tools/bench/parse/scenario.h"

namespace bench {
namespace {

using Words = std::vector<std::string>;

// "call NAME ARGUMENTS...": the entry points and their counts of numbers from frame::kCalls.
Event parseCall(const Words& words) {
    if (words.size() < 2) refuse("expected 'call NAME ARGUMENTS...'");
    for (const frame::CallInfo& entry : frame::kCalls) {
        if (words[1] != entry.name) continue;
        if (words.size() != 2 + entry.values)
            refuse("expected " + std::to_string(entry.values) + " number(s) after 'call " + words[1] + "'");
        Event event;
        event.call.call = entry.call;
        event.text = words[1];
        for (std::size_t i = 0; i < entry.values; ++i) {
            if (entry.call == frame::Call::SetBeaconData && i == 2)
                event.call.distance = parseFloatExact(words[2 + i], "a distance");
            else
                event.call.values[i] = parseInt(words[2 + i], "an argument");
            // A result is what the call is checked against, not part of the call.
            if (entry.call != frame::Call::GetPluginVersion) event.text += " " + words[2 + i];
        }
        return event;
    }
    std::string names;
    for (const frame::CallInfo& entry : frame::kCalls)
        names += (names.empty() ? "" : ", ") + std::string(entry.name);
    refuse("expected an entry point (" + names + "), got " + quoted(words[1]));
}

ReplayStep parseKeys(const Words& words) {
    if (words.size() < 2) refuse("expected 'keys KEY=STATE ...'");
    ReplayStep step;
    step.kind = ReplayStep::Kind::Keys;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string_view word = words[i];
        const std::size_t equals = word.find('=');
        if (equals == std::string_view::npos) refuse("expected KEY=STATE, got " + quoted(word));
        const std::int32_t key = parseInt(word.substr(0, equals), "a virtual-key code");
        const std::int32_t state = parseInt(word.substr(equals + 1), "a key state");
        if (key < 0 || key > 255 || state < 0 || state > 255)
            refuse("key codes and states are 0x00 to 0xFF, got " + quoted(word));
        step.keys.emplace_back(key, static_cast<std::uint8_t>(state));
    }
    return step;
}

// "panel same", or "panel SLOT=VALUE ...", from words[i] on, up to the next list name.
SlotWrites parseWrites(const Words& words, std::size_t& i, const SlotWrites& previous) {
    SlotWrites writes;
    if (i < words.size() && words[i] == "same") {
        ++i;
        return previous;
    }
    while (i < words.size() && words[i] != "panel" && words[i] != "sound") {
        const std::string_view word = words[i];
        const std::size_t equals = word.find('=');
        if (equals == std::string_view::npos) refuse("expected SLOT=VALUE, got " + quoted(word));
        const std::int32_t slot = parseInt(word.substr(0, equals), "a slot");
        if (slot < 0 || slot > 255) refuse("expected a slot 0 to 255, got " + quoted(word));
        if (!writes.empty() && writes.back().first >= slot) refuse("slots must rise, got " + quoted(word));
        writes.emplace_back(slot, parseInt(word.substr(equals + 1), "a slot value"));
        ++i;
    }
    return writes;
}

// The frame's state: the nine numbers after its time, in the order the recorder writes them.
frame::VehicleState parseState(const Words& words) {
    frame::VehicleState s{};
    s.position = parseDoubleExact(words[2], "a position");
    s.speed = parseFloatExact(words[3], "a speed");
    s.time = parseInt(words[4], "a clock in ms");
    s.bcPressure = parseFloatExact(words[5], "a pressure");
    s.mrPressure = parseFloatExact(words[6], "a pressure");
    s.erPressure = parseFloatExact(words[7], "a pressure");
    s.bpPressure = parseFloatExact(words[8], "a pressure");
    s.sapPressure = parseFloatExact(words[9], "a pressure");
    s.current = parseFloatExact(words[10], "a current");
    return s;
}

ReplayFrame parseFrame(const Words& words, const Replay& replay) {
    const char* form =
        "expected 'frame TIMEms POSITION SPEED CLOCK BC MR ER BP SAP CURRENT expect BRAKE POWER "
        "REVERSER CONSTANTSPEED [panel ...] [sound ...]'";
    if (words.size() < 16 || words[11] != "expect") refuse(form);
    ReplayFrame frame{};
    const std::string_view time = words[1];
    if (time.size() < 3 || !time.ends_with("ms")) refuse(form);
    frame.timeMs = parseInt(time.substr(0, time.size() - 2), "a time in ms");
    if (frame.timeMs < 0) refuse("a frame time must not be negative");
    if (!replay.frames.empty() && frame.timeMs < replay.frames.back().timeMs) {
        refuse("frame times must not go back (the last was " + std::to_string(replay.frames.back().timeMs) +
               "ms)");
    }
    frame.state = parseState(words);
    frame.handles = {parseInt(words[12], "a brake notch"), parseInt(words[13], "a power notch"),
                     parseInt(words[14], "a reverser position"),
                     parseInt(words[15], "a constant-speed command")};
    static const ReplayFrame none{};
    const ReplayFrame& previous = replay.frames.empty() ? none : replay.frames.back();
    std::size_t i = 16;
    bool panel = false;
    bool sound = false;
    while (i < words.size()) {
        const std::string& list = words[i++];
        if (list == "panel" && !panel && !sound) {
            frame.panel = parseWrites(words, i, previous.panel);
            panel = true;
        } else if (list == "sound" && !sound) {
            frame.sound = parseWrites(words, i, previous.sound);
            sound = true;
        } else {
            refuse("expected 'panel' then 'sound' lists after the handles, got " + quoted(list));
        }
    }
    return frame;
}

}  // namespace

void parseReplayStatement(Scenario& scenario, const Words& words, int line) {
    Replay& replay = scenario.replay;
    ReplayStep step;
    if (words[0] == "call") {
        Event event = parseCall(words);
        event.line = line;
        step.kind = ReplayStep::Kind::Call;
        step.event = scenario.replayCalls.size();
        scenario.replayCalls.push_back(std::move(event));
    } else if (words[0] == "keys") {
        step = parseKeys(words);
    } else {
        replay.frames.push_back(parseFrame(words, replay));
        replay.frames.back().line = line;
        step.frame = replay.frames.size() - 1;
    }
    step.line = line;
    replay.steps.push_back(std::move(step));
}

void finishReplay(Scenario& scenario, Diagnostics& diagnostics) {
    const Replay& replay = scenario.replay;
    if (replay.steps.empty()) return;
    const int line = replay.steps.front().line;
    bool timed = !scenario.events.empty() || !scenario.expectations.empty() || scenario.model.enabled;
    for (const auto& keyframes : scenario.keyframes) timed = timed || !keyframes.empty();
    if (timed)
        diagnostics.add(line,
                        "a recording (call, keys, frame) takes no keyframes, events, 'expect' or model");
    if (static_cast<std::int64_t>(replay.frames.size()) > kMaxFrames) {
        diagnostics.add(line, "the recording has " + std::to_string(replay.frames.size()) +
                                  " frames, more than " + std::to_string(kMaxFrames));
    }
    scenario.endMs = replay.frames.empty() ? 0 : replay.frames.back().timeMs;
    // A call is shown at the frame it comes before; one after the last frame at the end.
    std::size_t nextFrame = 0;
    for (const ReplayStep& step : replay.steps) {
        if (step.kind == ReplayStep::Kind::Frame) nextFrame = step.frame + 1;
        if (step.kind != ReplayStep::Kind::Call) continue;
        scenario.replayCalls[step.event].timeMs =
            nextFrame < replay.frames.size() ? replay.frames[nextFrame].timeMs : scenario.endMs;
    }
}

}  // namespace bench
