// The bench's own judgement, row by row: each comparison at equality and at the edges of its
// tolerance, the tolerance a written decimal stands for, times and decimals that are not exact in
// binary, and every field a replay compares with its recording.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tools/bench/check/compare.h"
#include "tools/bench/check/replay_check.h"
#include "tools/bench/error.h"
#include "tools/bench/parse/numbers.h"
#include "tools/bench/parse/scenario.h"

namespace {

using bench::Compare;

TEST(Compare, EachComparisonAtEqualityAndAtTheEdgesOfItsTolerance) {
    const double above = std::nextafter(30.0, 31.0);  // the least difference a double has
    // With = a value holds up to and including the tolerance either way; 30.5 and 29.5 are exact
    // doubles, so those rows sit on the edge. < and > hold only beyond the tolerance, while <= and
    // >= also hold within it. The sum 0.1 + 0.2 is not the double 0.3, so that row holds only
    // through its 0.05 tolerance.
    const struct {
        const char* name;
        Compare compare;
        double got;
        double want;
        double tolerance;
        bool holds;
    } rows[] = {
        {"= at equality", Compare::Equal, 30.0, 30.0, 0.0, true},
        {"= off by the least step, no tolerance", Compare::Equal, above, 30.0, 0.0, false},
        {"= at the tolerance above", Compare::Equal, 30.5, 30.0, 0.5, true},
        {"= at the tolerance below", Compare::Equal, 29.5, 30.0, 0.5, true},
        {"= just beyond the tolerance above", Compare::Equal, 30.5 + 1e-6, 30.0, 0.5, false},
        {"= just beyond the tolerance below", Compare::Equal, 29.5 - 1e-6, 30.0, 0.5, false},
        {"= a sum not exact in binary", Compare::Equal, 0.1 + 0.2, 0.3, 0.05, true},
        {"!= at equality", Compare::NotEqual, 30.0, 30.0, 0.0, false},
        {"!= within the tolerance", Compare::NotEqual, 30.4, 30.0, 0.5, false},
        {"!= beyond the tolerance", Compare::NotEqual, 30.6, 30.0, 0.5, true},
        {"< at equality", Compare::Less, 30.0, 30.0, 0.0, false},
        {"< below, no tolerance", Compare::Less, 29.0, 30.0, 0.0, true},
        {"< below within the tolerance counts as equal", Compare::Less, 29.6, 30.0, 0.5, false},
        {"< below beyond the tolerance", Compare::Less, 29.4, 30.0, 0.5, true},
        {"< above", Compare::Less, 31.0, 30.0, 0.0, false},
        {"<= at equality", Compare::LessOrEqual, 30.0, 30.0, 0.0, true},
        {"<= above within the tolerance", Compare::LessOrEqual, 30.4, 30.0, 0.5, true},
        {"<= above beyond the tolerance", Compare::LessOrEqual, 30.6, 30.0, 0.5, false},
        {"<= above by the least step", Compare::LessOrEqual, above, 30.0, 0.0, false},
        {"> at equality", Compare::Greater, 30.0, 30.0, 0.0, false},
        {"> above, no tolerance", Compare::Greater, 31.0, 30.0, 0.0, true},
        {"> above within the tolerance counts as equal", Compare::Greater, 30.4, 30.0, 0.5, false},
        {"> above beyond the tolerance", Compare::Greater, 30.6, 30.0, 0.5, true},
        {"> below", Compare::Greater, 29.0, 30.0, 0.0, false},
        {">= at equality", Compare::GreaterOrEqual, 30.0, 30.0, 0.0, true},
        {">= below within the tolerance", Compare::GreaterOrEqual, 29.6, 30.0, 0.5, true},
        {">= below beyond the tolerance", Compare::GreaterOrEqual, 29.4, 30.0, 0.5, false},
        {">= below by the least step", Compare::GreaterOrEqual, std::nextafter(30.0, 29.0), 30.0, 0.0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(bench::holds(row.compare, row.got, row.want, row.tolerance), row.holds);
    }
}

// A value written with decimals stands for everything that shows as it: half a unit of its last
// decimal either way. The speed is a float, as the host gives it.
TEST(Compare, AWrittenDecimalHoldsForWhatShowsAsIt) {
    // One decimal means plus or minus 0.05, so 30.1 holds from 30.05 to 30.15: 30.051 is in and
    // 30.151 is out. Three decimals mean plus or minus 0.0005, so 8.3614 is in and 8.3616 is out.
    // A whole number means plus or minus 0.5. A written +- 1 replaces all of this and gives 29.1
    // to 31.1, so 31.0 is in and 31.2 is out.
    const struct {
        const char* name;
        std::string line;
        float speed;
        bool holds;
    } rows[] = {
        {"one decimal, the value itself", "at 0 expect speed = 30.1", 30.1f, true},
        {"one decimal, just inside below", "at 0 expect speed = 30.1", 30.051f, true},
        {"one decimal, just inside above", "at 0 expect speed = 30.1", 30.149f, true},
        {"one decimal, just outside above", "at 0 expect speed = 30.1", 30.151f, false},
        {"one decimal, just outside below", "at 0 expect speed = 30.1", 30.049f, false},
        {"three decimals, inside", "at 0 expect speed = 8.361", 8.3614f, true},
        {"three decimals, outside", "at 0 expect speed = 8.361", 8.3616f, false},
        {"a whole number is whole", "at 0 expect speed = 30", 30.4f, true},
        {"a whole number, outside", "at 0 expect speed = 30", 30.6f, false},
        {"a given tolerance replaces the decimals", "at 0 expect speed = 30.1 +- 1", 31.0f, true},
        {"a given tolerance, outside", "at 0 expect speed = 30.1 +- 1", 31.2f, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The expectation is the scenario's only one, so it sits at index 0. The record sets just
        // the speed, the field this expectation reads.
        const bench::ParseResult parsed =
            bench::parseScenario("plugin Vesk\nend 1\n" + row.line + "\n", "t.scn");
        ASSERT_TRUE(parsed.errors.empty()) << parsed.errors.front();
        const bench::Expectation& e = parsed.scenario.expectations.at(0);
        bench::FrameRecord record;
        record.state.speed = row.speed;
        // failure returns an empty string when the expectation holds and its text otherwise; the
        // message repeats that text.
        EXPECT_EQ(bench::failure("t.scn", e, record).empty(), row.holds)
            << bench::failure("t.scn", e, record);
    }
}

// A bare number is seconds. 1.005 is stored a little below 1.005, so truncating 1004.999… ms would
// give 1004, and this row requires 1005. 2000000 s is 2000000000 ms, which fits in int32; anything
// above it is refused. A time that is not a whole number of milliseconds is refused too, such as
// 0.0005 s or 1.5ms.
TEST(Numbers, TimesAndDecimalsThatAreNotExactInBinary) {
    const struct {
        const char* name;
        const char* word;
        std::int32_t ms;  // -1: refused
    } rows[] = {
        {"a tenth of a second", "0.1", 100},
        {"three tenths", "0.3", 300},
        {"1.005 s lies just below 1005 ms in binary", "1.005", 1005},
        {"4.35 s", "4.35", 4350},
        {"with s", "12.5s", 12500},
        {"milliseconds", "12500ms", 12500},
        {"an exponent", "1e3ms", 1000},
        {"a sign", "+5", 5000},
        {"the largest time", "2000000", 2000000000},
        {"beyond the largest", "2000000.001", -1},
        {"half a millisecond", "0.0005", -1},
        {"a fraction of a millisecond", "1.5ms", -1},
        {"negative", "-1", -1},
        {"a unit alone", "ms", -1},
        {"text after the number", "5sec", -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // ms starts at -1 and is compared only when the word was taken.
        std::int32_t ms = -1;
        const bool taken = bench::parseTimeText(row.word, &ms);
        EXPECT_EQ(taken, row.ms >= 0);
        if (taken) {
            EXPECT_EQ(ms, row.ms);
        }
    }
}

// 10:30:05.5 is 36000000 + 1800000 + 5500 = 37805500 ms, and a bare 90 is seconds. Hours go up to
// 500. A 60 in the minutes or seconds is refused, and so is the two-part 1:00.
TEST(Numbers, ClockReadingsAndWrittenDecimals) {
    const struct {
        const char* word;
        std::int32_t ms;  // -1: refused
    } clocks[] = {
        {"10:30:05.5", 37805500}, {"0:00:59.999", 59999}, {"500:00:00", 1800000000}, {"90", 90000},
        {"0:00:60", -1},          {"0:60:00", -1},        {"501:00:00", -1},         {"1:00", -1},
    };
    for (const auto& row : clocks) {
        SCOPED_TRACE(row.word);
        // A refused clock throws BenchError, which the catch accepts for a -1 row. A row that
        // returns instead must return exactly its ms to pass.
        try {
            EXPECT_EQ(bench::parseClock(row.word), row.ms);
        } catch (const bench::BenchError& error) {
            EXPECT_EQ(row.ms, -1) << error.what();
        }
    }
    // The count is taken after the exponent: 1.5e-2 is 0.015 and gives three, and 1e2 is 100 and
    // gives none. A trailing zero counts, as in 2.50. Twelve written decimals give 9, and "1e"
    // gives none.
    const struct {
        const char* word;
        int decimals;
    } decimals[] = {{"30.25", 2},          {"30", 0}, {"1.5e-2", 3}, {"1e2", 0}, {"2.50", 2},
                    {"0.123456789012", 9}, {"1e", 0}};
    for (const auto& row : decimals) EXPECT_EQ(bench::decimalsWritten(row.word), row.decimals) << row.word;
}

// A recording of one frame (its line 2): handles 1 2 3 4, panel 5 = 3, sound 7 = 1; the replayed
// frame starts equal and each row changes one field.
TEST(ReplayCheck, EveryFieldOfAFrameIsCompared) {
    bench::Scenario s;
    s.file = "r.scn";
    s.recording.version = 1;
    bench::RecordedFrame want;
    want.line = 2;
    want.handles = {1, 2, 3, 4};
    want.panel = {{5, 3}};
    want.sound = {{7, 1}};
    // Each recorded slot is both set and marked written. A cleared flag is reported as untouched
    // even when the value matches.
    const auto same = [&want] {
        bench::FrameRecord r;
        r.recorded = &want;
        r.handles = {1, 2, 3, 4};
        r.panel[5] = 3;
        r.panelWritten.set(5);
        r.sound[7] = 1;
        r.soundWritten.set(7);
        return r;
    };
    // Only a frame's first difference is written out, with a count of the rest, so every row
    // expects one line. Handles come before a sound slot, and panel 5 before panel 6. A slot
    // written beyond the recording shows its value, here 0.
    const struct {
        const char* name;
        void (*change)(bench::FrameRecord&);
        std::string difference;  // empty: none
    } rows[] = {
        {"all equal", [](bench::FrameRecord&) {}, ""},
        {"brake", [](bench::FrameRecord& r) { r.handles.brake = 0; }, "brake: expected 1, got 0"},
        {"power", [](bench::FrameRecord& r) { r.handles.power = 0; }, "power: expected 2, got 0"},
        {"reverser", [](bench::FrameRecord& r) { r.handles.reverser = 0; }, "reverser: expected 3, got 0"},
        {"constant speed", [](bench::FrameRecord& r) { r.handles.constantSpeed = 0; },
         "constantSpeed: expected 4, got 0"},
        {"a panel value", [](bench::FrameRecord& r) { r.panel[5] = 4; }, "panel 5: expected 3, got 4"},
        {"a panel slot left alone", [](bench::FrameRecord& r) { r.panelWritten.reset(5); },
         "panel 5: expected 3, got untouched"},
        {"a panel slot written beyond the recording", [](bench::FrameRecord& r) { r.panelWritten.set(6); },
         "panel 6: expected untouched, got written 0"},
        {"a sound value", [](bench::FrameRecord& r) { r.sound[7] = 2; }, "sound 7: expected 1, got 2"},
        {"a sound slot left alone", [](bench::FrameRecord& r) { r.soundWritten.reset(7); },
         "sound 7: expected 1, got untouched"},
        {"a sound slot written beyond the recording", [](bench::FrameRecord& r) { r.soundWritten.set(255); },
         "sound 255: expected untouched, got written 0"},
        {"a slot written beyond the recording and one left alone: both counted",
         [](bench::FrameRecord& r) {
             // Panel 5 is reported and panel 6 is counted.
             r.panelWritten.reset(5);
             r.panelWritten.set(6);
         },
         "panel 5: expected 3, got untouched (and 1 more in this frame)"},
        {"two differences: the first, and the count",
         [](bench::FrameRecord& r) {
             // Power is reported and sound 7 is counted.
             r.handles.power = 0;
             r.sound[7] = 0;
         },
         "power: expected 2, got 0 (and 1 more in this frame)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        bench::FrameRecord record = same();
        row.change(record);
        std::vector<std::string> differences;
        // Differences are appended to the vector. Each one starts with the file and the frame's
        // line, then the frame and its time.
        bench::checkReplayFrame(s, record, differences);
        if (row.difference.empty()) {
            EXPECT_TRUE(differences.empty()) << differences.front();
        } else {
            ASSERT_EQ(differences.size(), 1u);
            EXPECT_EQ(differences[0], "r.scn:2: frame 1 at 0.000 s: " + row.difference);
        }
    }
}

// The second version lists the slots the plug-in changed, and says so.
TEST(ReplayCheck, TheSecondVersionSpeaksOfChangedSlots) {
    bench::Scenario s;
    s.file = "r.scn";
    // In version 2 a missing slot is "unchanged" rather than "untouched". Panel 6, written beyond
    // the recording, still counts as one more.
    s.recording.version = 2;
    bench::RecordedFrame want;
    want.line = 3;
    want.panel = {{5, 3}};
    bench::FrameRecord record;
    record.recorded = &want;
    record.panelWritten.set(6);
    std::vector<std::string> differences;
    bench::checkReplayFrame(s, record, differences);
    EXPECT_EQ(differences, std::vector<std::string>{"r.scn:3: frame 1 at 0.000 s: panel 5: expected 3, got "
                                                    "unchanged (and 1 more in this frame)"});
}

TEST(ReplayCheck, ACallResultIsComparedWithTheRecordedOne) {
    const auto version = frame::Call::GetPluginVersion;
    // The fields are line, call, recorded value and value got, as the message shows: it reports
    // "expected" with the third and "got" with the fourth. Equal values give an empty string.
    EXPECT_EQ(bench::callDifference("r.scn", {2, version, 131072, 131072}), "");
    EXPECT_EQ(bench::callDifference("r.scn", {2, version, 131072, 131073}),
              "r.scn:2: GetPluginVersion: expected 131072, got 131073");
}

}  // namespace
