// The recording's text as the writer makes it from the ring's records: the header that starts it,
// the host's changes before a frame and the plug-in's in it ("same" exactly when a frame repeats
// the last one's), losses where they happen and the totals at the end; and the rules of the
// settings WriteEvery and Recording.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "recorder/records.h"
#include "recorder/scenario_text.h"
#include "recorder/settings.h"

namespace {

using recorder::ScenarioText;
using Slots = std::vector<std::pair<std::int32_t, std::int32_t>>;

// A frame record as Elapse puts it into the ring.
struct FrameRecord {
    std::int32_t time = 0;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> keys;
    Slots hostPanel, hostSound, panel, sound;
    frame::Handles handles{0, 0, 0, 0};

    std::vector<unsigned char> bytes() const {
        recorder::FrameHead head{};
        head.keyCount = static_cast<std::uint32_t>(keys.size());
        head.hostPanelCount = static_cast<std::uint32_t>(hostPanel.size());
        head.hostSoundCount = static_cast<std::uint32_t>(hostSound.size());
        head.panelCount = static_cast<std::uint32_t>(panel.size());
        head.soundCount = static_cast<std::uint32_t>(sound.size());
        head.state.time = time;
        head.state.speed = 0.1f;
        head.handles = handles;
        std::vector<unsigned char> out(sizeof head);
        std::memcpy(out.data(), &head, sizeof head);
        for (const auto& [key, state] : keys) out.insert(out.end(), {key, state});
        while (out.size() % 4 != 0) out.push_back(0);
        for (const Slots* list : {&hostPanel, &hostSound, &panel, &sound}) {
            for (const auto& [slot, value] : *list) {
                const recorder::SlotWrite write{slot, value};
                const auto* at = reinterpret_cast<const unsigned char*>(&write);
                out.insert(out.end(), at, at + sizeof write);
            }
        }
        return out;
    }
};

void add(ScenarioText& text, const FrameRecord& frame) {
    const std::vector<unsigned char> bytes = frame.bytes();
    text.add(bytes.data(), bytes.size());
}

template <class Record>
void add(ScenarioText& text, const Record& record) {
    text.add(reinterpret_cast<const unsigned char*>(&record), sizeof record);
}

// The lines of the text that start with word.
std::vector<std::string> linesOf(const std::string& text, const std::string& word) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        if (line.rfind(word, 0) == 0) lines.push_back(line);
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

std::string afterExpect(const std::string& frameLine) {
    return frameLine.substr(frameLine.find(" expect ") + 8);
}

TEST(RecordingText, HeaderStartsWithTheMarkAndTheVersionAndMasksControlBytes) {
    recorder::RecordingHeader header;
    header.plugin = "Tavrel";
    header.pluginPath = "/sim/odd\nplugin Evil\r/Tavrel.so";
    header.started = "2026-12-11 14:30:05";
    header.ini = "[DATA]\r\nclosetime=3000\rDoorNum=3\n\nlast";
    header.hasIni = true;
    const std::string text = ScenarioText::header(header);
    EXPECT_TRUE(recorder::isRecordingStart(text));
    EXPECT_EQ(linesOf(text, "plugin"), std::vector<std::string>{"plugin Tavrel"}) << text;
    // The version comes before any statement; only comments precede it.
    for (const std::string& line : linesOf(text, "")) {
        if (line == "recording 2") break;
        EXPECT_EQ(line.front(), '#') << line;
    }
    EXPECT_EQ(linesOf(text, "ini"), (std::vector<std::string>{"ini [DATA]", "ini closetime=3000",
                                                              "ini DoorNum=3", "ini ", "ini last"}));
    EXPECT_EQ(linesOf(text, "recording"), std::vector<std::string>{"recording 2"});
}

// Before a frame, the slots the host changed; in it, those the plug-in changed, "same" only when
// they repeat the last frame's exactly; no list when it changed none.
TEST(RecordingText, HostChangesComeBeforeTheFrameAndPluginChangesWithIt) {
    ScenarioText text;
    FrameRecord first;
    first.hostPanel = {{12, 5}};
    first.hostSound = {{150, 2}};
    first.keys = {{0x45, 0x80}};
    first.panel = {{20, 0}, {201, 1}};
    first.sound = {{150, 1}};
    first.handles = {1, 2, 3, 4};
    add(text, first);
    FrameRecord repeated = first;
    repeated.time = 100;
    repeated.hostPanel = {};
    repeated.hostSound = {{150, 0}};  // the host sets the sound it played back to keep
    repeated.keys = {};
    add(text, repeated);
    FrameRecord changed = repeated;
    changed.time = 200;
    changed.hostSound = {};
    changed.panel = {{20, 1}, {201, 1}};
    changed.sound = {};
    add(text, changed);
    FrameRecord quiet;
    quiet.time = 300;
    add(text, quiet);
    FrameRecord again = changed;
    again.time = 400;
    add(text, again);  // after a frame without changes, nothing to repeat

    const std::string& added = text.added();
    EXPECT_EQ(linesOf(added, "host"),
              (std::vector<std::string>{"host panel 12=5 sound 150=2", "host sound 150=0"}));
    EXPECT_EQ(linesOf(added, "keys"), std::vector<std::string>{"keys 0x45=0x80"});
    const std::vector<std::string> frames = linesOf(added, "frame");
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_EQ(frames[0].substr(0, 9), "frame 0ms");
    EXPECT_EQ(afterExpect(frames[0]), "1 2 3 4 panel 20=0 201=1 sound 150=1");
    EXPECT_EQ(afterExpect(frames[1]), "1 2 3 4 panel same sound same");
    EXPECT_EQ(afterExpect(frames[2]), "1 2 3 4 panel 20=1 201=1");
    EXPECT_EQ(afterExpect(frames[3]), "0 0 0 0");
    EXPECT_EQ(afterExpect(frames[4]), "1 2 3 4 panel 20=1 201=1");
    // In file order: the host's line, then the keys, then the frame.
    EXPECT_LT(added.find("host panel"), added.find("keys"));
    EXPECT_LT(added.find("keys"), added.find("frame 0ms"));
    EXPECT_EQ(text.frames(), 5u);
}

// Losses are said where they happen and counted with those still pending at the end, which are
// said before the closing statement.
TEST(RecordingText, LossesAreSaidWhereTheyHappenAndTotalledAtTheEnd) {
    ScenarioText text;
    add(text, recorder::CallRecord{recorder::RecordKind::Call, frame::Call::Load, {}});
    add(text, FrameRecord{});
    add(text, recorder::LostRecord{recorder::RecordKind::Lost, 17});
    FrameRecord later;
    later.time = 16;
    add(text, later);
    text.clearAdded();
    add(text, recorder::CallRecord{recorder::RecordKind::Call, frame::Call::Dispose, {}});
    text.end(3);
    EXPECT_EQ(text.added(), "call Dispose\nlost 3\nended frames=2 lost=20\n");
    EXPECT_EQ(text.lost(), 20u);

    ScenarioText none;
    none.end(0);
    EXPECT_EQ(none.added(), "ended frames=0 lost=0\n");
}

TEST(RecordingSettings, WriteEveryTakesWholeSecondsFrom1To3600) {
    const std::pair<const char*, int> accepted[] = {
        {"1", 1}, {"10", 10}, {"3600", 3600}, {" 42\t", 42}, {"007", 7}};
    for (const auto& [value, seconds] : accepted)
        EXPECT_EQ(recorder::writeEverySeconds(value), seconds) << value;
    const char* refused[] = {"0",  "-5",   "abc", "1.5", "99999999999", "",
                             "  ", "3601", "+5",  "1e3", "10s",         "0x10"};
    for (const char* value : refused) EXPECT_FALSE(recorder::writeEverySeconds(value).has_value()) << value;
}

TEST(RecordingSettings, OnlyARecordingStartsLikeOne) {
    EXPECT_TRUE(recorder::isRecordingStart("# A recording of C:\\Sim\\Tavrel.dll in the simulator"));
    for (const char* head : {"", "# A recording", "[DATA]\r\n", "MZ\x90",
                             "\x7F"
                             "ELF",
                             "title Recording of Tavrel", " # A recording of x"})
        EXPECT_FALSE(recorder::isRecordingStart(head)) << head;
}

}  // namespace
