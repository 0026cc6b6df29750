// See tools/bench/parse/scenario.h. The format is line-oriented: one statement per line, words
// separated by blanks, '#' starting a comment; times are seconds unless they end in "ms". The
// statements are in parse/statements.cpp; here the file is read line by line, then checked whole.
#include "tools/bench/parse/scenario.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>

#include "chain/settings.h"
#include "tools/bench/parse/statements.h"

namespace bench {
namespace {

std::string secondsText(std::int64_t ms) {
    std::ostringstream text;
    text << static_cast<double>(ms) / 1000.0 << " s";
    return text.str();
}

// The frame that an event timed at timeMs reaches: the first frame at or after it.
std::int64_t frameOf(std::int32_t timeMs, std::int32_t stepMs) {
    return (static_cast<std::int64_t>(timeMs) + stepMs - 1) / stepMs * stepMs;
}

// An event whose effect a later event of the same kind replaces before the plug-in can see it: a
// key of the keyboard (the plug-in reads the keyboard in a frame, so a press and a release before
// the same frame is no press at all), or the clock. Calls all reach the plug-in and never clash.
std::string stateOf(const Event& event) {
    switch (event.kind) {
        case EventKind::KeyboardDown:
        case EventKind::KeyboardUp:
            return "key " + std::to_string(event.value);
        case EventKind::SetClock:
            return "clock";
        case EventKind::Call:
        case EventKind::KeyState:  // a recording's, never timed
        case EventKind::Note:
            break;
    }
    return {};
}

std::string_view trimmedLine(std::string_view text) {
    const std::size_t last = text.find_last_not_of(" \t");
    return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

static_assert(kMaxPlugins == chain::kPlaces, "a scenario names as many plug-ins as the chain's list holds");

// An INI line is taken as written, '#' and all: "ini" and one blank, then the line. It belongs to
// the INI file that the last "ini-for" named, or before any to the one plug-in's.
bool takeIniLine(Seen& seen, std::string_view raw, int line) {
    const std::size_t start = raw.find_first_not_of(" \t");
    if (start == std::string_view::npos || raw.compare(start, 3, "ini") != 0 ||
        (raw.size() != start + 3 && raw[start + 3] != ' ' && raw[start + 3] != '\t'))
        return false;
    if (seen.inis.empty()) seen.inis.push_back({});
    Seen::IniBlock& block = seen.inis.back();
    block.lines.push_back(line);
    if (raw.size() > start + 4) block.text.append(raw.substr(start + 4));
    block.text += "\r\n";
    return true;
}

// What the reading of the lines keeps between them.
struct Reading {
    Scenario& scenario;
    Seen& seen;
    Diagnostics& diagnostics;
    RecordingScan scan;
    std::vector<std::string_view> words;
    std::uint64_t setUpBytes = 0;  // the bytes of the lines of the scenario form
    std::uint64_t kept = 0;        // the bytes up to the end of the last line read (not a torn one)
    bool refused = false;          // the file is refused whole: no check of the whole follows
};

// Why the first line shows a file that is no scenario at all (UTF-16), or "".
std::string notTextStart(std::string_view first) {
    if (first.size() >= 2 &&
        ((first[0] == '\xFF' && first[1] == '\xFE') || (first[0] == '\xFE' && first[1] == '\xFF')))
        return "not a text file: it is UTF-16; save it as UTF-8";
    return {};
}

// A file refused whole (binary, UTF-16, too large): one error instead of what its lines gave.
void refuseWhole(Reading& r, const std::string& why) {
    r.diagnostics.lines().clear();
    r.diagnostics.add(0, why);
    r.refused = true;
}

// The first version's recorder marks records it lost with a comment ("# 17 record(s) lost here:
// ..."): counted, so that what made the recording can say so.
void countFirstVersionLoss(RecordingInfo& recording, std::string_view line) {
    constexpr std::string_view mark = " record(s) lost here";
    if (recording.version >= 2 || !line.starts_with("# ") || line.find(mark) == std::string_view::npos)
        return;
    std::uint64_t count = 0;
    const auto result = std::from_chars(line.data() + 2, line.data() + line.size(), count);
    if (result.ec != std::errc() ||
        std::string_view(result.ptr, line.data() + line.size()).rfind(mark, 0) != 0)
        return;
    recording.lost += count;
}

// One line of the file, which starts at byte `start`; false when the reading stops.
bool readLine(Reading& r, std::string_view line, int number, std::uint64_t start) {
    if (number == 1) {
        // A byte-order mark, as some Windows editors write at the start of a UTF-8 file, is no text.
        if (line.starts_with("\xEF\xBB\xBF")) {
            line.remove_prefix(3);
            start += 3;
        }
        if (const std::string problem = notTextStart(line); !problem.empty()) {
            refuseWhole(r, problem);
            return false;
        }
    }
    if (const std::size_t nul = line.find('\0'); nul != std::string_view::npos) {
        refuseWhole(r, "not a text file (a zero byte at byte " + std::to_string(start + nul) + ")");
        return false;
    }
    Scenario& scenario = r.scenario;
    splitWords(line, r.words);
    const bool recordingLine = !r.words.empty() && isRecordingWord(r.words[0]);
    if (recordingLine) {
        if (!r.scan.add(r.words, line, number)) {
            r.refused = true;
            return false;
        }
    } else {
        const bool ini = takeIniLine(r.seen, line, number);
        if (!ini && r.words.empty()) {
            countFirstVersionLoss(scenario.recording, line);
            return true;
        }
        r.scan.setUpLine(number);
        r.setUpBytes += line.size() + 1;
        if (!ini) {
            try {
                parseLine(scenario, r.seen, std::string(line), number);
            } catch (const BenchError& error) {
                r.diagnostics.add(number, error.lines().front() + " in " + quoted(trimmedLine(line)));
            }
        }
    }
    // The lines of the scenario form are held: a recording's may take less than a written scenario.
    if (r.setUpBytes > (scenario.isReplay() ? kMaxRecordingSetUpBytes : kMaxScenarioBytes)) {
        refuseWhole(r, scenario.isReplay()
                           ? "its lines other than the recording's statements (title, plugin, "
                             "ini ...) take more than 16 MiB: not a recording"
                           : "larger than 64 MB: not a scenario");
        return false;
    }
    return !r.diagnostics.stopped();
}

// Reads every line; returns the number of the last one (1 for an empty file, as an editor shows it).
int readLines(LineReader& reader, Reading& r, const std::function<void(std::uint64_t)>& progress) {
    std::string_view line;
    for (;;) {
        const LineReader::Result got = reader.next(line);
        if (got == LineReader::Result::End) break;
        if (got == LineReader::Result::TooLong) {
            r.diagnostics.add(reader.number() + 1, "a line longer than 1 MiB: not a scenario");
            r.refused = true;
            return reader.number() + 1;
        }
        if (got == LineReader::Result::Failed) throw BenchError(kBadInput, reader.error());
        const int number = reader.number();
        if (progress && number % 4096 == 0) progress(reader.consumed());
        // In a recording of the second version a last line without its ending is the torn end of
        // an interrupted write: not read.
        if (reader.torn() && r.scan.dropsTornLine()) {
            r.scenario.recording.tornLine = number;
            break;
        }
        const std::uint64_t start = r.kept;
        r.kept = reader.consumed();
        if (!readLine(r, line, number, start)) break;
    }
    return std::max(reader.number(), 1);
}

// Every event must reach the plug-in: it is made before the first frame at or after its time, so
// it needs such a frame, and no later event may undo it before that frame.
void checkEvents(const Scenario& scenario, Diagnostics& diagnostics) {
    const std::int64_t lastFrame = scenario.endMs - scenario.endMs % scenario.stepMs;
    std::map<std::string, const Event*> pending;  // per key or clock: the last event not yet seen
    for (const Event& event : scenario.events) {
        if (event.timeMs > scenario.endMs) {
            diagnostics.add(event.line, "this event lies after the end of the run");
            continue;
        }
        const std::int64_t frame = frameOf(event.timeMs, scenario.stepMs);
        if (frame > lastFrame) {
            diagnostics.add(event.line, "this event at " + secondsText(event.timeMs) +
                                            " comes after the last frame (" + secondsText(lastFrame) +
                                            ", frames every " + std::to_string(scenario.stepMs) +
                                            " ms), so it would never reach the plug-in: end the run at " +
                                            secondsText(frame) + " or later");
            continue;
        }
        const std::string state = stateOf(event);
        if (state.empty()) continue;
        const auto earlier = pending.find(state);
        if (earlier != pending.end() && frameOf(earlier->second->timeMs, scenario.stepMs) == frame) {
            diagnostics.add(
                earlier->second->line,
                "'" + earlier->second->text + "' would never reach the plug-in: line " +
                    std::to_string(event.line) + " ('" + event.text + "') replaces it before the frame at " +
                    secondsText(frame) + "; the plug-in sees the " +
                    (event.kind == EventKind::SetClock ? "clock" : "keyboard") + " only in a frame");
        }
        pending[state] = &event;
    }
}

void checkExpectations(const Scenario& scenario, Diagnostics& diagnostics) {
    for (const Expectation& expectation : scenario.expectations) {
        if (expectation.fromMs > scenario.endMs) {
            diagnostics.add(expectation.line, "this expectation lies after the end of the run");
        } else if (expectation.fromMs == expectation.toMs && expectation.fromMs % scenario.stepMs != 0) {
            diagnostics.add(expectation.line, "no frame at " + std::to_string(expectation.fromMs) +
                                                  " ms: frames come every " +
                                                  std::to_string(scenario.stepMs) + " ms");
        }
    }
}

// Each error names the line that holds the fault: the rate list, or the first model line when the
// list is missing; the keyframe the model leaves no room for. A line already refused is not blamed
// twice.
void checkModel(const Scenario& scenario, const Seen& seen, Diagnostics& diagnostics) {
    const TrainModel& model = scenario.model;
    if (!model.enabled) return;
    if (!diagnostics.blamed(seen.vehicle)) {
        const auto brakes = static_cast<std::size_t>(std::max(scenario.vehicle.brakeNotches, 0)) + 1;
        const auto powers = static_cast<std::size_t>(std::max(scenario.vehicle.powerNotches, 0));
        if (model.brake.size() != brakes && !diagnostics.blamed(model.brakeLine)) {
            diagnostics.add(model.brakeLine ? model.brakeLine : model.firstLine,
                            "the train model needs " + std::to_string(brakes) +
                                " brake rates (one per brake notch, the emergency notch last), got " +
                                std::to_string(model.brake.size()));
        }
        if (model.power.size() != powers && !diagnostics.blamed(model.powerLine)) {
            diagnostics.add(model.powerLine ? model.powerLine : model.firstLine,
                            "the train model needs " + std::to_string(powers) +
                                " power rates (one per power notch), got " +
                                std::to_string(model.power.size()));
        }
    }
    const auto& speeds = scenario.keyframes[static_cast<std::size_t>(Channel::Speed)];
    const auto& positions = scenario.keyframes[static_cast<std::size_t>(Channel::Position)];
    if (speeds.size() > 1)
        diagnostics.add(speeds[1].line,
                        "with a train model the speed comes from the model: give at most one speed keyframe");
    if (!positions.empty()) {
        diagnostics.add(positions.front().line,
                        "with a train model the position comes from the model: give no position keyframes");
    }
}

// The plug-in a line names, or null with the error at the line.
ScenarioPlugin* namedPlugin(Scenario& scenario, const std::string& name, int line, const char* what,
                            Diagnostics& diagnostics) {
    for (ScenarioPlugin& plugin : scenario.plugins) {
        if (plugin.name == name) return &plugin;
    }
    diagnostics.add(line, std::string(what) + quoted(name) + " is not a plug-in of the plugin line (" +
                              shown(pluginsShown(scenario), 2 * kMaxQuoted) + ")");
    return nullptr;
}

// Gives each plug-in its INI lines, by the "ini-for" before them; with one plug-in, lines without
// one are its own, as they always were.
void assignIniFiles(Scenario& scenario, const Seen& seen, Diagnostics& diagnostics) {
    bool unnamedSaid = false;
    for (const Seen::IniBlock& block : seen.inis) {
        if (diagnostics.stopped()) return;
        ScenarioPlugin* plugin = nullptr;
        if (!block.plugin.empty()) {
            plugin = namedPlugin(scenario, block.plugin, block.forLine, "ini-for: ", diagnostics);
        } else if (scenario.plugins.size() == 1) {
            plugin = &scenario.plugins.front();
        } else if (!unnamedSaid && !block.lines.empty()) {
            unnamedSaid = true;
            diagnostics.add(block.lines.front(),
                            "with several plug-ins, say whose INI file an 'ini' line is: put 'ini-for NAME' "
                            "before it");
        }
        if (plugin == nullptr || block.lines.empty()) continue;
        plugin->hasIni = true;
        plugin->ini += block.text;
        plugin->iniLines.insert(plugin->iniLines.end(), block.lines.begin(), block.lines.end());
    }
}

// Gives each plug-in its moved slots, checked by the chain's own rules line by line, so that a
// refused move names its line. What a plug-in's lines moved so far is kept in the chain's notation,
// so a line is read against a few kilobytes, however long the lines before it were.
void assignMoves(Scenario& scenario, const Seen& seen, Diagnostics& diagnostics) {
    for (const Seen::Move& move : seen.moves) {
        if (diagnostics.stopped()) return;
        ScenarioPlugin* plugin = namedPlugin(scenario, move.plugin, move.line, "move: ", diagnostics);
        if (plugin == nullptr) continue;
        MovedSlots& moved = move.sound ? plugin->soundMoves : plugin->panelMoves;
        chain::Moves moves;
        const std::string problem =
            chain::parseMoves(moved.text.empty() ? move.slots : moved.text + ", " + move.slots, &moves);
        if (!problem.empty()) {
            diagnostics.add(move.line, "cannot move these slots: " + shown(problem, 2 * kMaxQuoted));
            continue;
        }
        moved.text = chain::movesText(moves);
        if (moved.line == 0) moved.line = move.line;
    }
}

// A clash needs two plug-ins: a scenario of one has none to expect.
void checkClashExpectations(const Scenario& scenario, Diagnostics& diagnostics) {
    if (scenario.plugins.size() != 1) return;
    for (const Expectation& expectation : scenario.expectations) {
        if (expectation.compare == Compare::Clash || expectation.compare == Compare::NoClash)
            diagnostics.add(expectation.line,
                            "a clash needs two plug-ins or more, and this scenario names one");
    }
}

// The checks that need the whole file. What is missing is reported at the last line.
// A recording: nothing of the written form's timing beside it; its end is its last frame, its step
// its most common one and its clock its first frame's.
void finishRecording(Scenario& scenario, RecordingScan& scan, int lastLine, Diagnostics& diagnostics) {
    RecordingInfo& recording = scenario.recording;
    scan.finish(lastLine);
    bool timed = !scenario.events.empty() || !scenario.expectations.empty() || scenario.model.enabled;
    for (const auto& keyframes : scenario.keyframes) timed = timed || !keyframes.empty();
    if (timed)
        diagnostics.add(recording.firstLine,
                        "a recording (call, keys, frame) takes no keyframes, events, 'expect' or model");
    scenario.endMs = scan.lastTimeMs();
    scenario.stepMs = std::max(recording.stepMs, 1);
    scenario.clockMs = recording.firstClock;
}

void checkWhole(Scenario& scenario, const Seen& seen, int lastLine, Diagnostics& diagnostics) {
    if (!seen.plugin) diagnostics.add(lastLine, "expected a 'plugin NAME' line");
    if (!scenario.plugins.empty()) {
        assignIniFiles(scenario, seen, diagnostics);
        assignMoves(scenario, seen, diagnostics);
        checkClashExpectations(scenario, diagnostics);
    }
    // A refused end line, or a recording (whose last frame ends it), needs no other end line.
    if (!seen.endWritten && !scenario.isReplay()) diagnostics.add(lastLine, "expected an 'end TIME' line");
    if (scenario.isReplay()) return;
    if (seen.end && scenario.endMs / scenario.stepMs + 1 > kMaxFrames) {
        diagnostics.add(seen.end, "the run has " + std::to_string(scenario.endMs / scenario.stepMs + 1) +
                                      " frames, more than " + std::to_string(kMaxFrames) +
                                      ": lengthen the step or shorten the run");
    }
    std::stable_sort(scenario.events.begin(), scenario.events.end(),
                     [](const Event& a, const Event& b) { return a.timeMs < b.timeMs; });
    if (seen.end) {
        checkEvents(scenario, diagnostics);
        checkExpectations(scenario, diagnostics);
    }
    checkModel(scenario, seen, diagnostics);
    for (auto& keyframes : scenario.keyframes) {
        std::stable_sort(keyframes.begin(), keyframes.end(),
                         [](const Keyframe& a, const Keyframe& b) { return a.timeMs < b.timeMs; });
    }
}

}  // namespace

bool Scenario::chained() const {
    return plugins.size() > 1 || std::any_of(plugins.begin(), plugins.end(), [](const ScenarioPlugin& p) {
               return !p.panelMoves.text.empty() || !p.soundMoves.text.empty();
           });
}

std::string pluginsShown(const Scenario& scenario) {
    std::string text;
    for (std::size_t i = 0; i < scenario.plugins.size(); ++i) {
        if (i > 0) text += i + 1 == scenario.plugins.size() ? " and " : ", ";
        text += scenario.plugins[i].name;
    }
    return text.empty() ? scenario.plugin : text;
}

bool isBarePluginName(const std::string& name) {
    if (name.empty() || name.size() > 64 || name[0] == '.') return false;
    for (const char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_' || c == '.';
        if (!plain) return false;
    }
    // Windows takes CON, NUL, COM1 and the like, whatever follows the first dot, for its devices.
    std::string stem = name.substr(0, name.find('.'));
    for (char& c : stem) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    const bool numbered = stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) &&
                          stem[3] >= '0' && stem[3] <= '9';
    if (numbered || stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL") return false;
    return name.find("..") == std::string::npos;
}

ParseResult readScenario(LineReader& reader, const std::string& file,
                         const std::function<void(std::uint64_t)>& progress) {
    ParseResult result;
    Scenario& scenario = result.scenario;
    scenario.file = file;
    Diagnostics diagnostics(file);
    Seen seen;
    Reading reading{scenario, seen, diagnostics, RecordingScan(scenario.recording, diagnostics), {}};
    const int lastLine = readLines(reader, reading, progress);
    if (!diagnostics.stopped() && !reading.refused) {
        if (scenario.isReplay()) finishRecording(scenario, reading.scan, lastLine, diagnostics);
        checkWhole(scenario, seen, lastLine, diagnostics);
    }
    scenario.recording.input.bytes = reading.kept;
    result.stopped = diagnostics.stopped();
    result.errors = std::move(diagnostics.lines());
    return result;
}

ParseResult parseScenario(const std::string& text, const std::string& file) {
    auto held = std::make_shared<const std::string>(text);
    LineReader reader(*held);
    ParseResult result = readScenario(reader, file);
    if (result.scenario.isReplay()) result.scenario.recording.input.text = std::move(held);
    return result;
}

double valueAt(const std::vector<Keyframe>& keyframes, std::int32_t timeMs, double fallback) {
    if (keyframes.empty()) return fallback;
    if (timeMs < keyframes.front().timeMs) return keyframes.front().value;
    // The last keyframe at or before the time; with two at one time, the later one. A binary
    // search, so a long recording with many keyframes costs little per frame.
    const auto after = std::upper_bound(keyframes.begin(), keyframes.end(), timeMs,
                                        [](std::int32_t t, const Keyframe& k) { return t < k.timeMs; });
    const auto i = static_cast<std::size_t>(after - keyframes.begin()) - 1;
    if (i + 1 == keyframes.size()) return keyframes[i].value;
    const Keyframe& a = keyframes[i];
    const Keyframe& b = keyframes[i + 1];
    const double fraction = static_cast<double>(timeMs - a.timeMs) / static_cast<double>(b.timeMs - a.timeMs);
    return a.value + (b.value - a.value) * fraction;
}

}  // namespace bench
