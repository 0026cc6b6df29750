// The bench's words, each list written once: the outputs an expectation names (with their names in
// the timeline and the CSV), the comparisons, the names of sound and constant-speed commands, the
// input channels of keyframes, and the calls the scenario form makes (after the frame's list of
// entry points, frame/entry_points.def). The parser reads them, its messages list them, and the
// runner, the checker, the replay, the timeline and the CSV name things by them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "frame/entry_table.h"
#include "frame/host.h"

namespace bench {

// ---- Outputs --------------------------------------------------------------------------------

// What an expectation looks at.
enum class Output { Brake, Power, Reverser, ConstantSpeed, Panel, Sound, Speed, Position };

struct OutputWord {
    const char* word;  // in a scenario ("expect brake ..."), the timeline and messages
    Output output;
    bool slotted;           // panel and sound: a slot follows the word
    bool decimal;           // compared at the precision written: speed and position
    bool handle;            // one of the handles Elapse returns
    const char* csv;        // the CSV column of the plug-in's value; null when there is none
    const char* csvDriver;  // the CSV column of the driver's value beside it; null when none
};

// The handles first, in the order the timeline shows them.
inline constexpr OutputWord kOutputWords[] = {
    {"brake", Output::Brake, false, false, true, "brake_plugin_notch", "brake_driver_notch"},
    {"power", Output::Power, false, false, true, "power_plugin_notch", "power_driver_notch"},
    {"reverser", Output::Reverser, false, false, true, "reverser_plugin", "reverser_driver"},
    {"constantSpeed", Output::ConstantSpeed, false, false, true, "constant_speed_plugin", nullptr},
    {"panel", Output::Panel, true, false, false, nullptr, nullptr},
    {"sound", Output::Sound, true, false, false, nullptr, nullptr},
    {"speed", Output::Speed, false, true, false, "speed_kmh", nullptr},
    {"position", Output::Position, false, true, false, "position_m", nullptr},
};

const OutputWord& outputWord(Output output);
const OutputWord* findOutput(std::string_view word);

// A returned handle by its output; 0 for an output that is no handle.
std::int32_t handleValue(const frame::Handles& handles, Output output);

// ---- Comparisons ----------------------------------------------------------------------------

// Untouched, Clash and NoClash are no comparison of values: a slot not written; a clash that the
// chain reports on a slot; no clash reported on any slot.
enum class Compare { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual, Untouched, Clash, NoClash };

struct CompareWord {
    const char* word;
    Compare compare;
    const char* shown;  // before the wanted value in a failure: "expected < 30", "expected 30"
    bool listed;        // named in messages; "==" is an alias of "="
};

inline constexpr CompareWord kCompareWords[] = {
    {"=", Compare::Equal, "", true},
    {"==", Compare::Equal, "", false},
    {"!=", Compare::NotEqual, "!= ", true},
    {"<", Compare::Less, "< ", true},
    {"<=", Compare::LessOrEqual, "<= ", true},
    {">", Compare::Greater, "> ", true},
    {">=", Compare::GreaterOrEqual, ">= ", true},
};

const CompareWord* findCompare(std::string_view word);
// What a failure shows before the wanted value.
const char* compareShown(Compare compare);

// ---- Command names --------------------------------------------------------------------------

struct CommandWord {
    const char* word;
    std::int32_t value;
    bool sound;  // a sound command (shown by name in sound slots); else a constant-speed command
};

inline constexpr CommandWord kCommandWords[] = {
    {"SoundStop", frame::SoundStop, true},
    {"SoundLoop", frame::SoundLoop, true},
    {"SoundOnce", frame::SoundOnce, true},
    {"SoundKeep", frame::SoundKeep, true},
    {"ConstantSpeedKeep", frame::ConstantSpeedKeep, false},
    {"ConstantSpeedOff", frame::ConstantSpeedOff, false},
};

const CommandWord* findCommand(std::string_view word);
// A sound command's name, or the number as text.
std::string soundName(std::int32_t value);

// ---- Input channels -------------------------------------------------------------------------

// The inputs that keyframes give, interpolated linearly between keyframes.
enum class Channel { Speed, Bc, Mr, Er, Bp, Sap, Current, Position };
inline constexpr int kChannelCount = 8;

struct ChannelWord {
    const char* word;
    Channel channel;
};

inline constexpr ChannelWord kChannelWords[] = {
    {"speed", Channel::Speed},     {"bc", Channel::Bc},
    {"mr", Channel::Mr},           {"er", Channel::Er},
    {"bp", Channel::Bp},           {"sap", Channel::Sap},
    {"current", Channel::Current}, {"position", Channel::Position},
};

const char* channelName(Channel channel);
std::optional<Channel> findChannel(std::string_view word);

// ---- Calls of the scenario form -------------------------------------------------------------

// A call into the plug-in other than Elapse, with its arguments as a recording gives them
// (frame::kCalls): SetVehicleSpec's five fields; SetBeaconData's type, signal, (distance),
// optional; GetPluginVersion's expected result.
struct CallArguments {
    frame::Call call = frame::Call::Load;
    std::int32_t values[5]{};
    float distance = 0.0f;  // SetBeaconData
};

// The words of a list, as messages name them: "a, b, c".
template <class Row, std::size_t N>
std::string wordList(const Row (&rows)[N]) {
    std::string list;
    for (const Row& row : rows) {
        if constexpr (requires { row.listed; }) {
            if (!row.listed) continue;
        }
        list += (list.empty() ? "" : ", ") + std::string(row.word);
    }
    return list;
}

}  // namespace bench
