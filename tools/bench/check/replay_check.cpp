// See tools/bench/check/replay_check.h.
#include "tools/bench/check/replay_check.h"

#include "tools/bench/error.h"
#include "tools/bench/numbers_text.h"

namespace bench {
namespace {

// The differences of one frame: the first one's text, and how many.
struct Differences {
    std::string first;
    int count = 0;
    // Only the first difference's text is kept, while each call counts, so the frame gets one
    // message that names the first and how many follow. Adding "a", "b" and "c" leaves first "a"
    // and count 3, which shows as "(and 2 more in this frame)".
    void add(const std::string& what) {
        if (count++ == 0) first = what;
    }
};

// The words of a difference: the first version lists the slots written into marked arrays, the
// second the slots whose value changed.
struct SlotWords {
    // Used in two ways: as what a slot got when the recording expected it but the replay left it,
    // and as what the recording expected when the replay wrote a slot it did not list.
    const char* none;  // "untouched", "unchanged"
    const char* some;  // "written", "changed to"
};

// The expected and actual slots of one array in one frame. The usual frame agrees: the same count
// of slots, each expected one written with its value, and no text is made.
void compareWrites(const char* name, const SlotWrites& expected, const FrameRecord& got, bool panel,
                   const SlotWords& words, Differences& d) {
    // The flag picks either the panel or the sound arrays of the replayed frame; written is the
    // bitset of slots marked in this frame, values the numbers in them.
    const auto& written = panel ? got.panelWritten : got.soundWritten;
    const auto& values = panel ? got.panel : got.sound;
    // The quick pass builds no text: the counts of written and expected slots must match, and each
    // expected slot must be written with its recorded value.
    bool agree = written.count() == expected.size();
    for (std::size_t i = 0; agree && i < expected.size(); ++i) {
        // The recorded slot indexes the bitset directly, so it has to lie below frame::kSlotCount.
        const auto slot = static_cast<std::size_t>(expected[i].first);
        agree = written[slot] && values[slot] == expected[i].second;
    }
    if (agree) return;
    // The expected slots are collected here so that the loop below can find slots the replay wrote
    // that the recording did not list.
    std::bitset<frame::kSlotCount> wanted;
    for (const auto& [slot, value] : expected) {
        const auto at = static_cast<std::size_t>(slot);
        wanted.set(at);
        const std::string label =
            std::string(name) + " " + std::to_string(slot) + ": expected " + std::to_string(value);
        // For an expected panel 3 = 1, a replay that left slot 3 gives "panel 3: expected 1, got
        // untouched", and one that wrote 0 there gives "panel 3: expected 1, got 0".
        if (!written[at])
            d.add(label + ", got " + words.none);
        else if (values[at] != value)
            d.add(label + ", got " + std::to_string(values[at]));
    }
    // Catches extra writes: if the replay wrote sound 7 = 2 and the recording did not list slot 7,
    // version 1 reads "sound 7: expected untouched, got written 2".
    for (std::size_t slot = 0; slot < wanted.size(); ++slot) {
        if (written[slot] && !wanted[slot])
            d.add(std::string(name) + " " + std::to_string(slot) + ": expected " + words.none + ", got " +
                  words.some + " " + std::to_string(values[slot]));
    }
}

}  // namespace

// An empty string means the call agreed; checkReplayFrame drops empty results, so only mismatches
// reach the list.
std::string callDifference(const std::string& file, const CallResult& result) {
    if (result.want == result.got) return {};
    return located(file, result.line,
                   std::string(frame::callInfo(result.call).name) + ": expected " +
                       std::to_string(result.want) + ", got " + std::to_string(result.got));
}

void checkReplayFrame(const Scenario& scenario, const FrameRecord& got,
                      std::vector<std::string>& differences) {
    // Call differences are pushed one per call, ahead of the frame's single output message.
    for (const CallResult& result : got.callResults) {
        std::string difference = callDifference(scenario.file, result);
        if (!difference.empty()) differences.push_back(std::move(difference));
    }
    // Without a recorded frame to compare with, only the call results are checked.
    if (got.recorded == nullptr) return;
    const RecordedFrame& want = *got.recorded;
    Differences d;
    // Only the rows of kOutputWords marked as handles are compared, and each side is read by
    // handleValue from its own handles.
    for (const OutputWord& output : kOutputWords) {
        if (!output.handle) continue;
        const std::int32_t wanted = handleValue(want.handles, output.output);
        const std::int32_t returned = handleValue(got.handles, output.output);
        if (wanted != returned)
            d.add(std::string(output.word) + ": expected " + std::to_string(wanted) + ", got " +
                  std::to_string(returned));
    }
    // A recording of version 2 or later lists changed slots rather than written ones, so the words
    // of the message follow its version.
    const SlotWords words = scenario.recording.version >= 2 ? SlotWords{"unchanged", "changed to"}
                                                            : SlotWords{"untouched", "written"};
    // Handles are compared first, then panel, then sound, so d.first is the earliest difference in
    // that order.
    compareWrites("panel", want.panel, got, true, words, d);
    compareWrites("sound", want.sound, got, false, words, d);
    if (d.count == 0) return;
    // got.index counts from zero, but the message counts from one: index 0 is shown as "frame 1".
    differences.push_back(located(
        scenario.file, want.line,
        "frame " + std::to_string(got.index + 1) + " at " + secondsShown(want.timeMs) + ": " + d.first +
            (d.count > 1 ? " (and " + std::to_string(d.count - 1) + " more in this frame)" : "")));
}

std::string replaySummary(const Scenario& scenario, std::int64_t differences, const std::string& first) {
    const std::string frames = std::to_string(scenario.recording.frames);
    std::string summary =
        differences == 0
            ? "replay matches the recording in all " + frames + " frame(s)"
            : std::to_string(differences) + " difference(s) from the recording in " + frames + " frame(s)";
    const std::string incomplete = scenario.recording.incomplete();
    // The reason a recording is incomplete is added whether or not the replay matched, and always
    // before the first difference.
    if (!incomplete.empty()) summary += ", but the recording is incomplete: " + incomplete;
    if (differences > 0) summary += "; the first: " + first;
    return summary;
}

int replayStatus(const Scenario& scenario, std::int64_t differences) {
    // A difference outweighs an incomplete recording: kIncomplete is given only when nothing
    // differed.
    if (differences > 0) return kFailed;
    return scenario.recording.incomplete().empty() ? kPassed : kIncomplete;
}

}  // namespace bench
