// See tools/bench/replay.h and tools/bench/replay_run.h.
#include "tools/bench/replay.h"

#include <array>
#include <charconv>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "tools/bench/replay_run.h"
#include "tools/bench/scenario.h"

namespace bench {
namespace {

// Parses the replay statements (call, keys, frame) into a Replay, then checks, runs and compares
// it. Each line goes through parseReplayStatement: helpers throw Bad, and it turns that into the
// returned message. finishReplay then checks the whole scenario and builds Scenario::replayCalls,
// setting each call step's event index. runReplay needs those indices: it walks the steps in
// order, setting keys, making calls and running each frame through elapseInto. Its sink can pass
// each record to checkReplayFrame, which compares it with the recorded frame at the same index;
// replaySummary reports the result.
struct Bad {
    std::string what;
};

std::string quoted(const std::string& word) { return "'" + word + "'"; }

// Reads decimal, or hex after a "0x" or "0X" prefix, into a 64-bit value, so that a number beyond
// the 32-bit range is caught by the range check. For example, "0x1F" gives 31, "4294967296" is
// refused, and a bare "0x" falls to the decimal path, stops at the 'x' and is refused.
std::int32_t integer(const std::string& word, const char* what) {
    std::int64_t value = 0;
    const char* begin = word.data();
    const char* end = begin + word.size();
    std::from_chars_result result{};
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X'))
        result = std::from_chars(begin + 2, end, value, 16);
    else
        result = std::from_chars(begin, end, value);
    // The whole word must be consumed, so "12ms" or "5," is refused rather than read as 12 or 5.
    if (word.empty() || result.ec != std::errc() || result.ptr != end ||
        value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        throw Bad{std::string("expected ") + what + " (a whole number), got " + quoted(word)};
    return static_cast<std::int32_t>(value);
}

// Floats are read straight into their own type, so a value the recorder wrote reads back exactly
// (no rounding through a double). "nan" and "inf" are accepted.
template <class T>
T real(const std::string& word, const char* what) {
    T value{};
    const char* begin = word.data();
    const char* end = begin + word.size();
    // Each float type gets its own from_chars overload, which does no widening or narrowing step.
    const auto result = std::from_chars(begin, end, value);
    // Trailing text is refused as in integer(), for example "1.5x".
    if (word.empty() || result.ec != std::errc() || result.ptr != end)
        throw Bad{std::string("expected ") + what + " (a number), got " + quoted(word)};
    return value;
}

// Looks the name up in frame::kCalls and requires exactly as many numbers as that entry lists, no
// more and no fewer. For example, if an entry lists two values, "call NAME 1 2" is accepted and
// "call NAME 1" is refused.
ReplayStep parseCall(const std::vector<std::string>& words) {
    if (words.size() < 2) throw Bad{"expected 'call NAME ARGUMENTS...'"};
    for (const frame::CallInfo& entry : frame::kCalls) {
        if (words[1] != entry.name) continue;
        if (words.size() != 2 + entry.values) {
            throw Bad{"expected " + std::to_string(entry.values) + " number(s) after 'call " + words[1] +
                      "'"};
        }
        ReplayStep step;
        step.kind = ReplayStep::Kind::Call;
        step.call = entry.call;
        step.text = words[1];
        for (std::size_t i = 0; i < entry.values; ++i) {
            // The third SetBeaconData argument is the only float, so it goes to step.distance, and
            // values[2] stays 0.
            if (entry.call == frame::Call::SetBeaconData && i == 2)
                step.distance = real<float>(words[2 + i], "a distance");
            else
                step.values[i] = integer(words[2 + i], "an argument");
            // GetPluginVersion's number is the expected result, not an argument, so the text the
            // timeline shows is the name alone.
            if (entry.call != frame::Call::GetPluginVersion) step.text += " " + words[2 + i];
        }
        return step;
    }
    // An unknown name gets a message listing every known entry point, comma-separated.
    std::string names;
    for (const frame::CallInfo& entry : frame::kCalls)
        names += (names.empty() ? "" : ", ") + std::string(entry.name);
    throw Bad{"expected an entry point (" + names + "), got " + quoted(words[1])};
}

// Each word after "keys" is KEY=STATE, and both halves go through integer(), so hex works. For
// example, "keys 0x41=0x80" records key 65 with state 128, and "0x100=0" is refused by the 0 to
// 255 check.
ReplayStep parseKeys(const std::vector<std::string>& words) {
    if (words.size() < 2) throw Bad{"expected 'keys KEY=STATE ...'"};
    ReplayStep step;
    step.kind = ReplayStep::Kind::Keys;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::size_t equals = words[i].find('=');
        if (equals == std::string::npos) throw Bad{"expected KEY=STATE, got " + quoted(words[i])};
        const std::int32_t key = integer(words[i].substr(0, equals), "a virtual-key code");
        const std::int32_t state = integer(words[i].substr(equals + 1), "a key state");
        if (key < 0 || key > 255 || state < 0 || state > 255)
            throw Bad{"key codes and states are 0x00 to 0xFF, got " + quoted(words[i])};
        step.keys.emplace_back(key, static_cast<std::uint8_t>(state));
    }
    return step;
}

// "panel same", or "panel SLOT=VALUE ...", from words[i] on, up to the next list name.
SlotWrites parseWrites(const std::vector<std::string>& words, std::size_t& i, const SlotWrites& previous) {
    SlotWrites writes;
    // "same" repeats the previous frame's list for this array and consumes only that word, so the
    // caller's loop sees whatever follows it.
    if (i < words.size() && words[i] == "same") {
        ++i;
        return previous;
    }
    // The list ends at the next list name or at the end of the line.
    while (i < words.size() && words[i] != "panel" && words[i] != "sound") {
        const std::size_t equals = words[i].find('=');
        if (equals == std::string::npos) throw Bad{"expected SLOT=VALUE, got " + quoted(words[i])};
        const std::int32_t slot = integer(words[i].substr(0, equals), "a slot");
        if (slot < 0 || slot > 255) throw Bad{"expected a slot 0 to 255, got " + quoted(words[i])};
        // Slots must strictly rise, so a duplicate is refused as well as a step back. For example,
        // "3=1 3=2" fails at "3=2".
        if (!writes.empty() && writes.back().first >= slot)
            throw Bad{"slots must rise, got " + quoted(words[i])};
        writes.emplace_back(slot, integer(words[i].substr(equals + 1), "a slot value"));
        ++i;
    }
    return writes;
}

// The word layout is fixed: "frame", TIMEms, nine state values (words 2 to 10), "expect" at word
// 11, four handles (12 to 15), then the optional lists. Sixteen words is therefore the minimum.
ReplayFrame parseFrame(const std::vector<std::string>& words, const Replay& replay) {
    const char* form =
        "expected 'frame TIMEms POSITION SPEED CLOCK BC MR ER BP SAP CURRENT expect BRAKE POWER "
        "REVERSER CONSTANTSPEED [panel ...] [sound ...]'";
    if (words.size() < 16 || words[11] != "expect") throw Bad{form};
    ReplayFrame frame{};
    const std::string& time = words[1];
    // The time must be digits followed by "ms". For example, "1500ms" gives 1500, while "ms" alone
    // or "1500" without the suffix gets the form message.
    if (time.size() < 3 || time.compare(time.size() - 2, 2, "ms") != 0) throw Bad{form};
    frame.timeMs = integer(time.substr(0, time.size() - 2), "a time in ms");
    if (frame.timeMs < 0) throw Bad{"a frame time must not be negative"};
    // Equal times are allowed and only a step back is refused, so two frames may share a time.
    if (!replay.frames.empty() && frame.timeMs < replay.frames.back().timeMs)
        throw Bad{"frame times must not go back (the last was " +
                  std::to_string(replay.frames.back().timeMs) + "ms)"};
    frame::VehicleState& s = frame.state;
    s.position = real<double>(words[2], "a position");
    s.speed = real<float>(words[3], "a speed");
    s.time = integer(words[4], "a clock in ms");
    s.bcPressure = real<float>(words[5], "a pressure");
    s.mrPressure = real<float>(words[6], "a pressure");
    s.erPressure = real<float>(words[7], "a pressure");
    s.bpPressure = real<float>(words[8], "a pressure");
    s.sapPressure = real<float>(words[9], "a pressure");
    s.current = real<float>(words[10], "a current");
    frame.handles = {integer(words[12], "a brake notch"), integer(words[13], "a power notch"),
                     integer(words[14], "a reverser position"),
                     integer(words[15], "a constant-speed command")};
    // The first frame has no previous frame, so "same" there falls back to this empty frame and
    // gives an empty list.
    static const ReplayFrame none{};
    const ReplayFrame& previous = replay.frames.empty() ? none : replay.frames.back();
    std::size_t i = 16;
    bool panel = false;
    bool sound = false;
    while (i < words.size()) {
        const std::string list = words[i++];
        // "panel" is accepted only before "sound" and at most once; "sound" is accepted at most
        // once. For example, "sound same panel same" fails at "panel".
        if (list == "panel" && !panel && !sound) {
            frame.panel = parseWrites(words, i, previous.panel);
            panel = true;
        } else if (list == "sound" && !sound) {
            frame.sound = parseWrites(words, i, previous.sound);
            sound = true;
        } else {
            throw Bad{"expected 'panel' then 'sound' lists after the handles, got " + quoted(list)};
        }
    }
    return frame;
}

std::string seconds(std::int32_t ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(ms) / 1000.0);
    return text;
}

// The expected and actual writes of one array in one frame: the first difference, and how many.
void compareWrites(const char* name, const SlotWrites& expected, const FrameRecord& got, bool panel,
                   std::string& first, int& count) {
    // The record's written flags and values for the chosen array, panel or sound.
    const auto& written = panel ? got.panelWritten : got.soundWritten;
    const auto& values = panel ? got.panel : got.sound;
    std::array<bool, frame::kSlotCount> wanted{};
    std::array<std::int32_t, frame::kSlotCount> want{};
    // The expected list is spread into a per-slot mask and value table, so every slot can be
    // checked in one ascending pass.
    for (const auto& [slot, value] : expected) {
        wanted[static_cast<std::size_t>(slot)] = true;
        want[static_cast<std::size_t>(slot)] = value;
    }
    for (std::size_t slot = 0; slot < wanted.size(); ++slot) {
        std::string what;
        const std::string label = std::string(name) + " " + std::to_string(slot) + ": ";
        // There are three kinds of difference: an expected slot left untouched, an unexpected slot
        // written, or an expected slot written with another value. A slot both expected and
        // written with the same value passes.
        if (wanted[slot] && !written[slot])
            what = label + "expected " + std::to_string(want[slot]) + ", got untouched";
        else if (!wanted[slot] && written[slot])
            what = label + "expected untouched, got written " + std::to_string(values[slot]);
        else if (wanted[slot] && want[slot] != values[slot])
            what = label + "expected " + std::to_string(want[slot]) + ", got " + std::to_string(values[slot]);
        if (what.empty()) continue;
        // Only the first difference is kept as text; the count includes all of them and continues
        // across the calls that share first and count.
        if (count++ == 0) first = what;
    }
}

// The event kind of a call, where the scenario form has one; the others read as Initialize.
EventKind eventKind(frame::Call call) {
    switch (call) {
        case frame::Call::SetPower:
            return EventKind::SetPower;
        case frame::Call::SetBrake:
            return EventKind::SetBrake;
        case frame::Call::SetReverser:
            return EventKind::SetReverser;
        case frame::Call::KeyDown:
            return EventKind::KeyDown;
        case frame::Call::KeyUp:
            return EventKind::KeyUp;
        case frame::Call::HornBlow:
            return EventKind::HornBlow;
        case frame::Call::DoorOpen:
            return EventKind::DoorOpen;
        case frame::Call::DoorClose:
            return EventKind::DoorClose;
        case frame::Call::SetSignal:
            return EventKind::SetSignal;
        case frame::Call::SetBeaconData:
            return EventKind::SetBeaconData;
        default:
            return EventKind::Initialize;
    }
}

// Uses the same first/count accumulation as compareWrites, so checkReplayFrame reports handles
// before panel slots before sound slots.
void compareHandle(const char* name, std::int32_t want, std::int32_t got, std::string& first, int& count) {
    if (want == got) return;
    if (count++ == 0)
        first = std::string(name) + ": expected " + std::to_string(want) + ", got " + std::to_string(got);
}

}  // namespace

bool isReplayStatement(const std::string& head) {
    return head == "call" || head == "keys" || head == "frame";
}

// On a bad statement, Bad is caught and its text returned, and nothing is added to replay.
std::string parseReplayStatement(Replay& replay, const std::vector<std::string>& words, int line) {
    try {
        ReplayStep step;
        // Any first word other than "call" or "keys" is parsed as a frame.
        if (words[0] == "call") {
            step = parseCall(words);
        } else if (words[0] == "keys") {
            step = parseKeys(words);
        } else {
            // The frame is pushed before its step, so the next frame's parse sees it for the time
            // order and for "same". A ReplayStep's kind defaults to Frame, so this branch leaves
            // it unset.
            replay.frames.push_back(parseFrame(words, replay));
            replay.frames.back().line = line;
            step.frame = replay.frames.size() - 1;
        }
        step.line = line;
        replay.steps.push_back(std::move(step));
    } catch (const Bad& bad) {
        return bad.what;
    }
    return {};
}

void finishReplay(Scenario& scenario, std::vector<std::string>& errors) {
    const Replay& replay = scenario.replay;
    if (replay.steps.empty()) return;
    // Whole-file errors are reported at the line of the first replay statement.
    const int line = replay.steps.front().line;
    const std::string where = scenario.file + ":" + std::to_string(line) + ": ";
    // Any keyframe, event, expectation or enabled model beside the recording counts as timed, and
    // all of them get one error together.
    bool timed = !scenario.events.empty() || !scenario.expectations.empty() || scenario.model.enabled;
    for (const auto& keyframes : scenario.keyframes) timed = timed || !keyframes.empty();
    if (timed)
        errors.push_back(where +
                         "a recording (call, keys, frame) takes no keyframes, events, 'expect' or model");
    if (static_cast<std::int64_t>(replay.frames.size()) > kMaxFrames) {
        errors.push_back(where + "the recording has " + std::to_string(replay.frames.size()) +
                         " frames, more than " + std::to_string(kMaxFrames));
    }
    // The scenario ends at the last frame's time, or at 0 when the recording has only calls and
    // keys.
    scenario.endMs = replay.frames.empty() ? 0 : replay.frames.back().timeMs;
    // The calls as events: the outputs show their text; the chart tells the doors' calls by kind.
    scenario.replayCalls.clear();
    std::size_t nextFrame = 0;
    // Each call gets the time of the frame that follows it, the frame it is delivered before. For
    // example, calls before the frame at 2000ms show at 2000ms, and calls after the last frame
    // show at endMs.
    for (ReplayStep& step : scenario.replay.steps) {
        if (step.kind == ReplayStep::Kind::Frame) nextFrame = step.frame + 1;
        if (step.kind != ReplayStep::Kind::Call) continue;
        Event event{};
        event.timeMs = nextFrame < replay.frames.size() ? replay.frames[nextFrame].timeMs : scenario.endMs;
        event.kind = eventKind(step.call);
        event.value = step.values[0];
        event.text = step.text;
        event.line = step.line;
        // Call steps store their index into replayCalls; runReplay reaches the event through it
        // with at(), so this function must run before runReplay.
        step.event = scenario.replayCalls.size();
        scenario.replayCalls.push_back(std::move(event));
    }
}

std::vector<std::string> runReplay(const Scenario& scenario, const host::EntryPoints& api,
                                   const FrameSink& sink, const RunHooks& hooks) {
    // Key states are released before and after the run, so key states from before the run or set
    // during it do not leak into what follows.
    host::releaseAllKeys();
    // One record, reused, as run() does: the host's arrays keep what the plug-in last wrote.
    FrameRecord record;
    // The record is reused across frames, and the sound values start at SoundKeep.
    record.sound.fill(frame::SoundKeep);
    record.events.reserve(16);
    bool newFrame = true;  // the next call starts the calls before the next frame
    std::int64_t index = 0;
    for (const ReplayStep& step : scenario.replay.steps) {
        // Calls and key changes since the last frame gather in the record and are delivered to the
        // sink with the next frame.
        if (newFrame && step.kind != ReplayStep::Kind::Frame) {
            record.events.clear();
            record.callDifferences.clear();
            newFrame = false;
        }
        if (step.kind == ReplayStep::Kind::Keys) {
            for (const auto& [key, state] : step.keys) host::setKeyState(key, state);
            continue;
        }
        if (step.kind == ReplayStep::Kind::Call) {
            const std::int32_t* v = step.values;
            switch (step.call) {
                case frame::Call::Load:
                    api.Load();
                    break;
                case frame::Call::Dispose:
                    api.Dispose();
                    break;
                case frame::Call::GetPluginVersion: {
                    const std::int32_t version = api.GetPluginVersion();
                    if (version != v[0]) {
                        // A wrong version is not an error at once: it waits in the record and is
                        // reported with the next frame.
                        record.callDifferences.push_back(scenario.file + ":" + std::to_string(step.line) +
                                                         ": GetPluginVersion: expected " +
                                                         std::to_string(v[0]) + ", got " +
                                                         std::to_string(version));
                    }
                    break;
                }
                case frame::Call::SetVehicleSpec:
                    api.SetVehicleSpec(frame::VehicleSpec{v[0], v[1], v[2], v[3], v[4]});
                    break;
                case frame::Call::Initialize:
                    api.Initialize(v[0]);
                    break;
                case frame::Call::SetPower:
                    api.SetPower(v[0]);
                    record.driver.power = v[0];
                    break;
                case frame::Call::SetBrake:
                    api.SetBrake(v[0]);
                    record.driver.brake = v[0];
                    break;
                case frame::Call::SetReverser:
                    api.SetReverser(v[0]);
                    record.driver.reverser = v[0];
                    break;
                case frame::Call::KeyDown:
                    api.KeyDown(v[0]);
                    break;
                case frame::Call::KeyUp:
                    api.KeyUp(v[0]);
                    break;
                case frame::Call::HornBlow:
                    api.HornBlow(v[0]);
                    break;
                case frame::Call::DoorOpen:
                    api.DoorOpen();
                    record.hostDoorsOpen = true;
                    break;
                case frame::Call::DoorClose:
                    api.DoorClose();
                    record.hostDoorsOpen = false;
                    break;
                case frame::Call::SetSignal:
                    api.SetSignal(v[0]);
                    break;
                case frame::Call::SetBeaconData:
                    api.SetBeaconData(frame::BeaconData{v[0], v[1], step.distance, v[3]});
                    break;
            }
            // The record holds a pointer into scenario.replayCalls, so the scenario must outlive
            // the sink's use of the record.
            record.events.push_back(&scenario.replayCalls.at(step.event));
            continue;
        }
        const ReplayFrame& frame = scenario.replay.frames[step.frame];
        if (hooks.tick) hooks.tick(index, static_cast<std::int64_t>(scenario.replay.frames.size()));
        record.notices.clear();
        // Notices are fetched on the first frame, on frames that follow calls, and on every 1024th
        // frame. For example, with no calls, they are fetched at indices 0, 1024 and 2048.
        if (hooks.notices && (index == 0 || !record.events.empty() || index % 1024 == 0))
            record.notices = hooks.notices();
        // The index counts frames from 0; checkReplayFrame uses it to find the expected frame.
        record.index = index++;
        record.timeMs = frame.timeMs;
        // The vehicle state comes from the recording exactly, and elapseInto fills the handles and
        // the written panel and sound slots.
        record.state = frame.state;
        elapseInto(api, frame.state, record);
        sink(record);
        // Cleared after the sink, so the next frame carries only its own calls.
        record.events.clear();
        record.callDifferences.clear();
        newFrame = true;
    }
    host::releaseAllKeys();
    // A call result after the last frame has no frame to carry it: said, never dropped.
    if (!record.callDifferences.empty()) throw std::runtime_error(record.callDifferences.front());
    std::vector<std::string> closing;
    if (hooks.notices) closing = hooks.notices();
    return closing;
}

void checkReplayFrame(const Scenario& scenario, const FrameRecord& got,
                      std::vector<std::string>& differences) {
    // Call differences come first, and they are kept even when the index has no recorded frame to
    // compare with.
    differences.insert(differences.end(), got.callDifferences.begin(), got.callDifferences.end());
    const Replay& replay = scenario.replay;
    const auto index = static_cast<std::size_t>(got.index);
    if (index >= replay.frames.size()) return;
    const ReplayFrame& want = replay.frames[index];
    std::string first;
    int count = 0;
    compareHandle("brake", want.handles.brake, got.handles.brake, first, count);
    compareHandle("power", want.handles.power, got.handles.power, first, count);
    compareHandle("reverser", want.handles.reverser, got.handles.reverser, first, count);
    compareHandle("constantSpeed", want.handles.constantSpeed, got.handles.constantSpeed, first, count);
    compareWrites("panel", want.panel, got, true, first, count);
    compareWrites("sound", want.sound, got, false, first, count);
    if (count == 0) return;
    // Frames are numbered from 1 in the message. For example: "file:12: frame 3 at 0.040 s: power:
    // expected 2, got 1 (and 4 more in this frame)".
    differences.push_back(scenario.file + ":" + std::to_string(want.line) + ": frame " +
                          std::to_string(index + 1) + " at " + seconds(want.timeMs) + ": " + first +
                          (count > 1 ? " (and " + std::to_string(count - 1) + " more in this frame)" : ""));
}

std::string replaySummary(const Scenario& scenario, const std::vector<std::string>& failures) {
    const std::string frames = std::to_string(scenario.replay.frames.size());
    // With no failures, the message reports the frame count as matched; otherwise it gives the
    // count of differences and quotes the first.
    if (failures.empty())
        return scenario.file + ": replay matches the recording in all " + frames + " frame(s)";
    return scenario.file + ": " + std::to_string(failures.size()) + " difference(s) from the recording in " +
           frames + " frame(s); the first: " + failures.front();
}

}  // namespace bench
