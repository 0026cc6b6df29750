// The scenario parser (accepted and rejected lines, with file:line messages), interpolation, the
// library format check, and the runner against a fake plug-in: events reach the frame they are
// due in, written slots are told from untouched ones, the train model closes the loop, and a
// failed expectation names its line, time, expected and actual value.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "tools/bench/check/checker.h"
#include "tools/bench/parse/scenario.h"
#include "tools/bench/run/runner.h"
#include "tools/host/library_format.h"

namespace {

using bench::Channel;
using bench::Compare;
using bench::EventKind;
using bench::Output;
using bench::Scenario;

const std::string kHead = "plugin Tavrel\nend 10\n";

// The name "t.scn" is what every parser message quotes before its line number.
bench::ParseResult parse(const std::string& body) { return bench::parseScenario(kHead + body, "t.scn"); }

// Turns a channel enumerator into the index of its keyframe list in Scenario::keyframes.
std::size_t channel(Channel c) { return static_cast<std::size_t>(c); }

// One accepted case: the name shows in failure traces, the body is parsed after kHead, and verify
// inspects the resulting scenario.
struct Accepted {
    const char* name;
    std::string body;  // after the plugin and end lines
    std::function<void(const Scenario&)> verify;
};

// Each row must parse with no error before its check runs. For instance the clock row turns
// 10:30:05.5 into 37805500 ms, that is 10 h (36000000) plus 30 min (1800000) plus 5.5 s (5500).
TEST(ScenarioParser, AcceptsEachStatement) {
    const Accepted rows[] = {
        {"slot labels, panel and sound apart", "label panel 20 doors-closed\nlabel sound 20 chime\n",
         [](const Scenario& s) {
             EXPECT_EQ(s.panelLabels[20].name, "doors-closed");
             EXPECT_EQ(s.panelLabels[20].line, 3);
             EXPECT_EQ(s.soundLabels[20].name, "chime");
             // A slot no label line names keeps an empty name.
             EXPECT_EQ(s.panelLabels[21].name, "");
         }},
        {"times in seconds and milliseconds", "at 1.5 speed 40\nat 2500ms speed 50\nat 3s speed 60\n",
         [](const Scenario& s) {
             // A bare number is seconds and a unit suffix is honoured: 1.5 becomes 1500 ms, 2500ms
             // stays 2500, and 3s becomes 3000.
             const auto& k = s.keyframes[channel(Channel::Speed)];
             ASSERT_EQ(k.size(), 3u);
             EXPECT_EQ(k[0].timeMs, 1500);
             EXPECT_EQ(k[1].timeMs, 2500);
             EXPECT_EQ(k[2].timeMs, 3000);
             EXPECT_EQ(k[2].value, 60.0);
         }},
        {"every channel",
         "at 0 bc 1\nat 0 mr 2\nat 0 er 3\nat 0 bp 4\nat 0 sap 5\nat 0 current -6\nat 0 position 7\n",
         [](const Scenario& s) {
             // The loop skips index 0. Every channel from 1 up must hold exactly the one keyframe
             // its line gave.
             for (int c = 1; c < bench::kChannelCount; ++c) {
                 EXPECT_EQ(s.keyframes[static_cast<std::size_t>(c)].size(), 1u)
                     << bench::channelName(Channel(c));
             }
             // A negative current value is accepted as written.
             EXPECT_EQ(s.keyframes[channel(Channel::Current)][0].value, -6.0);
         }},
        {"ini lines taken verbatim, comment signs included",
         "ini [DATA]\nini closetime=3000 # not a comment\nini\n",
         [](const Scenario& s) {
             // Any "ini" line makes hasIni true; with none, the next row shows no file is planned.
             EXPECT_TRUE(s.plugins.at(0).hasIni);
             // The text after "ini " is kept byte for byte, '#' included. Lines are joined with
             // CRLF, so a bare "ini" adds an empty line, "\r\n".
             EXPECT_EQ(s.plugins.at(0).ini, "[DATA]\r\nclosetime=3000 # not a comment\r\n\r\n");
         }},
        {"no ini lines: no file", "", [](const Scenario& s) { EXPECT_FALSE(s.plugins.at(0).hasIni); }},
        {"comments and blank lines", "# a comment\n\n   \nstep 50ms # frames\n",
         [](const Scenario& s) { EXPECT_EQ(s.stepMs, 50); }},
        {"vehicle fields by name", "vehicle brake-notches 6 power-notches 4 extra3 3\n",
         [](const Scenario& s) {
             // One vehicle line may set several fields as name and value pairs.
             EXPECT_EQ(s.vehicle.brakeNotches, 6);
             EXPECT_EQ(s.vehicle.powerNotches, 4);
             EXPECT_EQ(s.vehicle.extra3, 3);
         }},
        {"clock as H:MM:SS", "clock 10:30:05.5\n", [](const Scenario& s) { EXPECT_EQ(s.clockMs, 37805500); }},
        {"events in time order, file order within one time",
         "at 2 key E up\nat 1 key e down\nat 1 beacon 87 -300\nat 1 host-key 4 down\nat 0 doors close\nat 0 "
         "initialize\n",
         [](const Scenario& s) {
             // Events are sorted by time and stay in file order within one time. So the two time-0
             // lines come first (doors, then initialize), then the three at 1 s in file order,
             // then the one at 2 s. "key e" is stored as 'E'.
             ASSERT_EQ(s.events.size(), 6u);
             EXPECT_TRUE(s.events[0].is(frame::Call::DoorClose));
             EXPECT_TRUE(s.events[1].is(frame::Call::Initialize));
             EXPECT_EQ(s.events[2].kind, EventKind::KeyboardDown);
             EXPECT_EQ(s.events[2].value, 'E');
             EXPECT_TRUE(s.events[3].is(frame::Call::SetBeaconData));
             // The beacon's type goes to values[0] and its optional number to values[3].
             EXPECT_EQ(s.events[3].call.values[0], 87);
             EXPECT_EQ(s.events[3].call.values[3], -300);
             // "host-key" becomes a KeyDown call, while "key" becomes a keyboard event kind.
             EXPECT_TRUE(s.events[4].is(frame::Call::KeyDown));
             EXPECT_EQ(s.events[5].kind, EventKind::KeyboardUp);
         }},
        {"clock jump", "at 5 clock 0:00:01\n",
         [](const Scenario& s) {
             // A mid-run clock line is an event whose value is the new clock in ms: 0:00:01 is
             // 1000.
             EXPECT_EQ(s.events.at(0).kind, EventKind::SetClock);
             EXPECT_EQ(s.events.at(0).value, 1000);
         }},
        {"virtual-key code in hex", "at 0 key 0x76 down\n",
         [](const Scenario& s) { EXPECT_EQ(s.events.at(0).value, 0x76); }},
        {"handle, horn and signal calls",
         "at 0 power 99\nat 0 brake -1\nat 0 reverser 1\nat 0 horn 2\nat 0 signal 4\n",
         [](const Scenario& s) {
             // Handle values are taken as written here: 99 and -1 pass the parser.
             ASSERT_EQ(s.events.size(), 5u);
             EXPECT_EQ(s.events[0].call.values[0], 99);
             EXPECT_EQ(s.events[1].call.values[0], -1);
             EXPECT_TRUE(s.events[3].is(frame::Call::HornBlow));
             EXPECT_TRUE(s.events[4].is(frame::Call::SetSignal));
         }},
        {"expectation with a command name", "at 1 expect sound 154 = SoundOnce\n",
         [](const Scenario& s) {
             // "SoundOnce" is read as the value 1.0. A single "at" time makes fromMs and toMs
             // equal.
             const auto& e = s.expectations.at(0);
             EXPECT_EQ(e.output, Output::Sound);
             EXPECT_EQ(e.slot, 154);
             EXPECT_EQ(e.value, 1.0);
             EXPECT_EQ(e.line, 3);
             EXPECT_EQ(e.fromMs, 1000);
             EXPECT_EQ(e.toMs, 1000);
         }},
        {"range expectation to the end", "from 2 to end expect panel all untouched\n",
         [](const Scenario& s) {
             // "all" stores kAllSlots, and "to end" gives an upper bound past the 10 s end.
             const auto& e = s.expectations.at(0);
             EXPECT_EQ(e.compare, Compare::Untouched);
             EXPECT_EQ(e.slot, bench::kAllSlots);
             EXPECT_EQ(e.fromMs, 2000);
             EXPECT_GT(e.toMs, 10000);
         }},
        {"comparisons on speed", "at 5 expect speed <= 0.5\n",
         [](const Scenario& s) {
             EXPECT_EQ(s.expectations.at(0).compare, Compare::LessOrEqual);
             EXPECT_EQ(s.expectations.at(0).value, 0.5);
         }},
        {"train model",
         "model power 1 2 3 4 5\nmodel brake 1 2 3 4 5 6 7 8 9\nmodel grade -0.5\nat 0 speed 30\n",
         [](const Scenario& s) {
             // A speed keyframe at time 0 is accepted beside a model; a later one is refused, as
             // the rejected rows show.
             EXPECT_TRUE(s.model.enabled);
             EXPECT_EQ(s.model.brake.size(), 9u);
             EXPECT_EQ(s.model.grade, -0.5);
         }},
    };
    for (const Accepted& row : rows) {
        SCOPED_TRACE(row.name);
        const bench::ParseResult result = parse(row.body);
        // gtest streams the message only when the assertion fails, so front() is read only when
        // errors is not empty. The ASSERT also ends the whole test at the first failing row.
        ASSERT_TRUE(result.errors.empty()) << result.errors.front();
        row.verify(result.scenario);
    }
}

// One refused case: the whole file text, and a substring its first error must contain.
struct Rejected {
    const char* name;
    std::string text;     // the whole file
    std::string message;  // expected within the first error
};

// Each row's file is refused, and its first error holds the row's message.
template <std::size_t N>
void expectEachRefused(const Rejected (&rows)[N]) {
    for (const Rejected& row : rows) {
        SCOPED_TRACE(row.name);
        const bench::ParseResult result = bench::parseScenario(row.text, "t.scn");
        // A fatal assertion here returns from this helper only, so a row that parses cleanly stops
        // the remaining rows.
        ASSERT_FALSE(result.errors.empty());
        // Only the first error is checked, and only for containing the row's message, so later
        // errors the same file causes do not matter.
        EXPECT_NE(result.errors.front().find(row.message), std::string::npos) << result.errors.front();
    }
}

TEST(ScenarioParser, RejectsBadLinesNamingFileAndLine) {
    // Worked cases: step 1ms to end 20000 s gives 20000000 intervals plus the frame at 0, hence
    // 20000001 frames. With the default 100 ms step, 1.05 s falls between frames at 1000 and 1100
    // ms. With step 3 and end 5, frames fall at 0 and 3 s only, so an event at 4.5 s never reaches
    // a frame. A key down at 1.01 s and up at 1.05 s both fall before the frame at 1.1 s.
    const Rejected rows[] = {
        {"unknown statement", kHead + "speed 40\n", "t.scn:3: expected a statement"},
        {"time that is not a number", kHead + "at soon speed 40\n", "t.scn:3: expected a time"},
        {"negative time", kHead + "at -1 speed 40\n", "t.scn:3: a time must lie between"},
        {"fraction of a millisecond", kHead + "at 0.0005 speed 40\n",
         "t.scn:3: a time must be whole milliseconds"},
        {"value with trailing text", kHead + "at 1 speed 40kmh\n",
         "t.scn:3: expected speed (a number), got '40kmh'"},
        {"notch that is not whole", kHead + "at 1 power 2.5\n", "t.scn:3: expected a notch (a whole number)"},
        {"notch beyond 32 bits", kHead + "at 1 power 4294967296\n", "t.scn:3: expected a notch"},
        {"unknown key", kHead + "at 1 key F7 down\n", "t.scn:3: expected a key"},
        {"key without down or up", kHead + "at 1 key E pressed\n", "t.scn:3: expected 'down' or 'up'"},
        {"doors neither open nor close", kHead + "at 1 doors ajar\n", "t.scn:3: expected 'open' or 'close'"},
        {"beacon without a type", kHead + "at 1 beacon\n",
         "t.scn:3: expected 'at TIME beacon TYPE [OPTIONAL]'"},
        {"unknown event", kHead + "at 1 whistle\n", "t.scn:3: expected a keyframe"},
        {"expect an unknown output", kHead + "at 1 expect lamp 3 = 1\n", "t.scn:3: expected an output"},
        {"slot out of range", kHead + "at 1 expect panel 256 = 1\n",
         "t.scn:3: expected a slot number (0 to 255)"},
        {"all slots compared to a value", kHead + "at 1 expect panel all = 1\n",
         "can only be expected untouched"},
        {"handle expected untouched", kHead + "at 1 expect power untouched\n", "only panel and sound slots"},
        {"bad comparison", kHead + "at 1 expect power ~ 1\n", "t.scn:3: expected a comparison"},
        {"range that ends before it starts", kHead + "from 5 to 2 expect power = 0\n",
         "t.scn:3: the range ends"},
        {"expectation between frames", kHead + "at 1.05 expect power = 0\n", "t.scn:3: no frame at 1050 ms"},
        {"expectation after the end", kHead + "at 11 expect power = 0\n",
         "t.scn:3: this expectation lies after"},
        {"event after the end", kHead + "at 11 power 1\n", "t.scn:3: this event lies after the end"},
        {"more frames than the bench runs", "plugin Vesk\nstep 1ms\nend 20000\n",
         "t.scn:3: the run has 20000001 frames"},
        {"zero frame step", kHead + "step 0\n", "t.scn:3: the frame step must be at least 1 ms"},
        {"unknown vehicle field", kHead + "vehicle wheels 8\n", "t.scn:3: expected brake-notches"},
        {"bad clock", kHead + "clock 10:75:00\n", "t.scn:3: expected a clock time"},
        {"plug-in named twice", kHead + "plugin Vesk\n", "t.scn:3: the plug-in is already named on line 1"},
        {"no plug-in", "end 10\n", "t.scn:1: expected a 'plugin NAME' line"},
        {"no end", "plugin Vesk\n", "t.scn:1: expected an 'end TIME' line"},
        // Found by tests/fuzz/scenario_fuzz: an empty file's errors named line 0.
        {"empty file", "", "t.scn:1: expected a 'plugin NAME' line"},
        // Whole-model checks run after the last line, and still name the line at fault.
        {"model brake rates short of the emergency notch",
         kHead + "model power 1 2 3 4 5\nmodel brake 1 2 3 4 5 6 7 8\nat 1 power 1\n",
         "t.scn:4: the train model needs 9 brake rates"},
        {"model without power rates", kHead + "model grade 1\nmodel brake 1 2 3 4 5 6 7 8 9\nat 1 power 1\n",
         "t.scn:3: the train model needs 5 power rates"},
        {"model with speed keyframes",
         kHead + "model power 1 2 3 4 5\nmodel brake 1 2 3 4 5 6 7 8 9\nat 0 speed 1\nat 5 speed 9\nat 1 "
                 "power 1\n",
         "t.scn:6: with a train model the speed comes from the model"},
        {"model with position keyframes",
         kHead + "model power 1 2 3 4 5\nmodel brake 1 2 3 4 5 6 7 8 9\nat 2 position 5\nat 1 power 1\n",
         "t.scn:5: with a train model the position comes from the model"},
        {"negative model rate", kHead + "model power 1 -2\n", "t.scn:3: power rates must not be negative"},
        // Every event timed inside the run reaches the plug-in, or the scenario is refused.
        {"event between the last frame and the end", "plugin Vesk\nstep 3\nend 5\nat 4.5 power 1\n",
         "t.scn:4: this event at 4.5 s comes after the last frame (3 s, frames every 3000 ms)"},
        {"key pressed and released before the same frame", kHead + "at 1.01 key E down\nat 1.05 key E up\n",
         "t.scn:3: 'key E down' would never reach the plug-in: line 4 ('key E up') replaces it before the "
         "frame at 1.1 s"},
        {"two clock jumps before one frame", kHead + "at 2.05 clock 1:00:00\nat 2.1 clock 2:00:00\n",
         "t.scn:3: 'clock set to 1:00:00' would never reach the plug-in"},
        // Impossible vehicles.
        {"zero brake notches", kHead + "vehicle brake-notches 0\n",
         "t.scn:3: brake-notches must lie between 1"},
        {"negative power notches", kHead + "vehicle power-notches -2\n",
         "t.scn:3: power-notches must lie between 1 and 100, got '-2'"},
        {"absurd brake notches", kHead + "vehicle brake-notches 100000\n", "t.scn:3: brake-notches must lie"},
        // A scenario names a plug-in, never a path to a library.
        {"plug-in as a relative path", "plugin ../../../some/folder/x\nend 1\n",
         "t.scn:1: expected a plug-in name such as Tavrel, not a path"},
        {"plug-in as an absolute path", "plugin /usr/lib/x\nend 1\n", "t.scn:1: expected a plug-in name"},
        {"plug-in as a Windows path", "plugin C:\\x\\Tavrel\nend 1\n", "t.scn:1: expected a plug-in name"},
        {"plug-in as the parent folder", "plugin ..\nend 1\n", "t.scn:1: expected a plug-in name"},
        {"plug-in a device of Windows", "plugin nul.x\nend 1\n", "t.scn:1: expected a plug-in name"},
        {"plug-in a numbered device", "plugin COM7\nend 1\n", "t.scn:1: expected a plug-in name"},
        // A forwarding plug-in would be steered by the scenario's INI lines.
        {"the recorder", "plugin Recorder\nend 1\n",
         "t.scn:1: Recorder is a forwarding plug-in, which loads and writes the files its INI file names"},
        {"the recorder in other letters", "plugin RECORDER\nend 1\n",
         "add --record FILE to the command line"},
        {"the chain by its file's name", "plugin chain.dll\nend 1\n",
         "t.scn:1: Chain is a forwarding plug-in"},
        {"binary file",
         std::string("plugin Vesk\n\x7F"
                     "ELF\0\0\1",
                     20),
         "t.scn: not a text file"},
        {"UTF-16 file", std::string("\xFF\xFEp\0l\0", 6), "t.scn: not a text file: it is UTF-16"},
        {"label of a slot beyond 255", kHead + "label panel 256 x\n",
         "t.scn:3: expected a slot number (0 to 255)"},
        {"label with a blank in it", kHead + "label sound 150 door chime\n",
         "t.scn:3: expected 'label panel|sound SLOT NAME'"},
        {"label with a comma (a CSV column)", kHead + "label panel 20 a,b\n", "t.scn:3: a label is letters"},
        {"slot labelled twice", kHead + "label panel 20 a\nlabel panel 20 b\n",
         "t.scn:4: panel 20 is already labelled on line 3"},
    };
    // Every row must be refused with its message in the first error.
    expectEachRefused(rows);
}

// Several plug-ins, run through the chain: whose INI file an "ini" line is, their moved slots in
// the chain's notation, and the clash expectations; a scenario of one plug-in reads as it always did.
TEST(ScenarioParser, ReadsAChainOfPluginsWithTheirFilesAndMoves) {
    const bench::ParseResult result = bench::parseScenario(
        "plugin Vesk Tavrel Quinsora\n"
        "end 10\n"
        "ini-for Quinsora\n"
        "ini [DATA]\n"
        "ini PanelSpeed=200\n"
        "ini-for Tavrel\n"
        "ini [DATA]\n"
        "ini-for Quinsora\n"
        "ini UpDateTime=100\n"
        "move panel Quinsora 200-201:120\n"
        "move panel Quinsora 5 : 6   # blanks as the chain allows them\n"
        "move sound Tavrel 150-159:170\n"
        "at 1 expect clash sound 170\n"
        "from 0 to end expect no clash\n",
        "t.scn");
    ASSERT_TRUE(result.errors.empty()) << result.errors.front();
    const Scenario& s = result.scenario;
    // Several names on the plugin line make the scenario chained.
    EXPECT_TRUE(s.chained());
    // Names are joined with commas and a final "and".
    EXPECT_EQ(bench::pluginsShown(s), "Vesk, Tavrel and Quinsora");
    // The plugin field keeps the first name.
    EXPECT_EQ(s.plugin, "Vesk");
    ASSERT_EQ(s.plugins.size(), 3u);
    EXPECT_FALSE(s.plugins[0].hasIni) << "Vesk has no ini lines: no file";
    EXPECT_EQ(s.plugins[1].ini, "[DATA]\r\n");
    EXPECT_EQ(s.plugins[2].ini, "[DATA]\r\nPanelSpeed=200\r\nUpDateTime=100\r\n")
        << "a second ini-for goes on";
    // iniLines keeps the file line of each ini statement, so later messages can name it.
    EXPECT_EQ(s.plugins[2].iniLines, (std::vector<int>{4, 5, 9}));
    // Two move lines for one plug-in and array join with ", ", and blanks around ':' are dropped.
    // The line kept is that of the first move line, 10.
    EXPECT_EQ(s.plugins[2].panelMoves.text, "200-201:120, 5:6") << "in the chain's notation";
    EXPECT_EQ(s.plugins[2].panelMoves.line, 10);
    EXPECT_EQ(s.plugins[1].soundMoves.text, "150-159:170");
    // A plug-in with no move lines keeps empty move text.
    EXPECT_EQ(s.plugins[0].panelMoves.text, "");
    ASSERT_EQ(s.expectations.size(), 2u);
    EXPECT_EQ(s.expectations[0].compare, Compare::Clash);
    EXPECT_EQ(s.expectations[0].output, Output::Sound);
    EXPECT_EQ(s.expectations[0].slot, 170);
    EXPECT_EQ(s.expectations[1].compare, Compare::NoClash);

    // One plug-in: ini lines without ini-for are its own; moved slots alone bring the chain in.
    const bench::ParseResult one =
        bench::parseScenario("plugin Tavrel\nend 1\nini [DATA]\nini-for Tavrel\nini DIR=0\n", "t.scn");
    ASSERT_TRUE(one.errors.empty()) << one.errors.front();
    EXPECT_FALSE(one.scenario.chained());
    EXPECT_EQ(one.scenario.plugins.at(0).ini, "[DATA]\r\nDIR=0\r\n");
    // A move line alone makes a one-plug-in scenario chained, though only one name is listed.
    const bench::ParseResult moved =
        bench::parseScenario("plugin Tavrel\nend 1\nmove panel Tavrel 200:100\n", "t.scn");
    ASSERT_TRUE(moved.errors.empty()) << moved.errors.front();
    // chained() is true here only because of the move line; the plugin line names one plug-in.
    EXPECT_TRUE(moved.scenario.chained());
}

// Each row is a chain the parser refuses, and its first error names the faulty line.
TEST(ScenarioParser, RefusesAChainThatCannotRunAsWritten) {
    // Two names, so "ini" lines need an ini-for and clash expectations are allowed.
    const std::string two = "plugin Tavrel Quinsora\nend 10\n";
    // Worked cases: 200-207:204 moves slots 200 to 207 onto 204 to 211, so 204 is both moved and a
    // target. The list "a" to "q" holds 17 names, one past the 16 the chain takes. "tavrel"
    // repeats "Tavrel" in other letters and is still a repeat.
    const Rejected rows[] = {
        {"ini lines without ini-for", two + "ini [DATA]\n",
         "t.scn:3: with several plug-ins, say whose INI file an 'ini' line is: put 'ini-for NAME' before it"},
        {"ini-for a plug-in not in the list", two + "ini-for Vesk\nini [LOCK]\n",
         "t.scn:3: ini-for: 'Vesk' is not a plug-in of the plugin line (Tavrel and Quinsora)"},
        {"ini-for a path", two + "ini-for ../x\n", "t.scn:3: expected a plug-in name, got '../x'"},
        {"a move of a plug-in not in the list", two + "move panel Vesk 1:2\n",
         "t.scn:3: move: 'Vesk' is not a plug-in"},
        {"a move without its slots", two + "move panel Tavrel\n", "t.scn:3: expected 'move panel|sound NAME"},
        {"a move of another array", two + "move lamps Tavrel 1:2\n",
         "t.scn:3: expected 'move panel|sound NAME"},
        {"moves that do not read as ranges", two + "move panel Tavrel 200-207\n",
         "t.scn:3: cannot move these slots: '200-207' is not FIRST-LAST:TARGET"},
        {"a slot past 255", two + "move sound Tavrel 150:300\n",
         "t.scn:3: cannot move these slots: '150:300': slots are 0"},
        // The chain's rules hold across the lines of one plug-in, and the line that breaks one is named.
        {"a slot moved twice over two lines",
         two + "move panel Tavrel 200-207:120\nmove panel Tavrel 205:90\n",
         "t.scn:4: cannot move these slots: ' 205:90': slot 205 is moved twice"},
        {"a target that is also moved", two + "move panel Tavrel 200-207:204\n",
         "slot 204 is both moved and a target of a move"},
        {"a plug-in named twice", "plugin Tavrel Quinsora tavrel\nend 1\n",
         "t.scn:1: 'tavrel' is named twice: the chain loads a library once"},
        {"a path among the plug-ins", "plugin Tavrel ../Quinsora\nend 1\n",
         "t.scn:1: expected a plug-in name"},
        {"more plug-ins than the chain's list holds", "plugin a b c d e f g h i j k l m n o p q\nend 1\n",
         "t.scn:1: the chain runs at most 16 plug-ins, got 17"},
        {"a clash expected of one plug-in", kHead + "at 1 expect clash panel 20\n",
         "t.scn:3: a clash needs two plug-ins or more"},
        {"no clash expected of one plug-in", kHead + "from 0 to end expect no clash\n",
         "t.scn:3: a clash needs two plug-ins or more"},
        {"a clash on all slots", two + "at 1 expect clash panel all\n",
         "t.scn:3: a clash is expected on one slot"},
        {"a clash without its slot", two + "at 1 expect clash panel\n",
         "t.scn:3: expected 'expect clash panel|sound SLOT'"},
        {"no clash with more after it", two + "at 1 expect no clash panel 3\n",
         "t.scn:3: expected 'expect no clash'"},
    };
    // Each chain row must be refused with its message in the first error.
    expectEachRefused(rows);
}

TEST(ScenarioParser, AcceptsAByteOrderMark) {
    // The three bytes before "plugin" are a UTF-8 byte order mark; they must be skipped, not read
    // as part of the first statement.
    const bench::ParseResult result = bench::parseScenario("\xEF\xBB\xBFplugin Vesk\nend 1\n", "t.scn");
    // The message is streamed only on failure, so front() is read only when there are errors.
    EXPECT_TRUE(result.errors.empty()) << result.errors.front();
    EXPECT_EQ(result.scenario.plugin, "Vesk");
}

TEST(ScenarioParser, BlamesAnEmptyRateListOnceOnItsOwnLine) {
    const bench::ParseResult result = parse("model power 1 2 3 4 5\nmodel brake\n");
    ASSERT_EQ(result.errors.size(), 1u) << result.errors.back();
    // rfind(text, 0) == 0 tests that the message starts with the text.
    EXPECT_EQ(result.errors[0].rfind("t.scn:4: expected one brake rate", 0), 0u) << result.errors[0];
}

TEST(ScenarioParser, StopsAfterBoundedErrorsAndClipsQuotedText) {
    std::string flood = kHead;
    // Five hundred unknown statements, far more than kMaxErrors.
    for (int i = 0; i < 500; ++i) flood += "garbage " + std::to_string(i) + "\n";
    const bench::ParseResult many = bench::parseScenario(flood, "t.scn");
    // Parsing stops once kMaxErrors messages are collected, and stopped records that it did.
    EXPECT_EQ(many.errors.size(), bench::kMaxErrors);
    EXPECT_TRUE(many.stopped);

    // The value is 100000 digits followed by 'x', so it is not a number.
    const std::string digits(100000, '7');
    const bench::ParseResult huge = parse("at 1 speed " + digits + "x\n");
    ASSERT_EQ(huge.errors.size(), 1u);
    EXPECT_LT(huge.errors[0].size(), 300u) << huge.errors[0].substr(0, 300);
    // The size in the message covers the whole quoted line: "at 1 speed " is 11 bytes, plus 100001
    // bytes of value, gives 100012.
    EXPECT_NE(huge.errors[0].find("... (100012 bytes)"), std::string::npos) << huge.errors[0].substr(0, 300);
    // quoted() wraps text in single quotes and shows the escape byte as '?'.
    EXPECT_EQ(bench::quoted(std::string("a\x1B[2Jb")), "'a?[2Jb'") << "control bytes are not echoed";
}

TEST(ScenarioParser, ReportsEveryBadLineAndQuotesIt) {
    const bench::ParseResult result = parse("at 1 speed fast\nstep 100ms\nat 2 brake x\n");
    ASSERT_EQ(result.errors.size(), 2u);
    // A message quotes the bad word and then the whole line it came from.
    EXPECT_EQ(result.errors[0], "t.scn:3: expected speed (a number), got 'fast' in 'at 1 speed fast'");
    EXPECT_EQ(result.errors[1].rfind("t.scn:5: ", 0), 0u) << result.errors[1];
}

// Found by tests/fuzz/scenario_fuzz: a message quoted the whole line, however long; and a bare
// "title" line threw out of the parser (the bench aborted).
TEST(ScenarioParser, ClipsLongTextInMessages) {
    // The same 100000-byte word breaks three different statements, each in its own way.
    const std::string longWord(100000, 'x');
    const bench::ParseResult result =
        parse("at 1 speed " + longWord + "\nvehicle " + longWord + " 1\nvehicle " + longWord + " z\n");
    // One error per line, three in all.
    ASSERT_EQ(result.errors.size(), 3u);
    for (const std::string& message : result.errors) {
        EXPECT_LT(message.size(), 400u) << message.substr(0, 100);
        // Each message clips the word and marks the cut with "... (" and its size.
        EXPECT_NE(message.find("xxx... ("), std::string::npos) << message.substr(0, 100);
    }
}

// A line refused is blamed once: no whole-file check blames what its refusal left missing.
TEST(ScenarioParser, ARefusedLineLeavesNoSecondError) {
    // Each row breaks one line. The last two rows have no end line, yet their only error is the
    // refused line's own.
    const struct {
        const char* name;
        std::string text;
        std::string error;
    } rows[] = {
        {"a refused end line", "plugin Vesk\nend soon\n", "t.scn:2: expected the end time"},
        {"a recording whose one frame is refused", "plugin Vesk\nframe 0ms x\n",
         "t.scn:2: expected 'frame TIMEms"},
        {"a recording whose one call is refused", "plugin Vesk\ncall Elapse\n",
         "t.scn:2: expected an entry point"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const bench::ParseResult result = bench::parseScenario(row.text, "t.scn");
        // Exactly one error, and it must start with the row's text.
        ASSERT_EQ(result.errors.size(), 1u) << result.errors.back();
        EXPECT_EQ(result.errors[0].rfind(row.error, 0), 0u) << result.errors[0];
    }
}

// The replay form's messages are clipped and masked as the other statements' are.
TEST(ScenarioParser, ClipsAndMasksTheReplayFormsText) {
    // A 300-byte word placed where each replay statement expects its argument.
    const std::string word(300, 'x');
    for (const std::string& line : {"call " + word, "call SetPower " + word, "keys " + word,
                                    "frame 0ms 0 0 0 0 0 0 0 0 0 expect 0 0 0 0 panel " + word}) {
        // The first 20 characters of the line tell the rows apart in a failure trace.
        SCOPED_TRACE(line.substr(0, 20));
        const bench::ParseResult result = bench::parseScenario("plugin Vesk\n" + line + "\n", "t.scn");
        ASSERT_EQ(result.errors.size(), 1u);
        EXPECT_LT(result.errors[0].size(), 400u) << result.errors[0];
        // Here the size in the message is the word's own 300 bytes.
        EXPECT_NE(result.errors[0].find("... (300 bytes)"), std::string::npos) << result.errors[0];
    }
    // An escape sequence as the value of a SetPower call.
    const bench::ParseResult escape = bench::parseScenario("plugin Vesk\ncall SetPower \x1B[2J\n", "t.scn");
    ASSERT_EQ(escape.errors.size(), 1u);
    // The escape byte is shown as '?' in the quoted value.
    EXPECT_NE(escape.errors[0].find("got '?[2J'"), std::string::npos) << escape.errors[0];
    EXPECT_EQ(escape.errors[0].find('\x1B'), std::string::npos) << "control bytes are not echoed";
}

TEST(ScenarioParser, BareTitleGivesAnEmptyTitle) {
    // A title line with nothing after it, or only blanks or a tab, is accepted.
    for (const char* line : {"title\n", "title   \n", "title\t\n"}) {
        const bench::ParseResult result = parse(line);
        EXPECT_TRUE(result.errors.empty()) << line;
        EXPECT_EQ(result.scenario.title, "") << line;
    }
}

TEST(ValueAt, InterpolatesLinearlyAndHoldsAtBothEnds) {
    // Two keyframes share 3000 ms, making a step from 30 to 0. At 3000 the later one wins, giving
    // 0; at 3500, half way from 0 to 100, the value is 50.
    const std::vector<bench::Keyframe> keys{{1000, 10.0}, {3000, 30.0}, {3000, 0.0}, {4000, 100.0}};
    const struct {
        const char* name;
        std::int32_t time;
        double value;
    } rows[] = {
        {"before the first keyframe", 0, 10.0},
        {"on the first", 1000, 10.0},
        {"half way", 2000, 20.0},
        {"jump: the later keyframe counts at its time", 3000, 0.0},
        {"after the jump", 3500, 50.0},
        {"after the last", 9000, 100.0},
    };
    // Before 1000 the first value holds (10), after 4000 the last (100), and at 2000 the value is
    // half way from 10 to 30, that is 20.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_DOUBLE_EQ(bench::valueAt(keys, row.time, -1.0), row.value);
    }
    // With no keyframes the third argument is returned as is.
    EXPECT_EQ(bench::valueAt({}, 500, -1.0), -1.0);
}

// A minimal PE header: "MZ", e_lfanew at 0x3C pointing to "PE\0\0" and the machine field.
std::string peHeader(std::uint16_t machine) {
    // 256 zero bytes; only the fields the format check reads are set.
    std::string bytes(0x100, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    // Only the low byte of e_lfanew is set, so it reads as 0x80 with the other three bytes zero.
    bytes[0x3C] = static_cast<char>(0x80);
    std::memcpy(&bytes[0x80], "PE\0\0", 4);
    // The machine field is stored low byte first.
    bytes[0x84] = static_cast<char>(machine & 0xFF);
    bytes[0x85] = static_cast<char>(machine >> 8);
    return bytes;
}

// The four magic bytes, then the class byte the row passes (1 for 32-bit, 2 for 64-bit in the rows
// below), padded with 59 zeros to 64 bytes.
std::string elfHeader(char elfClass) {
    return std::string(
               "\x7F"
               "ELF",
               4) +
           elfClass + std::string(59, '\0');
}

// Each row pairs a library's first bytes with a bench kind and the text its problem must contain.
// An empty text means the bench can load it.
TEST(LibraryFormat, SaysWhichBenchCanLoadTheLibrary) {
    // Three host kinds, each built from two flags and named by the bench it stands for.
    const host::HostKind win64{true, true}, win32{true, false}, linux64{false, true};
    const struct {
        const char* name;
        std::string head;
        host::HostKind program;
        std::string problem;
    } rows[] = {
        {"32-bit DLL in the 64-bit bench", peHeader(0x014C), win64, "32-bit DLL: use the 32-bit bench"},
        {"64-bit DLL in the 32-bit bench", peHeader(0x8664), win32, "64-bit DLL: use the 64-bit bench"},
        {"64-bit DLL in the 64-bit bench", peHeader(0x8664), win64, ""},
        {"32-bit DLL in the 32-bit bench", peHeader(0x014C), win32, ""},
        {"DLL for another processor", peHeader(0xAA64), win64, "a DLL for another processor"},
        {"DLL in the Linux bench", peHeader(0x8664), linux64, "a Windows DLL"},
        {"Linux library in a Windows bench", elfHeader(2), win64, "a Linux library"},
        {"64-bit Linux library", elfHeader(2), linux64, ""},
        {"32-bit Linux library", elfHeader(1), linux64, "32-bit library"},
        {"MZ without a PE header", std::string("MZ") + std::string(0x40, '\0'), win64, "a DOS program"},
        {"e_lfanew beyond the bytes read",
         [] {
             // Start from a valid 64-bit DLL header.
             std::string h = peHeader(0x8664);
             // Setting the second byte makes e_lfanew 0x7F80 (32640), far past the 256 bytes
             // given, so no PE signature can be found and the bytes read as a DOS program.
             h[0x3D] = 0x7F;
             return h;
         }(),
         win64, "a DOS program"},
        {"unknown bytes: left to the loader", "hello", linux64, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string problem = host::libraryFormatProblem(row.head, row.program);
        // An empty expected problem must give exactly an empty string; otherwise the problem need
        // only contain the row's text.
        if (row.problem.empty())
            EXPECT_EQ(problem, "");
        else
            EXPECT_NE(problem.find(row.problem), std::string::npos) << problem;
    }
}

// A fake plug-in for the runner: it records the time at which calls arrive, writes panel slot 7
// only in frames whose power notch is odd, and brakes in the emergency notch above 100 km/h. Its
// functions use the host's calling convention, as a plug-in's entry points do.
struct Fake {
    // Static and shared by every test that uses Fake, so each runner test that depends on it sets
    // power back to 0 first.
    static inline std::int32_t power = 0;
    static inline std::int32_t lastFrameTime = -1;
    // The frame time that was last seen when the latest SetPower call arrived; -1 until one
    // arrives.
    static inline std::int32_t powerSeenAt = -1;
    static void ATS_CALL Nothing() {}
    static std::int32_t ATS_CALL Version() { return 0x20000; }
    static void ATS_CALL Spec(frame::VehicleSpec) {}
    static void ATS_CALL Init(std::int32_t) {}
    // Records the frame's time, and writes panel 7 only for an odd notch. It writes SoundKeep to
    // sound 3 in every frame, and returns brake 9 above 100 km/h and the current power notch.
    static frame::Handles ATS_CALL Elapse(frame::VehicleState state, std::int32_t* panel,
                                          std::int32_t* sound) {
        lastFrameTime = state.time;
        if (power % 2 != 0) panel[7] = power;
        sound[3] = frame::SoundKeep;
        return {static_cast<double>(state.speed) > 100.0 ? 9 : 0, power, 0, 0};
    }
    // powerSeenAt tells which frame ran last before this call, so the runner tests can see when a
    // call arrived.
    static void ATS_CALL SetPower(std::int32_t notch) {
        power = notch;
        powerSeenAt = lastFrameTime;
    }
    static void ATS_CALL Int(std::int32_t) {}
    static void ATS_CALL Beacon(frame::BeaconData) {}
    // The order of this list is the order host::EntryPoints takes; Nothing and Int fill the
    // entries these tests never check.
    static host::EntryPoints api() {
        return {Nothing, Nothing, Version, Spec, Init,    Elapse,  SetPower, Int,
                Int,     Int,     Int,     Int,  Nothing, Nothing, Int,      Beacon};
    }
};

Scenario scenarioFrom(const std::string& text) {
    // Messages from this parse name "r.scn", which the runner's failure strings then quote.
    bench::ParseResult result = bench::parseScenario(text, "r.scn");
    // EXPECT is used because ASSERT cannot be used in a function that returns a value. The ternary
    // keeps front() off an empty list, and a bad scenario is still returned.
    EXPECT_TRUE(result.errors.empty()) << (result.errors.empty() ? "" : result.errors.front());
    return result.scenario;
}

TEST(Runner, CallsBeforeTheFrameDueAndTellsWrittenSlots) {
    Fake::power = 0;
    // A 100 ms step with end 1 s gives 11 frames, from 0 to 1000 ms.
    const Scenario s = scenarioFrom("plugin Fake\nstep 100ms\nend 1\nat 0.25 power 3\nat 0.6 power 2\n");
    const bench::Recording r = bench::run(s, Fake::api());
    ASSERT_EQ(r.frames.size(), 11u);
    // Power 3 at 0.25 s comes after the frame at 0.2 s. The call at 0.6 s came after the frame at
    // 0.5 s, so it ran before the frame at 0.6 s.
    EXPECT_EQ(Fake::powerSeenAt, 500);  // the last call (power 2) came after the frame at 0.5 s
    EXPECT_EQ(r.frames[2].handles.power, 0);
    EXPECT_EQ(r.frames[3].handles.power, 3);  // a call at 0.25 s reaches the frame at 0.3 s
    // Notch 3 is odd, so the fake wrote panel 7 in that frame; panel 8 was never written.
    EXPECT_TRUE(r.frames[3].panelWritten[7]);
    EXPECT_FALSE(r.frames[3].panelWritten[8]);
    // Sound 3 counts as written even though the value written was SoundKeep.
    EXPECT_TRUE(r.frames[3].soundWritten[3]);
    // At 0.6 s the notch is 2, even, so panel 7 is not written, yet the array still holds the 3
    // from earlier frames.
    EXPECT_FALSE(r.frames[6].panelWritten[7]);
    EXPECT_EQ(r.frames[6].panel[7], 3) << "the host's array keeps the last value written";
}

TEST(Runner, ClockStartsWhereTheScenarioSaysAndJumpsWhereItIsSet) {
    // The default step is 100 ms, so frame n falls at n tenths of a second.
    const Scenario s = scenarioFrom("plugin Fake\nclock 0:00:10\nend 1\nat 0.5 clock 0:00:02\n");
    const bench::Recording r = bench::run(s, Fake::api());
    // The first frame's time is the scenario clock of 10 s.
    EXPECT_EQ(r.frames[0].state.time, 10000);
    EXPECT_EQ(r.frames[4].state.time, 10400);
    // The jump to 2 s at 0.5 s sets frame 5's time; later frames add 100 ms each, so frame 10
    // reads 2500.
    EXPECT_EQ(r.frames[5].state.time, 2000);
    EXPECT_EQ(r.frames[10].state.time, 2500);
}

TEST(Runner, FailedExpectationNamesLineTimeExpectedAndActual) {
    // Power is set back to 0 so the notch left by earlier tests does not leak in.
    Fake::power = 0;
    const Scenario s = scenarioFrom(
        "plugin Fake\nend 1\nat 0.3 power 3\n"
        "at 0.3 expect power = 3\n"                   // line 4: holds
        "at 0.5 expect power = 4\n"                   // line 5: fails
        "from 0 to end expect panel 7 untouched\n"    // line 6: fails from 0.3 s
        "from 0 to 0.2 expect panel all untouched\n"  // line 7: holds
        "at 1 expect sound 3 = SoundOnce\n");         // line 8: fails
    const std::vector<std::string> failures = bench::check(s, bench::run(s, Fake::api()));
    ASSERT_EQ(failures.size(), 3u);
    EXPECT_EQ(failures[0], "r.scn:5: at 0.500 s: power: expected 4, got 3");
    // Power 3 from 0.3 s makes the fake write panel 7, so the first breach is at 0.300 s.
    EXPECT_EQ(failures[1], "r.scn:6: at 0.300 s: panel 7: expected untouched, got written 3");
    // The fake writes SoundKeep to sound 3 in every frame, which is not SoundOnce.
    EXPECT_EQ(failures[2], "r.scn:8: at 1.000 s: sound 3: expected SoundOnce, got SoundKeep");
}

// Decimal values compare at the precision they are written with, or within the tolerance the line
// gives; a failure shows enough digits to tell the two values apart.
TEST(Runner, ComparesDecimalsAsWrittenAndShowsTheDifference) {
    const struct {
        const char* name;
        std::string expectation;  // at 1 s, speed 30.1 km/h all along
        std::string failure;      // empty when it holds
    } rows[] = {
        {"equal as written", "at 1 expect speed = 30.1", ""},
        {"at most", "at 1 expect speed <= 30.1", ""},
        {"at least", "at 1 expect speed >= 30.1", ""},
        {"less fails for the value itself", "at 1 expect speed < 30.1", "expected < 30.100, got 30.100"},
        {"more decimals than the value has", "at 1 expect speed = 30.1004", "expected 30.1004, got 30.1000"},
        {"a position as the CSV shows it (30.1 km/h for 1 s)", "at 1 expect position = 8.361", ""},
        {"a tolerance given", "at 1 expect speed = 30 +- 0.5", ""},
        {"outside the tolerance", "at 1 expect speed = 31 +- 0.5", "expected 31.000 +- 0.5, got 30.100"},
        {"a whole number means a whole number", "at 1 expect speed = 30", ""},
        {"a handle within a tolerance", "at 1 expect power = 4 +- 1", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Scenario s =
            scenarioFrom("plugin Fake\nend 1\nat 0 speed 30.1\nat 0 power 3\n" + row.expectation + "\n");
        const std::vector<std::string> failures = bench::check(s, bench::run(s, Fake::api()));
        if (row.failure.empty()) {
            EXPECT_TRUE(failures.empty()) << failures.front();
        } else {
            ASSERT_EQ(failures.size(), 1u);
            EXPECT_EQ(
                failures[0],
                "r.scn:5: at 1.000 s: " +
                    std::string(row.expectation.find("power") != std::string::npos ? "power" : "speed") +
                    ": " + row.failure);
        }
    }
}

TEST(Runner, TrainModelMovesWithTheReturnedHandles) {
    // Power is set back to 0 so the notch left by earlier tests does not leak in.
    Fake::power = 0;
    // Power notch 1 gives 10 km/h/s; above 100 km/h the fake returns the emergency notch (9).
    const Scenario s = scenarioFrom(
        "plugin Fake\nend 20\nvehicle brake-notches 8 power-notches 1\nmodel power 10\n"
        "model brake 1 1 1 1 1 1 1 1 20\nat 0 speed 90\nat 0 power 1\nstart-position 100\n");
    const bench::Recording r = bench::run(s, Fake::api());
    double top = 0.0;
    // The model starts at 90 km/h and gains 10 km/h/s. It crosses 100 at about 1 s, and the
    // emergency notch returned once the fake sees more than 100 pulls it back before 102.
    for (const auto& f : r.frames) top = std::max(top, static_cast<double>(f.state.speed));
    EXPECT_GT(top, 100.0);
    EXPECT_LT(top, 102.0);
    // After 0.5 s at 10 km/h/s the speed is 90 + 5 = 95.
    EXPECT_NEAR(static_cast<double>(r.frames[5].state.speed), 95.0, 1e-3);
    // Over the first second the speed rises evenly from 90 to 100 km/h. The mean, 95 km/h, divided
    // by 3.6 gives about 26.39 m, whatever the start position.
    EXPECT_NEAR(r.frames[10].state.position - r.frames[0].state.position, (90.0 + 100.0) / 2 / 3.6, 0.01);
}

// One second per step. Notch n takes the rate at index n-1, a positive grade adds to the speed,
// and a result below zero is clamped to 0.
TEST(TrainModel, BrakeStopsTheTrainWithoutRunningItBackwards) {
    bench::TrainModel model;
    model.power = {1.0, 2.0};
    model.brake = {1.0, 2.0, 8.0};
    const struct {
        const char* name;
        double speed;
        frame::Handles handles;
        double grade;
        double next;
    } rows[] = {
        {"power notch 2", 10.0, {0, 2, 0, 0}, 0.0, 12.0},
        {"a notch beyond the list takes the last rate", 10.0, {0, 7, 0, 0}, 0.0, 12.0},
        {"brake wins over power", 10.0, {1, 2, 0, 0}, 0.0, 9.0},
        {"emergency stops at zero", 3.0, {3, 0, 0, 0}, 0.0, 0.0},
        {"coasting on a grade", 10.0, {0, 0, 0, 0}, 0.5, 10.5},
        {"a grade stronger than the brake", 10.0, {1, 0, 0, 0}, 1.5, 10.5},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The model is shared by all rows, so the grade is set afresh for each row.
        model.grade = row.grade;
        EXPECT_DOUBLE_EQ(bench::modelSpeed(model, row.speed, row.handles, 1.0), row.next);
    }
}

}  // namespace
