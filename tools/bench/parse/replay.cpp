// See tools/bench/parse/replay.h. Divisions: the statements, the texts shown, the first reading.
#include "tools/bench/parse/replay.h"

#include <charconv>
#include <iterator>

#include "tools/bench/error.h"
#include "tools/bench/parse/lines.h"
#include "tools/bench/parse/numbers.h"
#include "tools/bench/parse/scenario.h"

namespace bench {
namespace {

using Words = std::vector<std::string_view>;

// First words of the recording's own lines, used by isRecordingWord; RecordingParser::parse relies
// on this set, treating whatever word is left after the others as "ended".
constexpr std::string_view kRecordingWords[] = {"recording", "call", "keys", "host",
                                                "frame",     "lost", "ended"};

// A count of records or frames: a whole number from 0 up.
std::uint64_t parseCount(std::string_view word, std::string_view what) {
    // Unsigned from_chars takes no sign, so "-1" is refused, as are trailing characters ("12x")
    // and values beyond 64 bits.
    std::uint64_t value = 0;
    const char* end = word.data() + word.size();
    const auto result = std::from_chars(word.data(), end, value);
    if (word.empty() || result.ec != std::errc() || result.ptr != end)
        refuse("expected " + std::string(what) + " (a count from 0), got " + quoted(word));
    return value;
}

// "call NAME ARGUMENTS...": the entry points and their counts of numbers from frame::kCalls.
void parseCall(const Words& words, CallArguments& call) {
    // words[1] picks the kCalls entry, whose value count then fixes the word count at exactly 2
    // plus that count.
    if (words.size() < 2) refuse("expected 'call NAME ARGUMENTS...'");
    for (const frame::CallInfo& entry : frame::kCalls) {
        if (words[1] != entry.name) continue;
        if (words.size() != 2 + entry.values)
            refuse("expected " + std::to_string(entry.values) + " number(s) after 'call " + entry.name + "'");
        // The statement is reused, so the call is reset and no argument of an earlier call
        // lingers.
        call = CallArguments{};
        call.call = entry.call;
        for (std::size_t i = 0; i < entry.values; ++i) {
            // SetBeaconData's third argument is the distance, read exactly as a float into its own
            // field, matching what callText writes; every other argument is a 32-bit whole number,
            // hex allowed.
            if (entry.call == frame::Call::SetBeaconData && i == 2)
                call.distance = parseFloatExact(words[2 + i], "a distance");
            else
                call.values[i] = parseInt(words[2 + i], "an argument");
        }
        return;
    }
    std::string names;
    for (const frame::CallInfo& entry : frame::kCalls)
        names += (names.empty() ? "" : ", ") + std::string(entry.name);
    refuse("expected an entry point (" + names + "), got " + quoted(words[1]));
}

void parseKeys(const Words& words, std::vector<std::pair<int, std::uint8_t>>& keys) {
    if (words.size() < 2) refuse("expected 'keys KEY=STATE ...'");
    // Emptied because the statement's vector still holds the previous keys line; pairs keep the
    // order written.
    keys.clear();
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string_view word = words[i];
        const std::size_t equals = word.find('=');
        if (equals == std::string_view::npos) refuse("expected KEY=STATE, got " + quoted(word));
        const std::int32_t key = parseInt(word.substr(0, equals), "a virtual-key code");
        const std::int32_t state = parseInt(word.substr(equals + 1), "a key state");
        if (key < 0 || key > 255 || state < 0 || state > 255)
            refuse("key codes and states are 0x00 to 0xFF, got " + quoted(word));
        keys.emplace_back(key, static_cast<std::uint8_t>(state));
    }
}

// One SLOT=VALUE of a list, the slot within 0 to 255.
std::pair<int, std::int32_t> parseSlotValue(std::string_view word) {
    const std::size_t equals = word.find('=');
    if (equals == std::string_view::npos) refuse("expected SLOT=VALUE, got " + quoted(word));
    const std::int32_t slot = parseInt(word.substr(0, equals), "a slot");
    // Only the slot is range-checked; the value may be any 32-bit whole number.
    if (slot < 0 || slot >= frame::kSlotCount) refuse("expected a slot 0 to 255, got " + quoted(word));
    return {slot, parseInt(word.substr(equals + 1), "a slot value")};
}

// A frame's "panel same", or "panel SLOT=VALUE ..." with rising slots, from words[i] on, up to the
// next list's name. The list holds the frame before's: "same" leaves it.
void parseWrites(const Words& words, std::size_t& i, SlotWrites& writes) {
    // "same" only consumes its word: the list still holds what the previous frame set, since only
    // frame lines write it.
    if (i < words.size() && words[i] == "same") {
        ++i;
        return;
    }
    writes.clear();
    // Stops at the next list name, which the caller reads; a list name right away leaves the list
    // empty, so no slot changed.
    while (i < words.size() && words[i] != "panel" && words[i] != "sound") {
        const auto write = parseSlotValue(words[i]);
        // Strictly rising, so a repeat fails too: "2=1 2=5" and "3=1 2=5" are both refused.
        if (!writes.empty() && writes.back().first >= write.first)
            refuse("slots must rise, got " + quoted(words[i]));
        writes.push_back(write);
        ++i;
    }
}

// "host panel SLOT=VALUE ... sound SLOT=VALUE ...": either list, not neither; a slot once per list.
void parseHost(const Words& words, SlotWrites& panel, SlotWrites& sound) {
    const char* form = "expected 'host panel SLOT=VALUE ... sound SLOT=VALUE ...' (either list, or both)";
    panel.clear();
    sound.clear();
    std::size_t i = 1;
    bool panelGiven = false;
    bool soundGiven = false;
    while (i < words.size()) {
        const std::string_view list = words[i++];
        // A panel list is taken only first: after a sound list "panel" fails both tests, as does a
        // second list of either kind, so "host sound 1=2 panel 3=4" is refused.
        const bool isPanel = list == "panel" && !panelGiven && !soundGiven;
        if (!isPanel && (list != "sound" || soundGiven)) refuse(form);
        (isPanel ? panelGiven : soundGiven) = true;
        SlotWrites& into = isPanel ? panel : sound;
        // Host slots need not rise; a bitset per list catches a repeat, and the writes keep the
        // order given.
        std::bitset<frame::kSlotCount> given;
        while (i < words.size() && words[i] != "panel" && words[i] != "sound") {
            const auto write = parseSlotValue(words[i]);
            if (given[static_cast<std::size_t>(write.first)])
                refuse("slot " + std::to_string(write.first) + " is given twice in one list");
            given.set(static_cast<std::size_t>(write.first));
            into.push_back(write);
            ++i;
        }
        if (into.empty()) refuse(form);
    }
    // A bare "host" never enters the loop and is refused here.
    if (!panelGiven && !soundGiven) refuse(form);
}

// The frame's state: the nine numbers after its time, in the order the recorder writes them.
void parseState(const Words& words, frame::VehicleState& s) {
    // parseFrame has checked for at least 16 words, so words[2] to words[10] exist; s.time is the
    // vehicle's clock, apart from the frame's scenario time.
    s.position = parseDoubleExact(words[2], "a position");
    s.speed = parseFloatExact(words[3], "a speed");
    s.time = parseInt(words[4], "a clock in ms");
    s.bcPressure = parseFloatExact(words[5], "a pressure");
    s.mrPressure = parseFloatExact(words[6], "a pressure");
    s.erPressure = parseFloatExact(words[7], "a pressure");
    s.bpPressure = parseFloatExact(words[8], "a pressure");
    s.sapPressure = parseFloatExact(words[9], "a pressure");
    s.current = parseFloatExact(words[10], "a current");
}

// "ended frames=N lost=M".
void parseEnded(const Words& words, RecordedStatement& s) {
    const char* form = "expected 'ended frames=N lost=M'";
    if (words.size() != 3 || !words[1].starts_with("frames=") || !words[2].starts_with("lost=")) refuse(form);
    // Past the 7-character "frames=" and the 5-character "lost="; count takes the end's total of
    // lost records, which incomplete() compares with the sum of the lost lines.
    s.endedFrames = parseCount(words[1].substr(7), "a number of frames");
    s.count = parseCount(words[2].substr(5), "a number of records");
}

}  // namespace

bool isRecordingWord(std::string_view word) {
    for (const std::string_view known : kRecordingWords) {
        if (word == known) return true;
    }
    return false;
}

void RecordingParser::parseFrame(const Words& words) {
    const char* form =
        "expected 'frame TIMEms POSITION SPEED CLOCK BC MR ER BP SAP CURRENT expect BRAKE POWER "
        "REVERSER CONSTANTSPEED [panel ...] [sound ...]'";
    // Sixteen words at least: "frame", the time, nine state numbers (2 to 10), "expect" at 11 and
    // the handles at 12 to 15.
    if (words.size() < 16 || words[11] != "expect") refuse(form);
    RecordedFrame& frame = statement_.frame;
    const std::string_view time = words[1];
    // "100ms" gives 100; "ms" alone is refused by the size test.
    if (time.size() < 3 || !time.ends_with("ms")) refuse(form);
    frame.timeMs = parseInt(time.substr(0, time.size() - 2), "a time in ms");
    if (frame.timeMs < 0) refuse("a frame time must not be negative");
    // lastTimeMs_ starts at -1, so a first frame at 0 passes; equal times are allowed, and only a
    // step back is refused.
    if (frame.timeMs < lastTimeMs_)
        refuse("frame times must not go back (the last was " + std::to_string(lastTimeMs_) + "ms)");
    parseState(words, frame.state);
    frame.handles = {parseInt(words[12], "a brake notch"), parseInt(words[13], "a power notch"),
                     parseInt(words[14], "a reverser position"),
                     parseInt(words[15], "a constant-speed command")};
    std::size_t i = 16;
    bool panel = false;
    bool sound = false;
    while (i < words.size()) {
        const std::string_view list = words[i++];
        // Panel before sound, each at most once: "sound ... panel ..." and a repeated list are
        // refused.
        if (list == "panel" && !panel && !sound) {
            parseWrites(words, i, frame.panel);
            panel = true;
        } else if (list == "sound" && !sound) {
            parseWrites(words, i, frame.sound);
            sound = true;
        } else {
            refuse("expected 'panel' then 'sound' lists after the handles, got " + quoted(list));
        }
    }
    // A list left out: no slot written (changed) in this frame.
    if (!panel) frame.panel.clear();
    if (!sound) frame.sound.clear();
    // Set only after the whole line is read, so a refused frame does not move the bound the next
    // frame is checked against.
    lastTimeMs_ = frame.timeMs;
}

const RecordedStatement& RecordingParser::parse(const Words& words, int line) {
    RecordedStatement& s = statement_;
    s.line = line;
    const std::string_view word = words[0];
    if (word == "frame") {
        s.kind = RecordedStatement::Kind::Frame;
        s.frame.line = line;
        parseFrame(words);
    } else if (word == "call") {
        s.kind = RecordedStatement::Kind::Call;
        parseCall(words, s.call);
    } else if (word == "keys") {
        s.kind = RecordedStatement::Kind::Keys;
        parseKeys(words, s.keys);
    } else if (word == "recording") {
        if (words.size() != 2) refuse("expected 'recording VERSION'");
        s.kind = RecordedStatement::Kind::Version;
        s.version = parseInt(words[1], "a version");
        if (s.version < 1) refuse("expected a version from 1, got " + quoted(words[1]));
        // version_ gates the branches below: in version 1 "host", "lost" and "ended" are refused,
        // while frame, call and keys are read in either version. That the version line comes first
        // is checked by RecordingScan::add.
        version_ = s.version;
    } else if (version_ < 2) {
        refuse(quoted(word) +
               " belongs to the second version of the recording form, whose first statement "
               "is 'recording 2'");
    } else if (word == "host") {
        s.kind = RecordedStatement::Kind::Host;
        parseHost(words, s.hostPanel, s.hostSound);
    } else if (word == "lost") {
        if (words.size() != 2) refuse("expected 'lost N'");
        s.kind = RecordedStatement::Kind::Lost;
        s.count = parseCount(words[1], "a number of records");
    } else {
        s.kind = RecordedStatement::Kind::Ended;
        parseEnded(words, s);
    }
    return s;
}

std::vector<RecordedFrame> recordedFrames(std::string_view text) {
    std::vector<RecordedFrame> frames;
    LineReader reader(text);
    RecordingParser parser;
    std::vector<std::string_view> words;
    std::string_view line;
    while (reader.next(line) == LineReader::Result::Line) {
        splitWords(line, words);
        // Only frame and version lines are parsed; a version 2 file's host and lost lines are
        // skipped, yet "same" still repeats the previous frame's lists, which the parser keeps.
        if (words.empty() || (words[0] != "frame" && words[0] != "recording")) continue;
        const RecordedStatement& statement = parser.parse(words, reader.number());
        if (statement.kind == RecordedStatement::Kind::Frame) frames.push_back(statement.frame);
    }
    return frames;
}

// ---- Texts ----------------------------------------------------------------------------------

std::string callText(const CallArguments& call) {
    const frame::CallInfo info = frame::callInfo(call.call);
    std::string text = info.name;
    // A result is what the call is checked against, not part of the call.
    if (call.call == frame::Call::GetPluginVersion) return text;
    for (std::size_t i = 0; i < info.values; ++i) {
        text += ' ';
        // The distance goes through to_chars in its shortest form that reads back to the same
        // float, so parseFloatExact restores it exactly.
        if (call.call == frame::Call::SetBeaconData && i == 2) {
            char number[64];
            const auto result = std::to_chars(number, number + sizeof number, call.distance);
            text.append(number, result.ptr);
        } else {
            text += std::to_string(call.values[i]);
        }
    }
    return text;
}

std::string keyText(int key, std::uint8_t state) {
    static const char digits[] = "0123456789ABCDEF";
    const auto hex = [](unsigned value) {
        return std::string("0x") + digits[(value >> 4) & 0xF] + digits[value & 0xF];
    };
    // Letters and digits stand for themselves: key 0x45 at 0x80 gives "key E down", and key 20 at
    // 0x81 gives "key 0x14 = 0x81". hex keeps only the low byte, and parseKeys keeps keys within 0
    // to 255.
    const bool plain = (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9');
    std::string text =
        "key " + (plain ? std::string(1, static_cast<char>(key)) : hex(static_cast<unsigned>(key)));
    if (state == 0x80) return text + " down";
    if (state == 0x00) return text + " up";
    return text + " = " + hex(state);
}

// ---- The first reading ----------------------------------------------------------------------

std::string RecordingInfo::incomplete() const {
    // Version 1 has no end or loss lines to judge by, so it is never called incomplete; each fault
    // adds a phrase, joined with "; ".
    if (version < 2) return {};
    std::string why;
    const auto add = [&](const std::string& part) { why += (why.empty() ? "" : "; ") + part; };
    if (lost > 0)
        add(std::to_string(lost) + " record(s) lost (the first loss at line " +
            std::to_string(firstLostLine) + "): the replay differs from there on");
    if (endedLine == 0) {
        add("its session never ended: no 'ended' line after line " + std::to_string(lastLine) +
            " (the simulator stopped, or the file was cut short)");
    } else if (endedFrames != static_cast<std::uint64_t>(frames) || endedLost != lost) {
        add("its end (line " + std::to_string(endedLine) + ") says " + std::to_string(endedFrames) +
            " frame(s) and " + std::to_string(endedLost) + " record(s) lost, but it holds " +
            std::to_string(frames) + " frame(s) and says of " + std::to_string(lost) + " lost");
    }
    if (tornLine > 0)
        add("its last line (" + std::to_string(tornLine) +
            ") was cut short by an interrupted write and was not read");
    return why;
}

void RecordingScan::setUpLine(int number) {
    // Seeing a statement makes a later "recording" line refused in add. The order rule holds only
    // in version 2, and version() reaches 2 only after "recording 2" is parsed.
    statementSeen_ = true;
    if (bodySeen_ && parser_.version() >= 2)
        diagnostics_.add(number,
                         "title, plugin and ini come before the recording's first call, host, keys or frame");
}

bool RecordingScan::add(const Words& words, std::string_view line, int number) {
    // Version 0 means no recording line yet; the first makes the file a version 1 recording, until
    // a version line says otherwise, and marks where its statements begin.
    if (info_.version == 0) {
        info_.version = 1;
        info_.firstLine = number;
    }
    // After the end, every line is reported unparsed; reading goes on until the diagnostics stop
    // it.
    if (info_.endedLine > 0) {
        diagnostics_.add(
            number, "nothing comes after the recording's end (line " + std::to_string(info_.endedLine) + ")");
        return !diagnostics_.stopped();
    }
    try {
        const RecordedStatement& s = parser_.parse(words, number);
        if (s.kind == RecordedStatement::Kind::Version) {
            // A version line passes only while no other statement or scenario line has been seen;
            // the refusal is caught below and reported like any parse error.
            if (statementSeen_) refuse("'recording' is the first statement of a recording");
            info_.version = s.version;
            // A version above kRecordingVersion is kept in info_ and stops the reading.
            if (s.version > kRecordingVersion) {
                diagnostics_.add(number, "this recording is of version " + std::to_string(s.version) +
                                             " of the form; this bench reads versions 1 to " +
                                             std::to_string(kRecordingVersion) +
                                             ": replay it with a newer bench");
                return false;
            }
        }
        statementSeen_ = true;
        count(s);
    } catch (const BenchError& error) {
        // The statement is not counted; the error's first line is reported with the line trimmed
        // of trailing blanks, and reading goes on.
        const std::string_view shownLine = line.substr(0, line.find_last_not_of(" \t") + 1);
        diagnostics_.add(number, error.lines().front() + " in " + quoted(shownLine));
    }
    // Checked after every statement, so the reading ends as soon as the frame cap is passed.
    if (info_.frames > kMaxFrames) {
        diagnostics_.add(number, "the recording has more than " + std::to_string(kMaxFrames) +
                                     " frames, the most one run may have");
        return false;
    }
    return !diagnostics_.stopped();
}

void RecordingScan::count(const RecordedStatement& s) {
    switch (s.kind) {
        case RecordedStatement::Kind::Frame:
            // The first frame gives the clock, not a step. Later steps are tallied by
            // milliseconds: frames at 0, 20, 40 and 100 give steps_[20] = 2 and steps_[60] = 1; a
            // zero step or one over 1000 ms is not tallied.
            if (info_.frames == 0) {
                info_.firstClock = s.frame.state.time;
            } else {
                const std::int64_t step = static_cast<std::int64_t>(s.frame.timeMs) - lastTimeMs_;
                if (step >= 1 && step < static_cast<std::int64_t>(steps_.size()))
                    ++steps_[static_cast<std::size_t>(step)];
            }
            lastTimeMs_ = s.frame.timeMs;
            ++info_.frames;
            bodySeen_ = true;
            break;
        case RecordedStatement::Kind::Call:
            ++info_.calls;
            bodySeen_ = true;
            break;
        case RecordedStatement::Kind::Keys:
        case RecordedStatement::Kind::Host:
            bodySeen_ = true;
            break;
        case RecordedStatement::Kind::Lost:
            // The first loss's line is kept for the summary; counts add up over all lost lines.
            if (info_.lost == 0) info_.firstLostLine = s.line;
            info_.lost += s.count;
            break;
        case RecordedStatement::Kind::Ended:
            info_.endedLine = s.line;
            info_.endedFrames = s.endedFrames;
            info_.endedLost = s.count;
            break;
        case RecordedStatement::Kind::Version:
            break;
    }
}

void RecordingScan::finish(int lastLine) {
    info_.lastLine = lastLine;
    std::uint32_t most = 0;
    // The most frequent step wins, a tie going to the shorter one through the strict comparison:
    // the example in count gives 20. With fewer than two frames nothing is tallied and stepMs is
    // left as it was.
    for (std::size_t step = 1; step < steps_.size(); ++step) {
        if (steps_[step] > most) {
            most = steps_[step];
            info_.stepMs = static_cast<std::int32_t>(step);
        }
    }
}

}  // namespace bench
