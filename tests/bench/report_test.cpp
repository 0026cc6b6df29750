// What the bench shows of a run, against a fake plug-in: the driver's handles beside the returned
// ones in the CSV, slot labels, the timeline's filters and its folding of a blinking lamp, and a
// chart of a long run that stays small and still shows a one-frame change. Then "bench ini": the
// keys each plug-in reads, as its own settings list has them, and what a file would make it misread.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "tools/bench/check/checker.h"
#include "tools/bench/check/ini_check.h"
#include "tools/bench/error.h"
#include "tools/bench/outputs/chart.h"
#include "tools/bench/outputs/csv.h"
#include "tools/bench/outputs/timeline.h"
#include "tools/bench/run/runner.h"
#include "tools/host/temp_folder.h"

namespace {

using bench::Scenario;

// A fake plug-in: returns the driver's power, brakes in notch 9 above 100 km/h whatever the driver
// asks, blinks panel slot 7 every 500 ms while the driver's power is 1, writes slot 8 only in the
// frame at 50 000 ms, and plays sound 3 once at each change of power.
struct Fake {
    // The driver's power notch as SetPower last stored it, shared by every run in the process
    // because it is a static member. Elapse returns it as the power handle and compares it with
    // lastPower to decide on sound 3.
    static inline std::int32_t power = 0;
    // Power as the previous Elapse saw it. It starts at 0, so a run whose driver never moves the
    // power plays sound 3 in no frame.
    static inline std::int32_t lastPower = 0;
    static void ATS_CALL Nothing() {}
    static std::int32_t ATS_CALL Version() { return 0x20000; }
    static void ATS_CALL Spec(frame::VehicleSpec) {}
    static void ATS_CALL Int(std::int32_t) {}
    static void ATS_CALL Beacon(frame::BeaconData) {}
    // The only entry point whose argument the fake keeps. Every other Int entry in the table that
    // api() returns discards its argument.
    static void ATS_CALL SetPower(std::int32_t notch) { power = notch; }
    static frame::Handles ATS_CALL Elapse(frame::VehicleState state, std::int32_t* panel,
                                          std::int32_t* sound) {
        // Lit only in the second half of each second while power is 1. Time 1500 gives 1500 % 1000
        // = 500, so the lamp is 1; time 2000 gives 0. The value therefore flips every 500 ms,
        // which is what the timeline folds.
        panel[7] = power == 1 && state.time % 1000 >= 500 ? 1 : 0;
        // Equal to 42 only when the frame's time is exactly 50 000 ms. A step that jumps over that
        // time never shows the value; with a 1 ms step it lasts exactly one frame.
        panel[8] = state.time == 50000 ? 42 : 0;
        // SoundOnce comes only in the first Elapse after power differs from the previous frame's.
        // Every later frame writes SoundKeep.
        sound[3] = power != lastPower ? frame::SoundOnce : frame::SoundKeep;
        lastPower = power;
        // Returns 9 in the first field above 100 km/h and 0 otherwise, whatever the driver asked.
        // The driver's power is passed through as given.
        return {static_cast<double>(state.speed) > 100.0 ? 9 : 0, power, 0, 0};
    }
    static host::EntryPoints api() {
        // Resets the shared statics before each run. Without it, power left at 2 by an earlier
        // test would make the next run's first frame play sound 3.
        power = lastPower = 0;
        return {Nothing, Nothing, Version, Spec, Int,     Elapse,  SetPower, Int,
                Int,     Int,     Int,     Int,  Nothing, Nothing, Int,      Beacon};
    }
};

// Parses under the name r.scn, which the expected messages and headers quote. A parse error fails
// the test, but the scenario is still returned so the rest of the test runs.
Scenario scenarioFrom(const std::string& text) {
    bench::ParseResult result = bench::parseScenario(text, "r.scn");
    EXPECT_TRUE(result.errors.empty()) << (result.errors.empty() ? "" : result.errors.front());
    return result.scenario;
}

// Runs the scenario against a freshly reset Fake and streams each frame record into a Timeline. It
// returns everything that was written, so tests can search the text.
std::string timeline(const Scenario& s, const bench::TimelineOptions& options) {
    std::ostringstream out;
    bench::Timeline timeline(out, s, options);
    bench::run(s, Fake::api(), [&](const bench::FrameRecord& r) { timeline.frame(r); });
    return out.str();
}

TEST(Csv, DriverHandlesBesideTheReturnedOnesAndSlotsByLabel) {
    const Scenario s = scenarioFrom(
        "plugin Fake\nend 1\nlabel panel 7 blink\nat 0 speed 120\nat 0.5 brake 2\nat 0.5 doors open\n");
    std::ostringstream out;
    // The run is kept whole here and written as CSV afterwards, not streamed frame by frame.
    bench::writeCsv(out, s, bench::run(s, Fake::api()));
    std::istringstream in(out.str());
    std::string header, first, sixth;
    std::getline(in, header);
    std::getline(in, first);
    // Five more reads leave `sixth` on the sixth data row. Counting frame 0 as the first row, rows
    // 0.1 s apart put it at 0.5 s, where the comment below places the driver's brake 2.
    for (int i = 0; i < 5; ++i) std::getline(in, sixth);
    // The driver's brake notch must sit directly beside the plug-in's, in that order.
    EXPECT_NE(header.find(",brake_driver_notch,brake_plugin_notch,"), std::string::npos) << header;
    // Panel 7 is named by its label as panel_7_blink, while unlabelled slot 8 keeps its bare name.
    // The calls column comes last.
    EXPECT_NE(header.find(",host_doors_open,panel_7_blink,panel_8,sound_3,calls"), std::string::npos)
        << header;
    // At 0.5 s the driver asks for brake 2; the plug-in returns 9 (above 100 km/h) throughout.
    EXPECT_NE(first.find(",0,0,0,9,0,0,0,0,"), std::string::npos) << first;
    EXPECT_NE(sixth.find(",0,0,2,9,0,0,0,1,"), std::string::npos) << sixth;
    // Both calls made at 0.5 s share one quoted cell, joined by "; " in the order the scenario
    // lists them.
    EXPECT_NE(sixth.find("\"SetBrake 2; DoorOpen\""), std::string::npos) << sixth;
}

TEST(Timeline, FoldsABlinkingLampWithoutBuryingTheCallsAroundIt) {
    const Scenario s =
        scenarioFrom("plugin Fake\nend 10\nlabel panel 7 blink\nat 1 power 1\nat 3.2 horn 1\nat 6 power 2\n");
    // Passing {} gives the default options, that is the normal level with no filter.
    const std::string normal = timeline(s, {});
    EXPECT_NE(normal.find("7 blink: 1->0 (blinks every 0.500 s"), std::string::npos) << normal;
    // Power 1 arrives at 1 s, and 3500 % 1000 = 500 makes 3.5 s a moment when the lamp turns on.
    // The absence of that time shows the blink was folded.
    EXPECT_EQ(normal.find("3.500"), std::string::npos) << "a folded blink is not shown:\n" << normal;
    // The horn at 3.2 s falls inside the folded stretch and must still get its own row.
    EXPECT_NE(normal.find("calls    HornBlow 1"), std::string::npos) << normal;
    EXPECT_NE(normal.find("calls    SetPower 2"), std::string::npos) << normal;
    // The last change comes at 6 s; the second change due (at 7 s) does not come: stopped there.
    EXPECT_NE(normal.find("   7.000     0.0  panel    7 blink: stops blinking at 0\n"), std::string::npos)
        << normal;

    bench::TimelineOptions verbose;
    verbose.level = bench::TimelineOptions::Level::Verbose;
    // At the verbose level no folding happens, so the 3.5 s change appears.
    EXPECT_NE(timeline(s, verbose).find("   3.500"), std::string::npos) << "verbose shows every change";
}

TEST(Timeline, OnlyAndTimeRangeChooseTheRows) {
    const Scenario s = scenarioFrom("plugin Fake\nend 10\nlabel panel 7 blink\nat 1 power 1\nat 6 power 2\n");
    bench::TimelineOptions options;
    // "calls" keeps only call rows, so panel changes vanish.
    ASSERT_NO_THROW(bench::parseOnly("calls", s, &options));
    // Rows before 5000 ms are dropped. SetPower 1 at 1 s goes, and SetPower 2 at 6 s stays.
    options.fromMs = 5000;
    const std::string text = timeline(s, options);
    EXPECT_EQ(text.find("SetPower 1"), std::string::npos) << text;
    EXPECT_NE(text.find("SetPower 2"), std::string::npos) << text;
    EXPECT_EQ(text.find("panel"), std::string::npos) << text;

    bench::TimelineOptions byLabel;
    // A slot's label works as an item. Naming "blink" chooses panel 7 alone and leaves calls
    // switched off.
    ASSERT_NO_THROW(bench::parseOnly("blink", s, &byLabel));
    EXPECT_TRUE(byLabel.panel[7]);
    EXPECT_FALSE(byLabel.calls);
    // An unknown item must throw a BenchError with status kBadInput that names the item. If
    // parseOnly returns instead, the test fails.
    try {
        bench::parseOnly("blinker", s, &byLabel);
        ADD_FAILURE() << "an unknown item is taken";
    } catch (const bench::BenchError& error) {
        EXPECT_EQ(error.status(), bench::kBadInput);
        EXPECT_NE(std::string(error.what()).find("unknown item 'blinker'"), std::string::npos)
            << error.what();
    }
}

// The streaming run with the bench's hooks: progress is asked before every frame, the plug-in's
// notice is asked at the first frame and in frames with calls, and the timeline shows it in the frame
// it came before (whatever --only chooses), and what came at Dispose after the last frame.
TEST(Timeline, ShowsThePluginsNoticeInItsFrameWhateverTheFilter) {
    const Scenario s = scenarioFrom("plugin Fake\nend 2\nat 1 power 1\n");
    std::vector<std::int64_t> ticks;
    int asked = 0;
    bench::RunHooks hooks;
    // Called before each frame with the number of frames done so far and the total. The checks
    // below expect indexes 0, 1, 2 and so on, one per frame.
    hooks.tick = [&](std::int64_t done, std::int64_t total) {
        EXPECT_EQ(total, bench::frameCount(s));
        ticks.push_back(done);
    };
    // Numbers each answer by how many times the hook was asked, so the text shows where each
    // question came from.
    hooks.notices = [&]() -> std::vector<std::string> {
        ++asked;
        return {"notice " + std::to_string(asked)};
    };
    bench::TimelineOptions options;
    // The filter chooses only panel 8, yet notices must still appear and calls must not.
    ASSERT_NO_THROW(bench::parseOnly("panel:8", s, &options));
    std::ostringstream out;
    bench::Timeline timeline(out, s, options);
    const bench::RunEnd end = bench::run(
        s, Fake::api(), [&](const bench::FrameRecord& r) { timeline.frame(r); }, hooks);
    // Notices collected at Dispose reach the timeline only through closing(), after the run has
    // ended. They appear on the "unload" row.
    timeline.closing(end.closingNotices);
    const std::string text = out.str();

    ASSERT_EQ(static_cast<std::int64_t>(ticks.size()), bench::frameCount(s));
    for (std::size_t i = 0; i < ticks.size(); ++i) EXPECT_EQ(ticks[i], static_cast<std::int64_t>(i));
    // The first frame, the frame with SetPower, and Dispose: three questions, three notices.
    EXPECT_EQ(asked, 3);
    EXPECT_NE(text.find("   0.000     0.0  notice   plug-in's notice: notice 1\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("   1.000     0.0  notice   plug-in's notice: notice 2\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("  unload          notice   plug-in's notice: notice 3\n"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("SetPower"), std::string::npos) << text;  // the calls stay filtered out

    // A recording kept whole carries the same.
    asked = 0;
    // The overload without a frame callback keeps the whole Recording. `asked` was reset first, so
    // the same numbering repeats: notice 1 at the first frame and notice 3 at unload.
    const bench::Recording recording = bench::run(s, Fake::api(), hooks);
    EXPECT_EQ(recording.frames.front().notices, std::vector<std::string>{"notice 1"});
    EXPECT_EQ(recording.closingNotices, std::vector<std::string>{"notice 3"});
}

TEST(Chart, ALongRunStaysSmallAndKeepsAOneFrameChange) {
    // A 1 ms step over 100 s gives 100 000 / 1 + 1 = 100 001 frames, counting both time 0 and the
    // last frame.
    const Scenario s = scenarioFrom("plugin Fake\nstep 1ms\nend 100\nat 20 power 1\nat 80 power 3\n");
    ASSERT_EQ(bench::frameCount(s), 100001);
    // The chart is told the frame count up front, which it needs before the frames arrive.
    bench::Chart chart(s, bench::frameCount(s));
    bench::Checker checker(s);
    bench::run(s, Fake::api(), [&](const bench::FrameRecord& r) {
        chart.frame(r);
        checker.frame(r);
    });
    std::ostringstream out;
    // The chart draws the checker's results, so the checker must have seen the same frames.
    chart.write(out, checker.results());
    const std::string svg = out.str();
    // A size bound that only holds if frames are merged before drawing. One point per frame would
    // not fit under it.
    EXPECT_LT(svg.size(), 400000u) << "100,001 frames drawn from buckets";
    // Slot 8 holds 42 in one frame of 100,001: its row still spans 0 to 42.
    EXPECT_NE(svg.find(">panel 8</text>"), std::string::npos);
    EXPECT_NE(svg.find(">0 to 42</text>"), std::string::npos);
    EXPECT_NE(svg.find("</svg>"), std::string::npos);
}

TEST(Chart, MarksFailedAndMetExpectations) {
    // Power 1 from 1 s makes "power = 1" met at 1 s and "power = 2" fail at 1.5 s.
    const Scenario s =
        scenarioFrom("plugin Fake\nend 2\nat 1 power 1\nat 1.5 expect power = 2\nat 1 expect power = 1\n");
    bench::Chart chart(s, bench::frameCount(s));
    bench::Checker checker(s);
    bench::run(s, Fake::api(), [&](const bench::FrameRecord& r) {
        chart.frame(r);
        checker.frame(r);
    });
    ASSERT_EQ(checker.results().size(), 2u);
    // Results follow the order of the scenario's lines, not their times, so the 1.5 s expectation
    // comes first. A met expectation reports failedAtMs as -1.
    EXPECT_EQ(checker.results()[0].failedAtMs, 1500);
    EXPECT_EQ(checker.results()[1].failedAtMs, -1);
    std::ostringstream out;
    chart.write(out, checker.results());
    EXPECT_NE(out.str().find("1 of 2 expectation(s) failed"), std::string::npos);
}

// ---- A recording's replay -------------------------------------------------------------------

// A recording of three frames 16 ms apart from 10:00:00, with a key pressed, the host's doors
// opened and a sound set by the host before the second.
const std::string kRecording =
    "recording 2\nplugin Fake\n"
    "call Load\n"
    "frame 0ms 0 12.5 36000000 0 0 0 0 0 0 expect 0 0 0 0\n"
    "keys 0x45=0x80\ncall DoorOpen\nhost sound 3=1\n"
    "frame 16ms 0.1 nan 36000016 inf 0 0 0 0 0 expect 0 0 0 0\n"
    "frame 32ms 0.2 -inf 36000032 0 0 0 0 0 0 expect 0 0 0 0\n";

// The third frame field, 36000000 ms, is 10 × 3600 × 1000, hence "clock from 10:00:00". Frames at
// 0, 16 and 32 ms give "mostly 16 ms apart" and a span that rounds to 0.0 s.
TEST(Replay, ShowsTheRecordingsOwnStepClockAndKeys) {
    const Scenario s = scenarioFrom(kRecording);
    const std::string shown = timeline(s, {});
    EXPECT_NE(
        shown.find("r.scn: plug-in Fake, a recording of 3 frames, mostly 16 ms apart, 0 to 0.0 s, clock "
                   "from 10:00:00\n"),
        std::string::npos)
        << shown;
    // The keys line and the DoorOpen call made before the second frame appear in one calls row,
    // the key first.
    EXPECT_NE(shown.find("calls    key E down, DoorOpen\n"), std::string::npos) << shown;
    // What the host itself set is shown with every other change.
    EXPECT_EQ(shown.find("host "), std::string::npos) << shown;
    bench::TimelineOptions every;
    every.level = bench::TimelineOptions::Level::Verbose;
    EXPECT_NE(timeline(s, every).find("host     sound 3 SoundOnce\n"), std::string::npos)
        << timeline(s, every);
    std::ostringstream csv;
    // The streaming form of the CSV log: it takes each frame as it comes and writes everything at
    // the end.
    bench::CsvLog log(s);
    bench::run(s, Fake::api(), [&](const bench::FrameRecord& r) { log.frame(r); });
    log.write(csv);
    EXPECT_NE(csv.str().find(",\"key E down; DoorOpen\"\n"), std::string::npos) << csv.str();
}

// A speed or a pressure that is not finite leaves a gap in its line: drawn, a NaN or an infinity
// makes the whole line vanish.
TEST(Replay, AChartOfValuesThatAreNotFiniteKeepsItsLines) {
    // The recording's frames carry nan, inf and -inf in some fields. Nothing of them may reach the
    // SVG as text, and the path checked below must still be drawn.
    const Scenario s = scenarioFrom(kRecording);
    bench::Chart chart(s, bench::frameCount(s));
    // Adds a further line drawn from a raw field of the recording, with 8 and "bc" passed as
    // given.
    chart.setRawSource(8, "bc");
    bench::run(s, Fake::api(), [&](const bench::FrameRecord& r) { chart.frame(r); });
    std::ostringstream out;
    // Drawn without expectation results, which is why {} is passed.
    chart.write(out, {});
    const std::string svg = out.str();
    EXPECT_EQ(svg.find("nan"), std::string::npos) << svg;
    EXPECT_EQ(svg.find("inf"), std::string::npos) << svg;
    EXPECT_NE(svg.find(">key E down +1</text>"), std::string::npos) << svg;
    EXPECT_NE(svg.find("stroke=\"#1f5fbf\" stroke-width=\"2\" stroke-linejoin=\"round\" d=\"M"),
              std::string::npos)
        << svg;
}

// ---- bench ini ------------------------------------------------------------------------------

TEST(SettingsTables, ComeFromThePluginsOwnLists) {
    // Tables come from each plug-in's own settings list. Tavrel and Quinsora list nine keys each,
    // Vesk one, and a name without a table gets an empty list.
    const auto tavrel = bench::settingsOf("Tavrel");
    ASSERT_EQ(tavrel.size(), 9u);
    EXPECT_EQ(tavrel[0].key, "closetime");
    EXPECT_EQ(tavrel[0].defaultInt, 5000);
    EXPECT_FALSE(tavrel[1].written) << "doorlock is read only";
    EXPECT_TRUE(tavrel[2].written);
    EXPECT_EQ(tavrel[4].section, "Key");
    EXPECT_FALSE(tavrel[4].integer);
    const auto meter = bench::settingsOf("Quinsora");
    ASSERT_EQ(meter.size(), 9u);
    // Keys are kept with the padding the plug-in passes, so any lookup by the bare name must strip
    // it.
    EXPECT_EQ(meter[0].key, "UpDateTime       ") << "keys as the plug-in passes them, padded";
    EXPECT_EQ(bench::settingsOf("Vesk").size(), 1u);
    EXPECT_TRUE(bench::settingsOf("Other").empty());
}

// One case of an ini check. An empty key means no resolved value is checked for that case.
struct IniRow {
    const char* name;
    const char* plugin;
    std::string file;
    // An empty warning means the check must produce no warnings at all, not merely none matching.
    std::string warning;  // expected within one warning; empty: no warning at all
    std::string key;      // and, if given, the value this key resolves to
    std::string value;
};

// The row's warning is among the check's (or, for a row without one, there is none); returns them all.
std::string expectWarning(const IniRow& row, const bench::IniCheck& check) {
    // All warnings are joined one per line, so a row's text can be looked for across them. The
    // joined text is returned for further checks.
    std::string all;
    for (const std::string& w : check.warnings) all += w + "\n";
    if (row.warning.empty())
        EXPECT_TRUE(check.warnings.empty()) << all;
    else
        EXPECT_NE(all.find(row.warning), std::string::npos) << all;
    return all;
}

TEST(IniCheck, ResolvesEachKeyAndWarnsOfWhatTheFileMakesThePluginMisread) {
    const IniRow rows[] = {
        {"plain values", "Tavrel", "[DATA]\r\nclosetime=3000\r\nDIR=0\r\n", "", "closetime", "3000"},
        {"a time with a unit", "Tavrel", "[DATA]\ncloseTime=1s\n",
         "t.ini:2: warning: closetime=1s is read as 1 ms", "closetime", "1"},
        {"a word for a switch", "Tavrel", "[DATA]\nDIR=off\n", "DIR=off is read as 0: only a number counts",
         "DIR", "0"},
        {"leading zeros are a plain number", "Tavrel", "[DATA]\nclosetime=000000000003000\n", "", "closetime",
         "3000"},
        {"a number beyond 32 bits", "Tavrel", "[DATA]\nclosetime=4294967296\n", "beyond 32 bits and wraps",
         "closetime", "0"},
        {"a fraction", "Tavrel", "[DATA]\nDoorNum=2.5\n", "the fraction is dropped", "DoorNum", "2"},
        {"an empty value keeps the built-in one", "Tavrel", "[DATA]\nclosetime=\n", "closetime is empty",
         "closetime", "5000"},
        {"a misspelt key", "Tavrel", "[DATA]\nclosetme=3000\n", "unknown key 'closetme' in [DATA]",
         "closetime", "5000"},
        {"the nearest key is offered", "Tavrel", "[DATA]\nclosetme=3000\n", "did you mean closetime?", "",
         ""},
        {"a key in the wrong section", "Tavrel", "[Key]\nDIR=0\n", "'DIR' belongs in [DATA], not [Key]",
         "DIR", "1"},
        {"an unknown section", "Tavrel", "[DAT]\nDIR=0\n", "unknown section '[DAT]'", "DIR", "1"},
        {"a repeated section is not read", "Tavrel", "[DATA]\nDIR=1\n[data]\nclosetime=1\n",
         "t.ini:3: warning: [data] again (first on line 1)", "closetime", "5000"},
        {"a repeated key", "Tavrel", "[DATA]\nDIR=0\nDIR=1\n", "t.ini:3: warning: 'DIR' again", "DIR", "0"},
        {"a key above any section", "Tavrel", "DIR=0\n[DATA]\n", "above any [section]", "DIR", "1"},
        {"a header without its bracket", "Tavrel", "[DATA\nDIR=0\n", "is not a section (no ']')", "DIR", "1"},
        {"a negative closing time", "Tavrel", "[DATA]\nclosetime=-5\n", "ends in the frame it starts",
         "closetime", "-5"},
        {"a switch that is neither 0 nor 1", "Tavrel", "[DATA]\ndoorlock=2\n", "any value but 0 counts as on",
         "doorlock", "2"},
        {"a slot beyond the panel", "Quinsora", "[DATA]\nPanelSpeed=256\n", "not a panel slot (0 to 255)",
         "PanelSpeed", "256"},
        {"two readings on one slot", "Quinsora", "[DATA]\nPanelMR=10\nPanelBC=10\n",
         "PanelBC and PanelMR both name panel slot 10: the slot shows PanelMR", "", ""},
        {"a padded key is read without its padding", "Quinsora", "[DATA]\nUpDateTime=500\n", "", "UpDateTime",
         "500"},
        {"a zero interval", "Quinsora", "[DATA]\nUpDateTime=0\n", "no longer move in steps", "", ""},
        {"a blank inside a key", "Quinsora", "[DATA]\nPanelCurrent ABS=3\n", "did you mean PanelCurrentABS?",
         "", ""},
        {"a byte-order mark and CR line ends", "Vesk", "\xEF\xBB\xBF[LOCK]\rF7UnlockKey=x\r", "",
         "F7UnlockKey", "x"},
    };
    // Every row writes its file as "<plugin>.ini" in a temporary folder, so the checker can look
    // beside it. The loop then proves the checker changes neither the content nor the write time.
    host::TempFolder folder("bench-ini-test");
    for (const IniRow& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = folder.file(std::string(row.plugin) + ".ini");
        ASSERT_TRUE(host::writeFile(path, row.file));
        const auto before = std::filesystem::last_write_time(path);
        // The check gets the text, the real path and the name t.ini, which every message quotes.
        // In the wrap row, 4294967296 is 2^32 and reads as 0.
        const bench::IniCheck check = bench::checkIni(row.plugin, row.file, path, "t.ini");
        expectWarning(row, check);
        // Indexing an empty std::string at 0 yields the terminating '\0', so rows without a key
        // skip the value check.
        if (row.key[0] != '\0') {
            bool found = false;
            for (const bench::ResolvedSetting& s : check.settings) {
                // Compares only up to the first space, so a padded table key such as "UpDateTime
                // " still matches "UpDateTime".
                if (s.entry.key.substr(0, s.entry.key.find(' ')) != row.key) continue;
                found = true;
                EXPECT_EQ(s.value, row.value);
            }
            EXPECT_TRUE(found);
        }
        std::string after;
        ASSERT_TRUE(host::readFile(path, &after));
        EXPECT_EQ(after, row.file) << "the file is never changed";
        EXPECT_EQ(std::filesystem::last_write_time(path), before);
    }
}

// A Chain.ini, read as the chain reads it: the libraries it lists are looked for beside it, and its
// moved slots are read by the chain's own rules.
TEST(IniCheck, AChainsListAsTheChainReadsIt) {
    host::TempFolder folder("bench-chain-ini");
    // Supplied from outside the shown code; every library name in the rows is built with it.
    const std::string suffix = ATS_PLUGIN_SUFFIX;
    for (const std::string& file :
         {"Doors" + suffix, "Meters" + suffix, "sub/Doors" + suffix, "Chain" + suffix}) {
        // Creates "sub" as a side effect of placing sub/Doors. The "a folder" row relies on that
        // directory existing.
        std::filesystem::create_directories(std::filesystem::path(folder.file(file)).parent_path());
        ASSERT_TRUE(host::writeFile(folder.file(file), "library"));
    }
    const std::string doors = "Plugin1=Doors" + suffix + "\n";
    const std::string meters = "Plugin2=Meters" + suffix + "\n";
    // A 300-character name, longer than 255. The check after each row requires that no warning
    // speaks of "first 255", so the path is taken whole.
    const std::string longPath = "Plugin1=" + std::string(300, 'x') + suffix + "\n";
    const IniRow rows[] = {
        {"a list with moved slots and a missing number", "Chain",
         "[Chain]\n" + doors + "Plugin3=sub/Doors" + suffix + "\nPanel3=200-207:120\nSound1=150:170\n", "",
         "Panel3", "200-207:120"},
        {"a plug-in that is not there", "Chain", "[Chain]\nPlugin1=Absent" + suffix + "\n",
         "t.ini:2: warning: Plugin1=Absent" + suffix + ": there is no file ", "", ""},
        {"a folder", "Chain", "[Chain]\nPlugin1=sub\n", "is a folder, not a library: Chain leaves it out", "",
         ""},
        {"the chain itself", "Chain", "[Chain]\nPlugin1=Chain" + suffix + "\n", "this is Chain itself", "",
         ""},
        {"one file twice", "Chain", "[Chain]\n" + doors + "Plugin2=./Doors" + suffix + "\n",
         "t.ini:3: warning: Plugin2=./Doors" + suffix + ": the same file as Plugin1", "", ""},
        {"moves that break a rule", "Chain", "[Chain]\n" + doors + "Panel1=1:9,2:9\n",
         "Panel1=1:9,2:9: '2:9': two slots are moved onto slot 9; Chain moves none of these panel slots", "",
         ""},
        {"moves that do not read as ranges", "Chain", "[Chain]\n" + doors + "Sound1=a-b\n",
         "'a-b' is not FIRST-LAST:TARGET or SLOT:TARGET", "", ""},
        {"two plug-ins moved onto one slot", "Chain",
         "[Chain]\n" + doors + meters + "Panel1=1:120\nPanel2=2-3:119\n",
         "t.ini:5: warning: Panel1 and Panel2 both move slots onto panel slot 120: their values will clash "
         "there",
         "", ""},
        {"a move without its plug-in", "Chain", "[Chain]\n" + doors + "Panel5=1:2\n",
         "Panel5 is not read: there is no Plugin5", "", ""},
        {"an unknown key", "Chain", "[Chain]\n" + doors + "Plugins=x\n",
         "unknown key 'Plugins' in [Chain]: Chain does not read it; did you mean Plugin1?", "", ""},
        {"a path is read whole, however long", "Chain", "[Chain]\n" + longPath, "there is no file", "Plugin1",
         std::string(300, 'x') + suffix},
    };
    for (const IniRow& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = folder.file("Chain.ini");
        ASSERT_TRUE(host::writeFile(path, row.file));
        const bench::IniCheck check = bench::checkIni(row.plugin, row.file, path, "t.ini");
        const std::string all = expectWarning(row, check);
        EXPECT_EQ(all.find("first 255"), std::string::npos) << all;
        for (const bench::ResolvedSetting& s : check.settings) {
            // Here the whole key is compared, because Chain's keys carry no padding.
            if (!row.key.empty() && s.entry.key == row.key) {
                EXPECT_EQ(s.value, row.value);
            }
        }
    }
    EXPECT_EQ(bench::guessPlugin("/x/Chain.ini", ""), "Chain");
    // A file name that does not name the plug-in still resolves to Chain through its [Chain]
    // section and Plugin keys.
    EXPECT_EQ(bench::guessPlugin("Chain64.ini", "[Chain]\nPlugin1=a.dll\nPlugin2=b.dll\n"), "Chain");
    // Chain does not read the ATS ini in the way the other plug-ins do.
    EXPECT_FALSE(bench::readsAtsIni("Chain"));
    EXPECT_TRUE(bench::readsAtsIni("Tavrel"));
}

TEST(IniCheck, AScenariosIniLinesAreCheckedAndNamedByTheirScenarioLine) {
    const Scenario s = scenarioFrom("plugin Tavrel\nend 1\nini [DATA]\n# a comment\nini closetime=1s\n");
    const bench::ScenarioPlugin& p = s.plugins.at(0);
    // The scenario's ini lines are passed together with the line numbers they came from, so each
    // warning can cite its scenario line.
    const auto warnings = bench::scenarioIniWarnings(p.name, p.ini, p.iniLines, s.file);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind("r.scn:5: warning: closetime=1s is read as 1 ms", 0), 0u) << warnings[0];
}

TEST(IniCheck, TellsThePluginByTheFilesNameOrItsKeys) {
    EXPECT_EQ(bench::guessPlugin("/x/Quinsora.ini", ""), "Quinsora");
    EXPECT_EQ(bench::guessPlugin("my.ini", "[DATA]\nclosetime=1\nDIR=0\n"), "Tavrel");
    EXPECT_EQ(bench::guessPlugin("my.ini", "[LOCK]\nF7UnlockKey=a\n"), "Vesk");
    // Neither the name nor the keys match a known plug-in, so the answer is empty.
    EXPECT_EQ(bench::guessPlugin("ATS.ini", "[X]\ny=1\n"), "");
}

TEST(MeterSlots, NameTheSlotsTheIniGivesAndTheLaterReadingOnOneSlotWins) {
    // PanelER=300 lies beyond slot 255 and yields no entry, leaving the two slots 11 and 10.
    const auto slots = bench::meterSlots(
        "Quinsora", "[DATA]\r\nPanelSpeed=10\r\nPanelMR=11\r\nPanelBC=11\r\nPanelER=300\r\n");
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_EQ(slots[0].slot, 11u);
    EXPECT_EQ(slots[0].key, "PanelMR") << "BC is written first, MR over it";
    EXPECT_EQ(slots[1].slot, 10u);
    EXPECT_EQ(slots[1].input, "speed");
    // A plug-in with no meter readings in its table yields no slots, even for a key of that name.
    EXPECT_TRUE(bench::meterSlots("Tavrel", "[DATA]\nPanelSpeed=10\n").empty());
}

}  // namespace
