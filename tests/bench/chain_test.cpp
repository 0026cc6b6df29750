// The bench's side of the chain, without running one: the Chain.ini a scenario makes, the chain's
// log read back into frames (each clash at the frame its clock names, within the frames since the
// chain last wrote; a plug-in left out stops the run), the clash expectations, and the clash column
// of the CSV and rows of the timeline.
#include <gtest/gtest.h>

#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include "chain/log_text.h"
#include "tools/bench/check/checker.h"
#include "tools/bench/error.h"
#include "tools/bench/outputs/csv.h"
#include "tools/bench/outputs/timeline.h"
#include "tools/bench/run/chain_run.h"

namespace {

using bench::ClashReport;
using bench::FrameRecord;
using bench::Scenario;

// The scenario is parsed under the name c.scn, so failures read c.scn:<line>. The streamed
// errors.front() is built only when the expectation fails, so an empty error list is never read.
Scenario scenarioFrom(const std::string& text) {
    bench::ParseResult parsed = bench::parseScenario(text, "c.scn");
    EXPECT_TRUE(parsed.errors.empty()) << parsed.errors.front();
    return std::move(parsed.scenario);
}

const std::string kTwo = "plugin Tavrel Quinsora\nlabel panel 201 left-doors\nend 2\n";

// A clash line as the chain writes it into its log, with the time in front.
std::string clashLogLine(int slot, std::int32_t clock) {
    // Each line is a time stamp, two spaces, then chain::clashText of a panel clash (not sound) on
    // the slot at this host clock. Tavrel.so is at place 1 and leaves 1, and Quinsora.so is at
    // place 2 and leaves 0. That is why shown clashes end "Tavrel left 1, then Quinsora left 0,
    // which stands".
    return "2026-12-11 14:31:12  " +
           chain::clashText({false, slot, clock, "Tavrel.so", 1, 1, "Quinsora.so", 2, 0});
}

// The ini keeps the plug-ins in the scenario's order. It puts each Sound or Panel move right after
// the PluginN line with the same N, and ends every line with CR LF.
TEST(ChainIni, ListsThePluginsInOrderWithTheirMovesAndNamesTheirLines) {
    const Scenario s = scenarioFrom(
        "plugin Vesk Tavrel Quinsora\nend 1\nmove sound Tavrel 150:170\nmove panel Quinsora 200-201:120\n");
    const bench::ChainIni ini = bench::chainIni(s, {"Vesk.dll", "Tavrel.dll", "Quinsora.dll"});
    EXPECT_EQ(
        ini.text,
        "[Chain]\r\nPlugin1=Vesk.dll\r\nPlugin2=Tavrel.dll\r\nSound2=150:170\r\nPlugin3=Quinsora.dll\r\n"
        "Panel3=200-201:120\r\n");
    EXPECT_EQ(ini.lines, (std::vector<int>{1, 1, 1, 3, 1, 4}));
}

// The log is read before frames with calls: a clash it names happened in a frame since the chain
// last wrote, and the clock that names it may have been seen before a jump back.
TEST(ChainLog, PlacesEachClashAtTheFrameItsClockNamesSinceTheLogWasLastWritten) {
    const Scenario s = scenarioFrom(kTwo);
    // Each entry is what one read of the chain's log returns. The reader hands out the oldest
    // entry and returns no lines once the queue is empty.
    std::deque<std::vector<std::string>> log;
    bench::ChainLog chainLog([&] {
        std::vector<std::string> lines;
        if (!log.empty()) {
            lines = log.front();
            log.pop_front();
        }
        return lines;
    });
    bench::Event call;
    call.kind = bench::EventKind::Call;
    FrameRecord record;
    std::vector<ClashReport> learned;
    // Frames every 100 ms; the clock runs 10 s ahead until a jump back at 1 s, then equals the time.
    for (std::int32_t t = 0; t <= 1500; t += 100) {
        record.index = t / 100;
        record.timeMs = t;
        // Up to 900 ms the clock is t + 10000, and from 1000 ms it is t + 9000. So 300 ms shows
        // 10300, and 1300 ms shows 10300 again: one clock names two frames.
        record.state.time = t < 1000 ? t + 10000 : t - 1000 + 10000;
        record.events.clear();
        // One batch is queued per frame before its read, so each read takes exactly that frame's
        // lines, which are mostly none.
        log.emplace_back();
        if (t == 0)
            log.back() = {"2026-12-11 14:31:12  running 2 plug-in(s) in this order: Tavrel.so, Quinsora.so"};
        // The clash is read at 700 ms, in a frame with a call, yet names clock 10300. Among the
        // frames since the chain's write at 0 ms, only the 300 ms frame had that clock, so the
        // clash is placed there.
        if (t == 700) {
            record.events.push_back(&call);
            log.back() = {clashLogLine(201, 10300)};  // the frame at 300 ms
        }
        record.chainLog.clear();
        record.clashes.clear();
        // For each record, read comes before frame. Clock 10300 reached frame at 300 ms, four
        // frames before the clash is read.
        chainLog.read(record);
        if (t == 0) {
            EXPECT_EQ(
                record.chainLog,
                (std::vector<std::string>{"running 2 plug-in(s) in this order: Tavrel.so, Quinsora.so"}))
                << "the line without the time in front";
        }
        learned.insert(learned.end(), record.clashes.begin(), record.clashes.end());
        chainLog.frame(record);
    }
    ASSERT_EQ(learned.size(), 1u);
    EXPECT_TRUE(learned[0].found);
    EXPECT_EQ(learned[0].timeMs, 300);
    // After the run: clock 10 300 again, now at 1.3 s, the only frame of the window with it; and a
    // clock no frame had.
    log.push_back({clashLogLine(201, 10300), clashLogLine(5, 99999)});
    // finish reads one last batch. Here 10300 can only be the 1300 ms frame, the one frame with
    // that clock since the 700 ms write. Clock 99999 matches no frame, so that clash keeps found
    // false.
    bench::RunEnd end;
    chainLog.finish(end);
    ASSERT_EQ(end.lateClashes.size(), 2u);
    EXPECT_EQ(end.lateClashes[0].timeMs, 1300);
    EXPECT_FALSE(end.lateClashes[1].found);
    EXPECT_EQ(end.clashes.size(), 3u) << "every clash of the run";
    EXPECT_EQ(bench::clashShown(s, end.lateClashes[0]),
              "panel 201 left-doors at 1.300 s: Tavrel left 1, then Quinsora left 0, which stands");
    // A clash without a frame is shown by its host clock, with 99999 ms shown as 0:01:39.999.
    // Panel 5 carries no label.
    EXPECT_EQ(bench::clashShown(s, end.lateClashes[1]),
              "panel 5 at host clock 0:01:39.999: Tavrel left 1, then Quinsora left 0, which stands");
}

// The reader returns the same left-out line on every call, so the first read already meets it.
TEST(ChainLog, APluginLeftOutStopsTheRunWithTheChainsReason) {
    bench::ChainLog chainLog([] {
        return std::vector<std::string>{
            "2026-12-11 14:31:12  " +
            chain::leftOutText("Plugin2", "Quinsora.so",
                               "<private folder>/Quinsora.so is not a plug-in: it has no Elapse")};
    });
    FrameRecord record;
    try {
        chainLog.read(record);
        FAIL() << "the run went on without a plug-in";
    } catch (const bench::BenchError& error) {
        // The error's text puts the ini key and the file together as Plugin2=Quinsora.so, followed
        // by the chain's reason.
        EXPECT_EQ(error.status(), bench::kBadLibrary);
        EXPECT_NE(std::string(error.what())
                      .find("Plugin2=Quinsora.so: left out: <private folder>/Quinsora.so is not a "
                            "plug-in"),
                  std::string::npos)
            << error.what();
    }
}

TEST(ChainLog, ReadsBackTheClashLineTheChainWritesAndNothingElse) {
    // These edge values must survive clashText and then readClashText: a sound slot, slot 255, a
    // negative clock, a name with a space, a negative value and the largest int32.
    const chain::ClashLine line{true, 255, -5, "A b.dll", 16, -10000, "C.dll", 1, 2147483647};
    const auto read = chain::readClashText(chain::clashText(line));
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->sound);
    EXPECT_EQ(read->slot, 255);
    EXPECT_EQ(read->time, -5);
    EXPECT_EQ(read->earlier, "A b.dll");
    EXPECT_EQ(read->earlierPlace, 16);
    EXPECT_EQ(read->earlierValue, -10000);
    EXPECT_EQ(read->later, "C.dll");
    EXPECT_EQ(read->laterValue, 2147483647);
    // Only a whole clash line is read. Another log line, the text cut by one character, the text
    // with words after it, and a slot that is not a number each give nothing.
    const std::string text = chain::clashText(line);
    for (const std::string& other : {std::string("running 2 plug-in(s)"), text.substr(0, text.size() - 1),
                                     text + " and more", std::string("clash on panel slot x")}) {
        EXPECT_FALSE(chain::readClashText(other)) << other;
    }
}

// Frames every 100 ms up to toMs, with nothing in them, to whatever takes frames.
template <class Taker>
void feedFrames(Taker& taker, std::int32_t toMs) {
    FrameRecord record;
    for (std::int32_t t = 0; t <= toMs; t += 100) {
        record.timeMs = t;
        taker.frame(record);
    }
}

// After the slot come the earlier and later places, their values 1 and 0, a host clock 10 s ahead
// of the frame time, found, and the frame time. For example, 200 ms gives clock 10200, shown as
// 0:00:10.200 when the clash has no frame.
ClashReport clashAt(int slot, std::int32_t timeMs, int earlier = 1, int later = 2) {
    return {false, slot, earlier, later, 1, 0, timeMs + 10000, true, timeMs};
}

// Each clash expectation against the clashes reported, after frames that cover it.
TEST(ClashExpectations, HoldForTheSlotAndFrameAndForOneReportOnly) {
    // A different pair on the same slot at 1.5 s is not a second report, while the same pair again
    // at 1.1 s is. A clash at 1 s lies outside a range from 1.5 s.
    const struct {
        const char* name;
        const char* line;  // the expectation
        std::vector<ClashReport> clashes;
        std::string failure;  // expected within the failure; empty: it holds
    } rows[] = {
        {"the clash in its frame", "at 1 expect clash panel 201", {clashAt(201, 1000)}, ""},
        {"the first of two pairs counts",
         "at 1 expect clash panel 201",
         {clashAt(201, 1000), clashAt(201, 1500, 2, 3)},
         ""},
        {"in a range", "from 0.5 to 1.5 expect clash panel 201", {clashAt(201, 1000)}, ""},
        {"in another frame",
         "at 1 expect clash panel 201",
         {clashAt(201, 1200)},
         "c.scn:4: at 1.000 s: clash on panel 201: expected in this frame, but first reported on panel 201 "
         "left-doors at "
         "1.200 s: Tavrel left 1, then Quinsora left 0, which stands"},
        {"on another slot",
         "at 1 expect clash panel 201",
         {clashAt(200, 1000)},
         "c.scn:4: at 1.000 s: clash on panel 201: expected, but none was reported"},
        {"in the other array", "at 1 expect clash sound 201", {clashAt(201, 1000)}, "none was reported"},
        {"reported twice",
         "at 1 expect clash panel 201",
         {clashAt(201, 1000), clashAt(201, 1100)},
         "reported again, where the chain says it once"},
        {"no clash at all", "from 0 to end expect no clash", {}, ""},
        {"no clash in the range", "from 1.5 to end expect no clash", {clashAt(201, 1000)}, ""},
        {"a clash where none is expected",
         "from 0 to end expect no clash",
         {clashAt(201, 1000)},
         "c.scn:4: from 0.000 s to end: expected no clash, got one on panel 201 left-doors at 1.000 s"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Scenario s = scenarioFrom(kTwo + row.line + "\n");
        bench::Checker checker(s);
        feedFrames(checker, 2000);
        bench::RunEnd end;
        // The clashes arrive only with the run's end, so checker.end judges them all at once,
        // after 2 s of frames.
        end.clashes = row.clashes;
        checker.end(end);
        const auto failures = checker.failures();
        if (row.failure.empty()) {
            EXPECT_TRUE(failures.empty()) << failures.front();
        } else {
            ASSERT_EQ(failures.size(), 1u);
            EXPECT_NE(failures[0].find(row.failure), std::string::npos) << failures[0];
        }
    }
}

TEST(ClashOutputs, TheCsvHasAClashColumnForSeveralPluginsAndTheTimelineAClashRow) {
    const Scenario s = scenarioFrom(kTwo);
    bench::CsvLog csv(s);
    feedFrames(csv, 300);
    FrameRecord record;
    bench::RunEnd end;
    end.clashes = {clashAt(201, 200)};
    // The copy has found false, so it has no frame. It goes into the first row and is shown by its
    // clock 10200 as 0:00:10.200.
    end.clashes.push_back(end.clashes[0]);
    end.clashes[1].found = false;
    std::ostringstream out;
    csv.write(out, end, bench::Checker(s));
    std::vector<std::string> rows;
    std::istringstream in(out.str());
    for (std::string row; std::getline(in, row);) rows.push_back(row);
    // Frames at 0, 100, 200 and 300 ms give four rows after the header.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_TRUE(rows[0].ends_with(",calls,clashes")) << rows[0];
    EXPECT_TRUE(
        rows[1].ends_with(",\"\",\"panel 201 left-doors at host clock 0:00:10.200: Tavrel left 1, then "
                          "Quinsora left 0, which stands\""))
        << "a clash without its frame goes into the first row: " << rows[1];
    EXPECT_TRUE(rows[2].ends_with(",\"\",\"\"")) << rows[2];
    // The found clash lands in the row of its own frame, 200 ms. The 100 ms row above is empty in
    // both columns.
    EXPECT_TRUE(
        rows[3].ends_with(",\"\",\"panel 201 left-doors at 0.200 s: Tavrel left 1, then Quinsora left 0, "
                          "which stands\""))
        << rows[3];

    std::ostringstream shown;
    // A single frame at 300 ms carries a chain log line and a clash. The timeline names both
    // plug-ins and gives the log line a chain row and the clash a clash row, with their labels
    // padded to one width.
    bench::Timeline timeline(shown, s, bench::TimelineOptions{});
    record.timeMs = 300;
    record.chainLog = {"running 2 plug-in(s) in this order: Tavrel.so, Quinsora.so"};
    record.clashes = {clashAt(201, 200)};
    timeline.frame(record);
    EXPECT_NE(shown.str().find("plug-ins Tavrel and Quinsora through the chain"), std::string::npos)
        << shown.str();
    EXPECT_NE(shown.str().find("chain    running 2 plug-in(s)"), std::string::npos) << shown.str();
    EXPECT_NE(shown.str().find("clash    panel 201 left-doors at 0.200 s: Tavrel left 1"), std::string::npos)
        << shown.str();
}

}  // namespace
