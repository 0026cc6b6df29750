// A recording's replay as it is read and run: the second version of the form hands the plug-in the
// host's arrays as the host held them and compares what its Elapse changed; a recording that lost
// records, never ended or was cut short says so in its summary and its status; bad lines are
// refused in a bounded number of messages, and the calls of a frame are listed in bounded room.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/bench/check/checker.h"
#include "tools/bench/parse/scenario.h"
#include "tools/bench/run/runner.h"

namespace {

// A fake plug-in made for a host of 1024 slots, which reads its arrays: panel 1 shows panel 0 (as
// the host set it) plus one, sound 2 is played once in every frame (the host sets it back to keep,
// or not), slot 1000 is written. It counts its HornBlow calls.
struct Reader {
    static inline int horns = 0;
    static void ATS_CALL Nothing() {}
    static std::int32_t ATS_CALL Version() { return 0x20000; }
    static void ATS_CALL Spec(frame::VehicleSpec) {}
    static void ATS_CALL Int(std::int32_t) {}
    static void ATS_CALL Horn(std::int32_t) { ++horns; }
    static void ATS_CALL Beacon(frame::BeaconData) {}
    static frame::Handles ATS_CALL Elapse(frame::VehicleState, std::int32_t* panel, std::int32_t* sound) {
        panel[1] = panel[0] + 1;
        sound[2] = frame::SoundOnce;
        panel[1000] = 7;
        return {0, 0, 0, 0};
    }
    static host::EntryPoints api() {
        horns = 0;
        return {Nothing, Nothing, Version, Spec, Int,     Elapse,  Int, Int,
                Int,     Int,     Int,     Horn, Nothing, Nothing, Int, Beacon};
    }
};

const std::string kZeroState = " 0 0 0 0 0 0 0 0 0 expect 0 0 0 0";

// The host sets panel 0 before the first frame; the plug-in's writes of the same value in the
// second frame change nothing; then the host sets sound 2 back to keep and panel 0 anew.
const std::string kSecondVersion =
    "recording 2\n"
    "plugin Reader\n"
    "host panel 0=41\n"
    "frame 0ms" +
    kZeroState + " panel 1=42 sound 2=1\n" + "frame 16ms" + kZeroState + "\n" +
    "host panel 0=9 sound 2=2\n"
    "frame 33ms" +
    kZeroState + " panel 1=10 sound 2=1\n" + "ended frames=3 lost=0\n";

struct Replayed {
    int status;
    std::string summary;
    std::vector<std::string> failures;
};

Replayed replay(const std::string& text) {
    const bench::ParseResult parsed = bench::parseScenario(text, "r.scn");
    EXPECT_TRUE(parsed.errors.empty()) << (parsed.errors.empty() ? "" : parsed.errors.front());
    bench::Checker checker(parsed.scenario);
    checker.end(
        bench::run(parsed.scenario, Reader::api(), [&](const bench::FrameRecord& r) { checker.frame(r); }));
    return {checker.status(), checker.replaySummary(), checker.failures()};
}

TEST(SecondVersion, HandsThePluginTheHostsArraysAndComparesWhatItChanged) {
    const Replayed same = replay(kSecondVersion);
    EXPECT_EQ(same.status, bench::kPassed) << same.summary;
    EXPECT_EQ(same.summary, "replay matches the recording in all 3 frame(s)");
    // Listed as the first version lists it (the slot written in every frame), it differs: the
    // plug-in wrote the value the slot held, which changes nothing.
    std::string written = kSecondVersion;
    written.replace(written.find("frame 16ms" + kZeroState) + 10 + kZeroState.size(), 0, " sound 2=1");
    const Replayed differs = replay(written);
    EXPECT_EQ(differs.status, bench::kFailed);
    EXPECT_EQ(differs.failures,
              std::vector<std::string>{"r.scn:5: frame 2 at 0.016 s: sound 2: expected 1, got unchanged"});
}

TEST(SecondVersion, ARecordingThatIsNotWholeSaysWhyInItsSummaryAndStatus) {
    const std::string head = "recording 2\nplugin Reader\n";
    const std::string frame = "frame 0ms" + kZeroState + " panel 1=1 sound 2=1\n";
    const struct {
        const char* name;
        std::string text;
        int status;
        std::string said;  // in the summary
    } rows[] = {
        {"whole", head + frame + "ended frames=1 lost=0\n", bench::kPassed, "in all 1 frame(s)"},
        {"never ended", head + frame, bench::kIncomplete, "its session never ended"},
        {"records lost", head + "lost 3\n" + frame + "ended frames=1 lost=3\n", bench::kIncomplete,
         "3 record(s) lost (the first loss at line 3)"},
        {"its end line torn", head + frame + "ended frames=1 lo", bench::kIncomplete,
         "its last line (4) was cut short by an interrupted write and was not read"},
        {"a frame torn: the frames before it replayed", head + frame + "frame 16ms 0 0", bench::kIncomplete,
         "all 1 frame(s), but the recording is incomplete"},
        {"an end that does not match", head + frame + "ended frames=2 lost=0\n", bench::kIncomplete,
         "says 2 frame(s) and 0 record(s) lost, but it holds 1 frame(s)"},
        {"a difference beside", head + "frame 0ms" + kZeroState + " panel 1=5 sound 2=1\n", bench::kFailed,
         "1 difference(s) from the recording in 1 frame(s), but the recording is incomplete"},
        {"the first version has no end to tell",
         "plugin Reader\nframe 0ms 0 0 0 0 0 0 0 0 0 expect 0 0 0 0 "
         "panel 1=2054847099 sound 2=1\n",
         bench::kPassed, "in all 1 frame(s)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Replayed got = replay(row.text);
        EXPECT_EQ(got.status, row.status) << got.summary;
        EXPECT_NE(got.summary.find(row.said), std::string::npos) << got.summary;
    }
}

// The first version's recorder noted its losses in comments: counted for what made the recording
// (bench --record says so), while its replay stays as it always was.
TEST(FirstVersion, ItsLossesAreCountedButItsReplayIsAsBefore) {
    const bench::ParseResult parsed = bench::parseScenario(
        "plugin Reader\n# 5 record(s) lost here: the buffer was full. The replay differs from this point "
        "on.\n"
        "# 2 record(s) lost here: the buffer was full. The replay differs from this point on.\n"
        "# 7 record(s) lost, and more\nframe 0ms" +
            kZeroState + "\n",
        "r.scn");
    ASSERT_TRUE(parsed.errors.empty()) << parsed.errors.front();
    EXPECT_EQ(parsed.scenario.recording.lost, 7u);
    EXPECT_EQ(parsed.scenario.recording.incomplete(), "");
}

TEST(SecondVersion, RefusesBadLinesNamingFileAndLine) {
    const std::string frame = "frame 0ms" + kZeroState + "\n";
    const struct {
        const char* name;
        std::string text;
        std::string error;
    } rows[] = {
        {"a later version", "recording 3\nplugin Reader\n" + frame,
         "r.scn:1: this recording is of version 3 of the form; this bench reads versions 1 to 2"},
        {"the version after another statement", "plugin Reader\nrecording 2\n",
         "r.scn:2: 'recording' is the first statement of a recording"},
        {"a host line in the first version", "plugin Reader\nhost panel 1=1\n",
         "r.scn:2: 'host' belongs to the second version of the recording form"},
        {"a host line without a list", "recording 2\nplugin Reader\nhost\n", "r.scn:3: expected 'host panel"},
        {"a host list without a slot", "recording 2\nplugin Reader\nhost panel sound 1=1\n",
         "r.scn:3: expected 'host panel"},
        {"a slot twice in one list", "recording 2\nplugin Reader\nhost panel 1=1 1=2\n",
         "r.scn:3: slot 1 is given twice in one list"},
        {"a slot beyond 255", "recording 2\nplugin Reader\nhost sound 256=1\n",
         "r.scn:3: expected a slot 0 to 255"},
        {"a count that is no count", "recording 2\nplugin Reader\nlost -1\n",
         "r.scn:3: expected a number of records (a count from 0)"},
        {"an end without its counts", "recording 2\nplugin Reader\nended frames=1\n",
         "r.scn:3: expected 'ended frames=N lost=M'"},
        {"a statement after the end", "recording 2\nplugin Reader\nended frames=0 lost=0\n" + frame,
         "r.scn:4: nothing comes after the recording's end (line 3)"},
        {"a set-up line after the first frame", "recording 2\nplugin Reader\n" + frame + "ini [DATA]\n",
         "r.scn:4: title, plugin and ini come before"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const bench::ParseResult parsed = bench::parseScenario(row.text, "r.scn");
        ASSERT_FALSE(parsed.errors.empty());
        EXPECT_EQ(parsed.errors.front().rfind(row.error, 0), 0u) << parsed.errors.front();
    }
}

// A stranger's recording gives a screenful of errors, never a flood, and no line is held whole.
TEST(RecordingErrors, AreBoundedAsAScenariosAre) {
    std::string text = "plugin Reader\n";
    for (int i = 0; i < 1000; ++i) text += "frame x\n";
    const bench::ParseResult many = bench::parseScenario(text, "r.scn");
    EXPECT_EQ(many.errors.size(), bench::kMaxErrors);
    EXPECT_TRUE(many.stopped);
    const bench::ParseResult long_ =
        bench::parseScenario("plugin Reader\ncall " + std::string(3 << 20, 'x') + "\n", "r.scn");
    ASSERT_EQ(long_.errors.size(), 1u);
    EXPECT_EQ(long_.errors[0], "r.scn:2: a line longer than 1 MiB: not a scenario");
}

// Every call reaches the plug-in; a frame lists the first of them, and counts the rest.
TEST(RecordingCalls, ManyBeforeOneFrameAreAllMadeAndCounted) {
    std::string text = "recording 2\nplugin Reader\n";
    for (int i = 0; i < 100; ++i) text += "call HornBlow " + std::to_string(i) + "\n";
    text += "frame 0ms" + kZeroState + " panel 1=1 sound 2=1\nended frames=1 lost=0\n";
    const bench::ParseResult parsed = bench::parseScenario(text, "r.scn");
    ASSERT_TRUE(parsed.errors.empty()) << parsed.errors.front();
    std::size_t listed = 0;
    std::int64_t unlisted = 0;
    const std::vector<std::string> failures = [&] {
        bench::Checker checker(parsed.scenario);
        checker.end(bench::run(parsed.scenario, Reader::api(), [&](const bench::FrameRecord& r) {
            listed = r.events.size();
            unlisted = r.unlistedEvents;
            checker.frame(r);
        }));
        return checker.failures();
    }();
    EXPECT_TRUE(failures.empty()) << failures.front();
    EXPECT_EQ(Reader::horns, 100);
    EXPECT_EQ(static_cast<std::int64_t>(listed) + unlisted, 100);
    EXPECT_GT(unlisted, 0);
}

}  // namespace
