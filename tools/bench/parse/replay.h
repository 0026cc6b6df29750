// The replay form of a scenario: what the recorder writes (docs/recorder.md). Instead of keyframes
// and timed events it lists, in the order the host made them, every call with its exact arguments,
// the keyboard changes, the host's changes of its arrays and every frame's exact vehicle state,
// each frame with the outputs the plug-in gave: the four handles and its panel and sound slots.
//
// A recording is read as it is run, never held: the parser here turns one line into one statement,
// reusing its storage, and a first reading checks the whole file (RecordingScan) before a second
// one runs it (run/replayed.cpp).
//
// Two versions of the form. The first (no "recording" line) lists the slots the plug-in wrote into
// arrays filled with a mark; the second ("recording 2" at the top) lists the slots its Elapse
// changed in the host's own arrays, with "host" lines for the host's changes between frames, "lost"
// where records were lost and "ended" at the end of a session that ended.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frame/host.h"
#include "tools/bench/vocabulary.h"

namespace host {
class TempFolder;
}

namespace bench {

// The highest version of the form this bench reads.
inline constexpr int kRecordingVersion = 2;

using SlotWrites = std::vector<std::pair<int, std::int32_t>>;  // (slot, value)

// One frame as the recording gives it.
struct RecordedFrame {
    std::int32_t timeMs = 0;  // the scenario time the recorder gave the frame
    int line = 0;
    frame::VehicleState state{};
    frame::Handles handles{};  // expected
    SlotWrites panel;          // expected: exactly these slots written (changed), in slot order
    SlotWrites sound;
};

// One statement of a recording's body, as the parser leaves it; its storage is reused line by line.
struct RecordedStatement {
    enum class Kind { Version, Call, Keys, Host, Frame, Lost, Ended };
    Kind kind = Kind::Frame;
    int line = 0;
    int version = 0;                                 // Version
    CallArguments call;                              // Call
    std::vector<std::pair<int, std::uint8_t>> keys;  // Keys: (virtual key, state byte)
    SlotWrites hostPanel;                            // Host: the slots the host set, in the order given
    SlotWrites hostSound;
    RecordedFrame frame;            // Frame
    std::uint64_t count = 0;        // Lost: records lost here; Ended: records lost in all
    std::uint64_t endedFrames = 0;  // Ended
};

// Whether a line's first word starts a statement of a recording's body (or its version line).
bool isRecordingWord(std::string_view word);

// Reads the statements of a recording one line at a time. "same" repeats the frame before's lists,
// which the statement's frame still holds: only a frame line changes it.
class RecordingParser {
public:
    // The version the recording says it is (1 until a "recording" line says otherwise).
    int version() const { return version_; }
    // Parses the line's words (words[0] a recording word) into the statement it returns, valid
    // until the next call. Refuses a bad line with a BenchError.
    const RecordedStatement& parse(const std::vector<std::string_view>& words, int line);

private:
    void parseFrame(const std::vector<std::string_view>& words);
    RecordedStatement statement_;
    std::int32_t lastTimeMs_ = -1;
    int version_ = 1;
};

// A call's text as the timeline, the CSV and the chart show it: its name and arguments, written
// from their values ("SetBeaconData 87 1 125.5 -300"); a result (GetPluginVersion's) is left out.
std::string callText(const CallArguments& call);
// A key's change as shown: "key E down", "key 0x14 up", "key 0x14 = 0x81".
std::string keyText(int key, std::uint8_t state);

// The frames of a recording held in memory, kept whole: for tests and tools that look at a short
// recording's states. Refuses a bad frame with a BenchError; skips every other line.
std::vector<RecordedFrame> recordedFrames(std::string_view text);

// Where a recording is read again for its run: the text held in memory, or a stream (a file, or
// standard input kept in a file), up to the bytes the first reading checked.
struct RecordingInput {
    // The folder first: it goes after the file in it is closed.
    std::shared_ptr<host::TempFolder> spool;  // the folder standard input was kept in
    std::shared_ptr<std::FILE> file;
    std::shared_ptr<const std::string> text;
    std::uint64_t bytes = 0;
};

// What the first reading found in a recording: its version, its frames and its end.
struct RecordingInfo {
    int version = 0;    // 0: no recording (a written scenario); 1 or 2
    int firstLine = 0;  // its first statement of the replay form
    std::int64_t frames = 0;
    std::int64_t calls = 0;
    std::int32_t firstClock = 0;  // the time field of its first frame
    std::int32_t stepMs = 0;      // the most common step between two frames (0 with one frame)
    std::uint64_t lost = 0;       // records lost, by its "lost" lines
    int firstLostLine = 0;
    int endedLine = 0;  // its "ended" line; 0: the session never ended
    std::uint64_t endedFrames = 0, endedLost = 0;
    int tornLine = 0;  // a last line without its line ending, not read
    int lastLine = 0;  // the last line read
    RecordingInput input;

    // Why the recording is incomplete (records lost, no end, a torn last line, an end that does not
    // match what it holds), as one phrase for a summary; empty for a complete recording or one of
    // the first version, which has no end to tell.
    std::string incomplete() const;
};

class Diagnostics;

// The first reading of a recording: checks every statement, in order, and gathers what the run
// and its outputs need to know beforehand (RecordingInfo). Lines that are not the recording's own
// (title, plugin, ini ...) go to the scenario parser; only the recording's statements come here.
class RecordingScan {
public:
    RecordingScan(RecordingInfo& info, Diagnostics& diagnostics) : info_(info), diagnostics_(diagnostics) {}
    // One statement: parsed, checked against what came before, counted. A bad one is added to the
    // diagnostics. False when the reading must stop (an unknown version, too many frames).
    bool add(const std::vector<std::string_view>& words, std::string_view line, int number);
    // Whether the version says that a last line without its ending is a torn write, not read.
    bool dropsTornLine() const { return parser_.version() >= 2; }
    // A line of the scenario form (title, plugin, ini ...) at `number`: in the second version these
    // come before the recording's first call, host, keys or frame.
    void setUpLine(int number);
    // After the last line: the step, and the checks that need the whole file.
    void finish(int lastLine);
    // The time of the last frame read.
    std::int32_t lastTimeMs() const { return lastTimeMs_; }

private:
    void count(const RecordedStatement& s);
    RecordingInfo& info_;
    Diagnostics& diagnostics_;
    RecordingParser parser_;
    bool statementSeen_ = false;  // any statement but the version line
    bool bodySeen_ = false;       // a call, host, keys or frame
    std::int32_t lastTimeMs_ = 0;
    // How often each step between frames came, up to a second; longer ones are not the step.
    std::array<std::uint32_t, 1001> steps_{};
};

}  // namespace bench
