// A scenario: what the bench feeds a plug-in frame by frame, and what it expects back. The parser
// is pure (lines in, scenario or FILE:LINE messages out); docs/scenarios.md describes the format.
// A recording (the replay form) is checked line by line and counted, never held: its frames are
// read again as it runs (run/replayed.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/host.h"
#include "tools/bench/error.h"
#include "tools/bench/parse/lines.h"
#include "tools/bench/parse/replay.h"
#include "tools/bench/vocabulary.h"

namespace bench {

struct Keyframe {
    std::int32_t timeMs;
    double value;
    int line = 0;  // where the scenario gives it
};

// What the bench does between frames, before the first frame at or after the event's time: a call
// into the plug-in, a key of the keyboard it reads, or a jump of the clock. A recording's replay
// makes the same kinds of event as it reads them.
enum class EventKind {
    Call,
    KeyboardDown,  // a key held on the keyboard the plug-in reads (virtual-key code in value)
    KeyboardUp,
    SetClock,  // not a call: the clock jumps so that this time reads `value` ms
    KeyState,  // a recording's key: `value` the key, call.values[0] its state byte
    Note,      // nothing is done: a mark in the timeline (a recording's lost records)
};

struct Event {
    std::int32_t timeMs = 0;
    EventKind kind = EventKind::Call;
    CallArguments call;      // kind Call
    std::int32_t value = 0;  // the key or the clock
    std::string text;        // how the timeline shows it
    int line = 0;

    bool is(frame::Call which) const { return kind == EventKind::Call && call.call == which; }
};

inline constexpr int kAllSlots = -1;

struct Expectation {
    int line;
    std::int32_t fromMs;  // the frames checked: every frame with fromMs <= time <= toMs
    std::int32_t toMs;
    Output output;
    int slot;  // panel or sound slot, or kAllSlots (untouched only)
    Compare compare;
    double value;
    // How far the actual value may lie from `value` and still count as equal to it: the tolerance
    // the line gives ("= 30 +- 0.5"), or half a unit of the last decimal written ("= 30.1" holds
    // for 30.05 up to 30.15), so that a value copied from the timeline or the CSV compares equal.
    // 0 for whole-number outputs written without a tolerance.
    double tolerance = 0.0;
    bool toleranceGiven = false;
    int decimals = 0;  // the decimals the value was written with, for messages
    std::string text;  // the line as written, for messages
};

// The closed-loop train: the handles the plug-in returns move the train.
struct TrainModel {
    bool enabled = false;
    std::vector<double> power;  // km/h per second for notches 1, 2, ...
    std::vector<double> brake;  // km/h per second for notches 1 .. emergency
    double grade = 0.0;         // km/h per second added in every frame (downhill is positive)
    int firstLine = 0;          // the first "model" line, and the lines of the rate lists
    int powerLine = 0;
    int brakeLine = 0;
};

// A name for a panel or sound slot ("label panel 20 doors-closed"); line 0 when the scenario gives
// none. The bench may also name a slot from the plug-in's INI keys (line stays 0).
inline constexpr std::size_t kMaxLabelLength = 32;
struct SlotLabel {
    std::string name;
    int line = 0;
};

// Slots of one array of a plug-in moved onto others, in the chain's notation ("200-207:120, 96:180",
// docs/chain.md): the scenario's move lines for the plug-in and array, joined.
struct MovedSlots {
    std::string text;  // "" when none move
    int line = 0;      // the first move line
};

// A plug-in the scenario names: its INI file and, run through the chain, its moved slots.
struct ScenarioPlugin {
    std::string name;
    bool hasIni = false;
    std::string ini;            // the INI file's contents, lines ending in CRLF
    std::vector<int> iniLines;  // the scenario line of each INI line
    MovedSlots panelMoves;
    MovedSlots soundMoves;
};

// The most plug-ins one scenario names: the places of the chain's list.
inline constexpr std::size_t kMaxPlugins = 16;

struct Scenario {
    std::string file;
    std::string title;
    std::string plugin;                   // the first plug-in named: the one a scenario of one runs
    std::vector<ScenarioPlugin> plugins;  // every plug-in named, in the order of the list
    int pluginLine = 0;                   // the plugin line
    frame::VehicleSpec vehicle{8, 5, 1, 6, 10};
    std::int32_t stepMs = 100;
    std::int32_t endMs = 0;
    std::int32_t clockMs = 0;  // the time field at the scenario's 0 s
    double startPosition = 0.0;
    std::array<std::vector<Keyframe>, kChannelCount> keyframes;
    std::vector<Event> events;  // in time order, file order within one time
    std::vector<Expectation> expectations;
    TrainModel model;
    std::array<SlotLabel, frame::kSlotCount> panelLabels;
    std::array<SlotLabel, frame::kSlotCount> soundLabels;
    // A recording: calls and exact frames instead of keyframes and events. For a recording the
    // end is its last frame's time, the step its most common one and the clock its first frame's.
    RecordingInfo recording;

    bool isReplay() const { return recording.version > 0; }
    // Whether the bench runs the plug-ins through the chain: several of them, or moved slots.
    bool chained() const;
};

// The plug-ins as messages and headings name them: "Tavrel", or "Vesk, Tavrel and Quinsora".
std::string pluginsShown(const Scenario& scenario);

// The most frames one run may have. The bench streams the frames, so this bounds the time a run
// takes (a few minutes at most), not its memory.
inline constexpr std::int64_t kMaxFrames = 10000000;

// The most a written scenario may take, and the most of a recording's lines that are not its own
// statements (title, plugin, ini ...): far beyond any hand-written one, small enough to hold.
inline constexpr std::uint64_t kMaxScenarioBytes = std::uint64_t{64} << 20;
inline constexpr std::uint64_t kMaxRecordingSetUpBytes = std::uint64_t{16} << 20;

struct ParseResult {
    Scenario scenario;
    std::vector<std::string> errors;  // "file:line: what was expected"; empty when the scenario is good
    bool stopped = false;             // errors reached kMaxErrors and the rest of the file was not read
};

// The parser stops after this many errors.
inline constexpr std::size_t kMaxErrors = Diagnostics::kMaxErrors;

// The vehicle's notch counts: at least 1, at most this.
inline constexpr std::int32_t kMaxNotches = 100;

// Whether NAME may follow "plugin": a bare library name (letters, digits, '-', '_', '.', not
// starting with '.'), which the bench looks up in its own folder. A path is refused, so that
// opening a scenario never loads a library from elsewhere.
bool isBarePluginName(const std::string& name);

// The forwarding plug-in (the recorder, the chain) that a library name or file name stands for,
// letter case aside ("recorder", "Recorder.dll"), or null. A forwarder loads and writes the files
// its INI file names, so a scenario, whose INI lines would become that file, may not run one.
const char* forwarderNamed(std::string_view name);
// The refusal of a forwarder as the plug-in to run, with what to do instead.
std::string forwarderRefused(const char* forwarder);

// Reads a scenario from the reader, line by line. `progress`, when given, is called every few
// thousand lines with the bytes read so far, and may throw to stop the reading. A recording's
// input (where its run reads it again) is left for the caller to set, but for its length.
ParseResult readScenario(LineReader& reader, const std::string& file,
                         const std::function<void(std::uint64_t)>& progress = {});

// A scenario held in memory; a recording's run reads its own copy of the text.
ParseResult parseScenario(const std::string& text, const std::string& file);

// The value of a channel at a time: linear between keyframes, the first value before the first
// keyframe, the last after the last; fallback without keyframes. At a time with two keyframes (a
// jump) the later one counts from that time on.
double valueAt(const std::vector<Keyframe>& keyframes, std::int32_t timeMs, double fallback);

}  // namespace bench
