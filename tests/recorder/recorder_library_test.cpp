// The recorder as the host loads it (natively, and under Wine on both Windows lanes): without a
// usable real plug-in it still loads, passes the driver's handles through, writes no slot and its
// log says why; with one, the recording holds every state bit for bit, the plug-in works on the
// host's own arrays and the recording holds both sides' changes, periodic writes add what is new
// to the same file, the end of the session is written with its losses however the session ends,
// and a recording never replaces a file of the session's or one that is not a recording.
#include <gtest/gtest.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "chain/chain_folder.h"
#include "platform/paths.h"
#include "tools/bench/check/checker.h"
#include "tools/bench/parse/scenario.h"
#include "tools/host/plugin_library.h"
#include "tools/host/temp_folder.h"

namespace {

using chain_test::ChainFolder;
using chain_test::kSuffix;

std::string built(const std::string& name) { return std::string(ATS_BIN) + "/" + name + ATS_PLUGIN_SUFFIX; }

frame::VehicleState at(std::int32_t time) {
    frame::VehicleState state{};
    state.time = time;
    state.speed = 1.0f;
    return state;
}

// The lines of a recording, and those that start with a word.
std::vector<std::string> linesOf(const std::string& text, const std::string& word = "") {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        if (line.rfind(word, 0) == 0) lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> wordsOf(const std::string& line) {
    std::vector<std::string> words;
    for (std::size_t start = line.find_first_not_of(' '); start != std::string::npos;) {
        const std::size_t end = line.find(' ', start);
        words.push_back(line.substr(start, end - start));
        start = line.find_first_not_of(' ', end);
    }
    return words;
}

// What follows "expect" in a frame line: the four handles and the plug-in's changes.
std::string outputsOf(const std::string& frameLine) {
    return frameLine.substr(frameLine.find(" expect ") + 8);
}

std::string readText(const std::string& path) {
    std::string text;
    host::readFile(path, &text);
    return text;
}

// The recording the session wrote into the folder when no Recording= named one.
std::string defaultRecordingIn(const ChainFolder& folder, const std::string& plugin) {
    for (const auto& entry : std::filesystem::directory_iterator(folder.folder().path())) {
        const std::string name = platform::utf8Path(entry.path().filename());
        if (name.rfind(plugin + "-", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".scn")
            return platform::utf8Path(entry.path());
    }
    return {};
}

// Waits, up to a generous bound, until the file holds the text (the writer writes on its own thread).
bool waitForText(const std::string& path, const std::string& wanted) {
    for (int wait = 0; wait < 300; ++wait) {
        if (readText(path).find(wanted) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

struct Unusable {
    const char* name;
    std::string ini;     // Recorder.ini; PLUGIN stands for the file written beside it, if any
    const char* beside;  // contents of that file, or null
    const char* log;     // expected in Recorder.log
};

TEST(Recorder, WithoutAUsablePluginLoadsPassesHandlesThroughAndLogsWhy) {
    const std::string suffix = ATS_PLUGIN_SUFFIX;
    const Unusable rows[] = {
        {"no INI file", "", nullptr, "is missing"},
        {"no plug-in named", "[Recorder]\r\nRecording=x.scn\r\n", nullptr, "names none"},
        {"plug-in missing", "[Recorder]\r\nPlugin=Nowhere" + suffix + "\r\n", nullptr, "cannot record"},
        {"not a library", "[Recorder]\r\nPlugin=Text" + suffix + "\r\n", "not a library at all\n",
         "cannot record"},
        {"the recorder itself", "[Recorder]\r\nPlugin=Recorder" + suffix + "\r\n", nullptr, "itself"},
    };
    for (const Unusable& row : rows) {
        SCOPED_TRACE(row.name);
        host::TempFolder folder("recorder");
        const std::string library = host::copyPluginTo(built("Recorder"), folder);
        if (!row.ini.empty()) {
            ASSERT_TRUE(host::writeFile(folder.file("Recorder.ini"), row.ini));
        }
        if (row.beside) {
            ASSERT_TRUE(host::writeFile(folder.file("Text" + suffix), row.beside));
        }
        {
            std::string error;
            auto recorder = host::PluginLibrary::open(library, &error);
            ASSERT_TRUE(recorder) << error;
            const host::EntryPoints& api = recorder->api();
            api.Load();
            EXPECT_EQ(api.GetPluginVersion(), 0x20000);
            api.SetVehicleSpec({8, 5, 0, 0, 0});
            api.Initialize(0);
            api.SetPower(3);
            api.SetBrake(2);
            api.SetReverser(-1);
            std::int32_t panel[256];
            std::int32_t sound[256];
            std::memset(panel, 0x5A, sizeof panel);
            std::memset(sound, 0x5A, sizeof sound);
            const frame::Handles handles = api.Elapse(frame::VehicleState{}, panel, sound);
            EXPECT_EQ(handles.brake, 2);
            EXPECT_EQ(handles.power, 3);
            EXPECT_EQ(handles.reverser, -1);
            EXPECT_EQ(handles.constantSpeed, 0);
            for (int slot = 0; slot < 256; ++slot) {
                EXPECT_EQ(panel[slot], 0x5A5A5A5A) << "panel " << slot;
                EXPECT_EQ(sound[slot], 0x5A5A5A5A) << "sound " << slot;
            }
            api.Dispose();
        }
        std::string log;
        const bool logged = host::readFile(folder.file("Recorder.log"), &log);
        EXPECT_TRUE(logged);
        EXPECT_NE(log.find(row.log), std::string::npos) << log;
    }
}

template <class Number>
bool readsBackTo(const std::string& word, Number wanted) {
    Number got{};
    const auto result = std::from_chars(word.data(), word.data() + word.size(), got);
    if (result.ec != std::errc() || result.ptr != word.data() + word.size()) return false;
    return std::memcmp(&got, &wanted, sizeof got) == 0 || (std::isnan(got) && std::isnan(wanted));
}

TEST(Recorder, RecordsEveryStateExactly) {
    ChainFolder folder;
    folder.add("Recorder");
    folder.add("Quinsora");
    folder.write("Quinsora.ini",
                 "[DATA]\r\nUpDateTime=50\r\nPanelSpeed=1\r\nPanelBC=2\r\nPanelCurrent=3\r\n");
    folder.write("Recorder.ini",
                 std::string("[Recorder]\r\nPlugin=Quinsora") + kSuffix + "\r\nRecording=run.scn\r\n");
    const float awkward[] = {0.1f,
                             -0.0f,
                             std::numeric_limits<float>::denorm_min(),
                             std::numeric_limits<float>::max(),
                             -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN(),
                             1.0f / 3.0f,
                             16777217.0f};
    std::vector<frame::VehicleState> states;
    {
        auto recorder = folder.open("Recorder");
        ASSERT_TRUE(recorder);
        const host::EntryPoints& api = recorder->api();
        api.Load();
        api.SetVehicleSpec({8, 5, 1, 2, 3});
        api.Initialize(1);
        std::int32_t panel[256] = {};
        std::int32_t sound[256] = {};
        frame::VehicleState state{};
        state.time = 2147483647 - 500;  // the clock wraps during the run
        for (int i = 0; i < 400; ++i) {
            const float f = awkward[static_cast<std::size_t>(i) % std::size(awkward)];
            state.time = frame::clockAdd(state.time, 17);
            state.position = i % 7 == 0 ? 0.1 + i * 1e-12 : std::nextafter(state.position, 1e300);
            state.speed = i % 5 == 0 ? f : static_cast<float>(i) / 7.0f;
            state.bcPressure = f;
            state.mrPressure = -f;
            state.current = static_cast<float>(i % 11) * 0.3f - 1.0f;
            if (i % 50 == 0) api.SetBeaconData({87, 3, 123.456f, -300});
            if (i % 90 == 0) api.KeyDown(i);
            states.push_back(state);
            api.Elapse(state, panel, sound);
        }
        api.Dispose();
    }
    const std::string text = readText(folder.path("run.scn"));
    EXPECT_EQ(linesOf(text, "call SetBeaconData").front(), "call SetBeaconData 87 3 123.456 -300");
    const bench::ParseResult parsed = bench::parseScenario(text, "run.scn");
    ASSERT_TRUE(parsed.errors.empty()) << parsed.errors.front();
    const std::vector<std::string> frames = linesOf(text, "frame ");
    ASSERT_EQ(frames.size(), states.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(frames[i]);
        const std::vector<std::string> w = wordsOf(frames[i]);
        ASSERT_GE(w.size(), 11u);
        const frame::VehicleState& want = states[i];
        EXPECT_TRUE(readsBackTo(w[2], want.position));
        EXPECT_TRUE(readsBackTo(w[3], want.speed));
        EXPECT_EQ(w[4], std::to_string(want.time));
        EXPECT_TRUE(readsBackTo(w[5], want.bcPressure));
        EXPECT_TRUE(readsBackTo(w[6], want.mrPressure));
        EXPECT_TRUE(readsBackTo(w[10], want.current));
    }
    // The replay, against the plug-in beside the recording's INI file, gives every recorded output.
    std::string error;
    auto plugin = host::PluginLibrary::open(folder.path(std::string("Quinsora") + kSuffix), &error);
    ASSERT_TRUE(plugin) << error;
    const std::vector<std::string> differences = bench::runAndCheck(parsed.scenario, plugin->api());
    EXPECT_TRUE(differences.empty()) << differences.front();
}

// The plug-in works on the host's own arrays, at the host's length: it sees what the host holds
// (the host's changes and its own earlier values, never a mark of the recorder's), and a plug-in made
// for hosts that pass 1024 slots writes past slot 255 into them. The recording holds what the host
// changed before each frame and what the plug-in changed in it.
TEST(Recorder, HandsThePluginTheHostsArraysAndRecordsBothSidesChanges) {
    ChainFolder folder;
    folder.add("Recorder");
    folder.add("ChainProbe", "Probe");
    folder.write("Recorder.ini",
                 std::string("[Recorder]\r\nPlugin=Probe") + kSuffix + "\r\nRecording=run.scn\r\n");
    std::vector<std::int32_t> panel(1024, 0);
    std::vector<std::int32_t> sound(1024, 0);
    {
        auto recorder = folder.open("Recorder");
        ASSERT_TRUE(recorder);
        const host::EntryPoints& api = recorder->api();
        api.Load();
        auto probe = folder.probe("Probe");
        probe->set(0, 0, 20, 7);
        panel[12] = 5;  // the host's own, before the first frame
        sound[150] = 2;
        api.Elapse(at(0), panel.data(), sound.data());  // sees 0, writes 7
        panel[20] = 3;                                  // the host changes slots between frames
        sound[150] = 0;
        api.Elapse(at(100), panel.data(), sound.data());  // sees 3, writes 7
        api.Elapse(at(200), panel.data(), sound.data());  // sees its own 7, writes 7: no change
        probe->set(0, 0, 1000, 9);
        api.Elapse(at(300), panel.data(), sound.data());
        EXPECT_EQ(probe->take(), "Elapse saw 0 Elapse saw 3 Elapse saw 7 Elapse saw 0");
        api.Dispose();
    }
    EXPECT_EQ(panel[20], 7);
    EXPECT_EQ(panel[1000], 9) << "a write past slot 255 reaches the host's array";
    EXPECT_EQ(panel[12], 5);
    const std::string text = readText(folder.path("run.scn"));
    EXPECT_EQ(linesOf(text, "host"),
              (std::vector<std::string>{"host panel 12=5 sound 150=2", "host panel 20=3 sound 150=0"}))
        << text;
    std::vector<std::string> outputs;
    for (const std::string& line : linesOf(text, "frame ")) outputs.push_back(outputsOf(line));
    EXPECT_EQ(outputs,
              (std::vector<std::string>{"0 0 0 0 panel 20=7", "0 0 0 0 panel same", "0 0 0 0", "0 0 0 0"}));
}

// During the session each write adds what is new to the same file (a reader that opened it before
// sees it grow), and between writes the file holds whole lines up to the last frame written.
TEST(Recorder, PeriodicWritesAddWhatIsNewToTheSameFile) {
    ChainFolder folder;
    folder.add("Recorder");
    folder.add("Vesk");
    folder.write("Recorder.ini", std::string("[Recorder]\r\nPlugin=Vesk") + kSuffix +
                                     "\r\nRecording=run.scn\r\nWriteEvery=1\r\n");
    const std::string recording = folder.path("run.scn");
    auto recorder = folder.open("Recorder");
    ASSERT_TRUE(recorder);
    const host::EntryPoints& api = recorder->api();
    api.Load();
    std::int32_t panel[256] = {};
    std::int32_t sound[256] = {};
    for (int i = 0; i < 10; ++i) api.Elapse(at(i * 10), panel, sound);
    ASSERT_TRUE(waitForText(recording, "frame 90ms"));
    std::FILE* reader = platform::openFile(recording, "rb");
    ASSERT_NE(reader, nullptr);
    std::string seen(1 << 16, '\0');
    seen.resize(std::fread(seen.data(), 1, seen.size(), reader));
    EXPECT_EQ(seen.back(), '\n');
    EXPECT_EQ(seen.find("ended"), std::string::npos);
    for (int i = 10; i < 20; ++i) api.Elapse(at(i * 10), panel, sound);
    ASSERT_TRUE(waitForText(recording, "frame 190ms"));
    std::string more(1 << 16, '\0');
    // The end of the file it met is no longer the end: the Windows runtime forgets it at a seek.
    std::fseek(reader, 0, SEEK_CUR);
    more.resize(std::fread(more.data(), 1, more.size(), reader));
    std::fclose(reader);
    EXPECT_EQ(seen + more, readText(recording)) << "the file was replaced, not added to";
    api.Dispose();
    const std::vector<std::string> lines = linesOf(readText(recording));
    EXPECT_EQ(linesOf(readText(recording), "frame ").size(), 20u);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "call Dispose");
    EXPECT_EQ(lines.back(), "ended frames=20 lost=0");
}

// The sum of a recording's frames, calls and lost records.
struct Tally {
    std::uint64_t frames = 0, calls = 0, lost = 0;
};
Tally tallyOf(const std::string& text) {
    Tally tally;
    tally.frames = linesOf(text, "frame ").size();
    tally.calls = linesOf(text, "call ").size();
    for (const std::string& line : linesOf(text, "lost ")) tally.lost += std::stoull(line.substr(5));
    return tally;
}

// A host that changes every slot in every frame, as fast as it can: natively far faster than the
// writer, so the ring fills (under Wine the host is slower, and it may not). Either way every record
// is in the file or counted as lost, losses still pending at the end included, and the closing
// statement and the log give the totals. (writer_test pins the losses themselves.)
TEST(Recorder, EveryRecordIsInTheFileOrCountedAsLost) {
    ChainFolder folder;
    folder.add("Recorder");
    folder.add("Vesk");
    folder.write("Recorder.ini",
                 std::string("[Recorder]\r\nPlugin=Vesk") + kSuffix + "\r\nRecording=run.scn\r\n");
    constexpr int kFrames = 3000;
    {
        auto recorder = folder.open("Recorder");
        ASSERT_TRUE(recorder);
        const host::EntryPoints& api = recorder->api();
        api.Load();
        std::int32_t panel[256];
        std::int32_t sound[256];
        for (int i = 0; i < kFrames; ++i) {
            for (int slot = 0; slot < 256; ++slot) panel[slot] = sound[slot] = i * 1000 + slot;
            api.Elapse(at(i * 10), panel, sound);
        }
        api.Dispose();
    }
    const std::string text = readText(folder.path("run.scn"));
    const Tally tally = tallyOf(text);
    EXPECT_EQ(tally.frames + tally.calls + tally.lost, kFrames + 2u) << "Load, the frames and Dispose";
    const std::string ended =
        "ended frames=" + std::to_string(tally.frames) + " lost=" + std::to_string(tally.lost);
    EXPECT_EQ(linesOf(text).back(), ended);
    EXPECT_NE(folder.log("Recorder")
                  .find("the session ended: " + std::to_string(tally.frames) + " frame(s), " +
                        std::to_string(tally.lost) + " record(s) lost"),
              std::string::npos)
        << folder.log("Recorder");
}

// A host that frees the recorder without Dispose (on Windows under the loader lock): the whole
// session is written, with the statement that ends it, and nothing runs after the library is gone.
TEST(Recorder, UnloadedWithoutDisposeWritesTheWholeSession) {
    ChainFolder folder;
    folder.add("Recorder");
    folder.add("Vesk");
    // No periodic write during the session: what it holds comes from the unload.
    folder.write("Recorder.ini", std::string("[Recorder]\r\nPlugin=Vesk") + kSuffix +
                                     "\r\nRecording=run.scn\r\nWriteEvery=3600\r\n");
    {
        auto recorder = folder.open("Recorder");
        ASSERT_TRUE(recorder);
        recorder->api().Load();
        std::int32_t panel[256] = {};
        std::int32_t sound[256] = {};
        for (int i = 0; i < 500; ++i) recorder->api().Elapse(at(i * 16), panel, sound);
    }
    const std::string text = readText(folder.path("run.scn"));
    EXPECT_EQ(linesOf(text, "frame ").size(), 500u);
    EXPECT_EQ(linesOf(text, "call Dispose").size(), 0u);
    EXPECT_EQ(linesOf(text).back(), "ended frames=500 lost=0");
    const std::string log = folder.log("Recorder");
    EXPECT_NE(log.find("unloaded by the host without Dispose"), std::string::npos) << log;
    EXPECT_NE(log.find("the session ended: 500 frame(s), 0 record(s) lost"), std::string::npos) << log;
}

// Recording= never names a file the session runs on, nor replaces a file that is not a recording:
// refused, logged, and the session is recorded under the default name instead. An earlier
// recording is replaced; what a killed recorder left beside recordings is removed.
TEST(Recorder, ARecordingReplacesNoFileOfTheSessionAndNoneThatIsNotARecording) {
    struct Row {
        const char* name;
        std::string recording;            // the value of Recording=
        const char* before;               // the file's contents before the session, or null: none
        const char* refusal;              // in the log, or null: accepted
        const char* plugin = "Quinsora";  // or "Chain", which runs Quinsora
    };
    const std::string s = kSuffix;
    const Row rows[] = {
        {"the plug-in's INI file, made at Load", "Quinsora.ini", nullptr, "is the plug-in's INI file"},
        {"the plug-in", "Quinsora" + s, nullptr, "is the plug-in"},
        {"the recorder itself", "Recorder" + s, nullptr, "is the recorder itself"},
        {"the recorder's INI file", "Recorder.ini", nullptr, "is the recorder's INI file"},
        {"the recorder's log", "Recorder.log", nullptr, "is the recorder's log"},
        {"a file of the user's", "notes.txt", "my notes\n", "is not a recording"},
        {"an earlier recording", "old.scn", "# A recording of x in the simulator\nrecording 2\n", nullptr},
        {"a new file", "new.scn", nullptr, nullptr},
        {"the chain's log, made at Load", "Chain.log", nullptr, "is the plug-in's log", "Chain"},
        {"a chained plug-in's INI file, made at Load", "Quinsora.ini", nullptr,
         "is a file of Quinsora, which the chain runs", "Chain"},
    };
    const std::string leftover = ".Quinsora-20200101-000000.scn.tmp999999996.4242";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ChainFolder folder;
        folder.add("Recorder");
        folder.add("Quinsora");
        if (row.plugin == std::string("Chain")) {
            folder.add("Chain");
            folder.write("Chain.ini", "[Chain]\r\nPlugin1=Quinsora" + s + "\r\n");
        }
        const std::string ini =
            "[Recorder]\r\nPlugin=" + std::string(row.plugin) + s + "\r\nRecording=" + row.recording + "\r\n";
        folder.write("Recorder.ini", ini);
        if (row.before) folder.write(row.recording, row.before);
        folder.write(leftover, "half a recording");
        const std::string named = folder.path(row.recording);
        std::string was = readText(named);
        {
            auto recorder = folder.open("Recorder");
            ASSERT_TRUE(recorder);
            recorder->api().Load();
            std::int32_t panel[256] = {};
            std::int32_t sound[256] = {};
            recorder->api().Elapse(at(0), panel, sound);
            recorder->api().Dispose();
        }
        const std::string log = folder.log("Recorder");
        EXPECT_FALSE(std::filesystem::exists(folder.folder().path() / leftover)) << "the leftover stays";
        if (row.refusal == nullptr) {
            EXPECT_EQ(log.find("refused"), std::string::npos) << log;
            EXPECT_EQ(linesOf(readText(named)).back(), "ended frames=1 lost=0");
            continue;
        }
        EXPECT_NE(log.find("Recording=" + row.recording + " is refused: " + named + " " + row.refusal),
                  std::string::npos)
            << log;
        const std::string recording = defaultRecordingIn(folder, row.plugin);
        EXPECT_NE(log.find("the session is recorded into " + recording + " instead"), std::string::npos)
            << log;
        EXPECT_EQ(linesOf(readText(recording)).back(), "ended frames=1 lost=0");
        if (row.recording == "Quinsora.ini") was = "[";  // what the plug-in wrote, not a recording
        EXPECT_EQ(readText(named).substr(0, was.size()), was);
        EXPECT_NE(readText(named).rfind("# A recording of", 0), 0u) << "replaced by a recording";
    }
}

// WriteEvery is a whole number of seconds from 1 to 3600; anything else is refused, and the log
// says at the start of every session which period is in effect.
TEST(Recorder, WriteEveryIsWholeSecondsAndTheLogSaysWhichIsInEffect) {
    struct Row {
        const char* value;  // null: no WriteEvery line
        const char* inEffect;
        bool refused;
    };
    const Row rows[] = {
        {"0", "10", true},           {"-5", "10", true}, {"abc", "10", true},     {"1.5", "10", true},
        {"99999999999", "10", true}, {"2", "2", false},  {"3600", "3600", false}, {nullptr, "10", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value ? row.value : "no WriteEvery");
        ChainFolder folder;
        folder.add("Recorder");
        folder.add("Vesk");
        std::string ini = std::string("[Recorder]\r\nPlugin=Vesk") + kSuffix + "\r\nRecording=run.scn\r\n";
        if (row.value) ini += std::string("WriteEvery=") + row.value + "\r\n";
        folder.write("Recorder.ini", ini);
        {
            auto recorder = folder.open("Recorder");
            ASSERT_TRUE(recorder);
            recorder->api().Load();
            recorder->api().Dispose();
        }
        const std::string log = folder.log("Recorder");
        EXPECT_NE(log.find(std::string(", written every ") + row.inEffect + " s\n"), std::string::npos)
            << log;
        const std::string refusal = std::string("WriteEvery=") + (row.value ? row.value : "") +
                                    " is refused: it must be a whole number of seconds from 1 to 3600; the "
                                    "recording is written every 10 s";
        EXPECT_EQ(log.find(refusal) != std::string::npos, row.refused) << log;
    }
}

}  // namespace
