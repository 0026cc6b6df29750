// The chain as a host loads it (dlopen natively, LoadLibrary under Wine): our three plug-ins run
// together, the handle calls in series, the constant-speed command, clashes, every fault of a list
// and the loops, and unloading without Dispose.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chain/chain_folder.h"
#include "frame/host.h"

namespace {

using chain_test::ChainFolder;
using chain_test::kSuffix;
using chain_test::occurrences;
using chain_test::Slots;

frame::VehicleState at(std::int32_t time, double position = 0.0, float speed = 0.0f) {
    frame::VehicleState state{};
    state.time = time;
    state.position = position;
    state.speed = speed;
    return state;
}

std::string list(const std::vector<std::string>& files) {
    std::string text = "[Chain]\r\n";
    for (std::size_t i = 0; i < files.size(); ++i)
        text += "Plugin" + std::to_string(i + 1) + "=" + files[i] + "\r\n";
    return text;
}

// Vesk latches the emergency brake after a sustained overspeed; at the stand that follows, Tavrel
// opens the doors and cuts the power while the brake stays latched; Quinsora's meters, set on
// Tavrel's door lamps 200 and 201, are moved to 120 and 121, so both show and nothing clashes.
TEST(Chain, OurThreePluginsRunTogether) {
    ChainFolder folder;
    const std::string vesk = folder.add("Vesk");
    const std::string tavrel = folder.add("Tavrel");
    const std::string quinsora = folder.add("Quinsora");
    folder.write("Quinsora.ini", "[DATA]\r\nUpDateTime=100\r\nPanelSpeed=200\r\nPanelBC=201\r\n");
    folder.write("Chain.ini", list({vesk, tavrel, quinsora}) + "Panel3=200-201:120\r\n");
    {
        auto chain = folder.open();
        ASSERT_TRUE(chain);
        const host::EntryPoints& api = chain->api();
        api.Load();
        api.SetVehicleSpec({8, 4, 0, 0, 0});
        api.Initialize(0);
        api.SetBrake(2);
        api.SetReverser(1);
        api.SetPower(3);
        Slots panel{};
        Slots sound{};
        frame::Handles out{};
        // 144 km/h, 4 m every 100 ms: the lock sets in at 6200 and brakes from the next frame.
        for (std::int32_t t = 1000; t <= 6300; t += 100) {
            frame::VehicleState state = at(t, 100.0 + (t - 1000) / 25, 144.0f);
            state.bcPressure = 340.0f;
            out = api.Elapse(state, panel.data(), sound.data());
        }
        EXPECT_EQ(out.brake, 9);
        EXPECT_EQ(out.power, 3);
        EXPECT_EQ(out.constantSpeed, frame::ConstantSpeedOff);
        EXPECT_EQ(panel[120], 144);  // Quinsora's speed, moved
        EXPECT_EQ(panel[121], 340);  // Quinsora's brake cylinder, moved
        EXPECT_EQ(panel[200], 0);    // Tavrel's right-door lamp
        EXPECT_EQ(panel[201], 0);    // Tavrel's left-door lamp

        // At a stand the driver opens the left doors (E): power 0 from the next frame, and the
        // latched brake holds throughout.
        out = api.Elapse(at(6400, 312.0), panel.data(), sound.data());
        EXPECT_EQ(out.power, 8);  // Vesk's five notches up at a low speed
        host::setKeyDown('E', true);
        out = api.Elapse(at(6500, 312.0), panel.data(), sound.data());
        host::releaseAllKeys();
        out = api.Elapse(at(6600, 312.0), panel.data(), sound.data());
        EXPECT_EQ(out.brake, 9);
        EXPECT_EQ(out.power, 0);
        EXPECT_EQ(panel[201], 1);
        EXPECT_EQ(panel[200], 0);
        api.Dispose();
    }
    const std::string log = folder.log();
    EXPECT_NE(log.find("running 3 plug-in(s) in this order: " + vesk + ", " + tavrel + ", " + quinsora),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("panel 200-201 at 120-121"), std::string::npos) << log;
    EXPECT_EQ(log.find("clash"), std::string::npos) << log;
}

// The driver's handles reach the first plug-in only, as the host gives them; each later plug-in is
// given the previous one's brake, power and reverser before its Elapse: all three the first time,
// then only those that changed.
TEST(Chain, HandlesReachEachLaterPluginFirstTimeThenOnlyWhenChanged) {
    ChainFolder folder;
    folder.write("Chain.ini", list({folder.add("ChainProbe", "One"), folder.add("ChainProbe", "Two"),
                                    folder.add("ChainProbe", "Three")}));
    auto chain = folder.open();
    ASSERT_TRUE(chain);
    const host::EntryPoints& api = chain->api();
    api.Load();
    auto one = folder.probe("One");
    auto two = folder.probe("Two");
    auto three = folder.probe("Three");
    one->set(1, 0);  // each adds one notch of brake
    two->set(1, 0);
    three->set(1, 0);
    Slots panel{};
    Slots sound{};

    api.SetPower(3);
    api.SetPower(3);  // the host's calls reach the first plug-in as they come, repeated too
    api.SetBrake(2);
    frame::Handles out = api.Elapse(at(100), panel.data(), sound.data());
    EXPECT_EQ(out.brake, 5);
    EXPECT_EQ(out.power, 3);
    EXPECT_EQ(one->take(), "SetPower 3 SetPower 3 SetBrake 2 Elapse");
    EXPECT_EQ(two->take(), "SetBrake 3 SetPower 3 SetReverser 0 Elapse");
    EXPECT_EQ(three->take(), "SetBrake 4 SetPower 3 SetReverser 0 Elapse");

    out = api.Elapse(at(200), panel.data(), sound.data());
    EXPECT_EQ(one->take(), "Elapse");
    EXPECT_EQ(two->take(), "Elapse");
    EXPECT_EQ(three->take(), "Elapse");

    api.SetReverser(-1);
    api.SetBrake(2);  // the same brake again: the later plug-ins hear nothing of it
    out = api.Elapse(at(300), panel.data(), sound.data());
    EXPECT_EQ(out.reverser, -1);
    EXPECT_EQ(one->take(), "SetReverser -1 SetBrake 2 Elapse");
    EXPECT_EQ(two->take(), "SetReverser -1 Elapse");
    EXPECT_EQ(three->take(), "SetReverser -1 Elapse");

    two->set(0, 0);  // the second plug-in's output changes by itself: only the third hears of it
    out = api.Elapse(at(400), panel.data(), sound.data());
    EXPECT_EQ(out.brake, 4);
    EXPECT_EQ(one->take(), "Elapse");
    EXPECT_EQ(two->take(), "Elapse");
    EXPECT_EQ(three->take(), "SetBrake 3 Elapse");

    api.KeyDown(7);  // every other call goes to each plug-in
    EXPECT_EQ(one->take(), "KeyDown 7");
    EXPECT_EQ(three->take(), "KeyDown 7");
    api.Dispose();
}

TEST(Chain, ReturnsTheHighestConstantSpeedCommand) {
    struct Row {
        const char* name;
        std::int32_t first, second, third, expected;
    };
    const Row rows[] = {
        {"all keep", 0, 0, 0, 0},
        {"the first switches off", 2, 0, 0, 2},
        {"the last asks for 1", 0, 0, 1, 1},
        {"off beats 1", 1, 2, 0, 2},
    };
    ChainFolder folder;
    folder.write("Chain.ini", list({folder.add("ChainProbe", "One"), folder.add("ChainProbe", "Two"),
                                    folder.add("ChainProbe", "Three")}));
    auto chain = folder.open();
    ASSERT_TRUE(chain);
    chain->api().Load();
    auto one = folder.probe("One");
    auto two = folder.probe("Two");
    auto three = folder.probe("Three");
    Slots panel{};
    Slots sound{};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        one->set(0, row.first);
        two->set(0, row.second);
        three->set(0, row.third);
        EXPECT_EQ(chain->api().Elapse(at(100), panel.data(), sound.data()).constantSpeed, row.expected);
    }
    chain->api().Dispose();
}

// Two plug-ins that leave different values in one slot in one frame clash: the later one's value
// stands and the log names the slot, both plug-ins and the first such frame once, however many
// frames follow. Moving the second one's slot ends the clash; each sees what the host's array
// holds at its own (or its moved) slot.
TEST(Chain, AClashIsNamedOnceAndAMovedSlotAvoidsIt) {
    for (const bool moved : {false, true}) {
        SCOPED_TRACE(moved ? "moved" : "not moved");
        ChainFolder folder;
        folder.write("Chain.ini",
                     list({folder.add("ChainProbe", "Doors"), folder.add("ChainProbe", "Meters")}) +
                         (moved ? "Panel2=5:6\r\n" : ""));
        {
            auto chain = folder.open();
            ASSERT_TRUE(chain);
            const host::EntryPoints& api = chain->api();
            api.Load();
            auto doors = folder.probe("Doors");
            auto meters = folder.probe("Meters");
            doors->set(0, 0, 5, 1);
            meters->set(0, 0, 5, 2);
            Slots panel{};
            Slots sound{};
            panel[6] = 77;
            for (std::int32_t t = 1000; t < 2000; t += 10) api.Elapse(at(t), panel.data(), sound.data());
            EXPECT_EQ(panel[5], moved ? 1 : 2);
            EXPECT_EQ(panel[6], moved ? 2 : 77);
            doors->take();
            meters->take();
            api.Elapse(at(2000), panel.data(), sound.data());
            // What each one saw in its slot before writing: the host's value of that slot.
            EXPECT_EQ(doors->take(), moved ? "Elapse saw 1" : "Elapse saw 2");
            EXPECT_EQ(meters->take(), "Elapse saw " + std::string(moved ? "2" : "1"));
            api.Dispose();
        }
        const std::string log = folder.log();
        if (moved) {
            EXPECT_EQ(log.find("clash"), std::string::npos) << log;
            continue;
        }
        EXPECT_EQ(occurrences(log, "clash"), 1) << log;
        EXPECT_NE(log.find("clash on panel slot 5 in the frame at 0:00:01.000 (host clock 1000 ms): Doors" +
                           std::string(kSuffix) + " (Plugin1) left 1, then Meters" + kSuffix +
                           " (Plugin2) left 2, which stands"),
                  std::string::npos)
            << log;
    }
}

// Whatever is wrong with the list, the chain loads, runs the plug-ins it can and says in its log
// what it did and why; a call before the list is read passes the driver's handles through.
TEST(Chain, FaultsOfTheListAreLoggedAndTheRestRuns) {
    struct Row {
        const char* name;
        std::string ini;     // Chain.ini, or none; PROBE stands for a working plug-in listed after the fault
        const char* beside;  // a file to write beside the chain (name=contents), or null
        std::string logged;
        bool probeRuns;
    };
    const std::string s = kSuffix;
    // A DLL header of the other word size on Windows, a Windows DLL on Linux.
    std::string foreign =
        "MZ" + std::string(0x3A, '\0') + std::string("\x40\0\0\0", 4) + "PE" + std::string(2, '\0');
    foreign +=
        chain_test::kWindows && sizeof(void*) == 4 ? std::string("\x64\x86", 2) : std::string("\x4C\x01", 2);
    foreign += std::string(64, '\0');
    std::string manyKeys;
    for (int i = 0; i < 1000; ++i) manyKeys += "Key" + std::to_string(i) + "=1\r\n";
    const std::string device = chain_test::kWindows ? "\\\\.\\NUL" : "/dev/null";
    const Row rows[] = {
        {"no Chain.ini", "", nullptr, "Chain.ini is missing", false},
        {"an empty list", "[Chain]\r\n", nullptr, "lists no plug-in that can run", false},
        {"a plug-in that is not there", "Plugin1=Nowhere" + s, nullptr, "there is no file", true},
        {"not a library", "Plugin1=Text" + s, "Text", "Plugin1=Text" + s + ": left out", true},
        {"another architecture", "Plugin1=Foreign" + s, "Foreign",
         chain_test::kWindows ? "cannot load it; use the plug-in's" : "a Windows DLL", true},
        {"no Elapse", "Plugin1=ChainNoElapse" + s, nullptr, "is not a plug-in: it has no Elapse", true},
        {"the chain itself", "Plugin1=Chain" + s, nullptr, "is Chain" + s + " itself", true},
        {"a folder", "Plugin1=.", nullptr, "is a folder, not a library", true},
        {"a device", "Plugin1=" + device, nullptr, "is not a file but a device", true},
        {"listed twice", "Plugin1=Probe" + s + "\r\nPlugin3=Probe" + s, nullptr, "is already loaded as",
         true},
        {"an unknown key", "Plugins=Probe" + s, nullptr, "unknown key Plugins left alone", true},
        {"moves that do not parse", "Panel2=200-207", nullptr, "is not FIRST-LAST:TARGET", true},
        {"moves onto one slot", "Panel2=1:9,2:9", nullptr, "two slots are moved onto slot 9", true},
        {"moves of a missing place", "Sound9=1:2", nullptr, "Sound9 left alone: there is no Plugin9", true},
        {"a flood of unknown keys", manyKeys, nullptr, "more keys left alone, not named here", true},
        {"moves of two plug-ins onto one slot", "Plugin1=Other" + s + "\r\nPanel1=5:9\r\nPanel2=6:9", nullptr,
         "Panel1 and Panel2 both move slots onto panel slot 9: their values will clash there", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ChainFolder folder;
        folder.add("ChainProbe", "Probe");
        folder.add("ChainProbe", "Other");
        folder.add("ChainNoElapse");
        if (!row.ini.empty()) {
            const bool ownSection = row.ini.rfind("[Chain]", 0) == 0;
            folder.write("Chain.ini",
                         ownSection ? row.ini : "[Chain]\r\n" + row.ini + "\r\nPlugin2=Probe" + s + "\r\n");
        }
        if (row.beside != nullptr) {
            folder.write(std::string(row.beside) + s,
                         row.beside == std::string("Foreign") ? foreign : "not a library\n");
        }
        {
            auto chain = folder.open();
            ASSERT_TRUE(chain);
            const host::EntryPoints& api = chain->api();
            Slots panel{};
            Slots sound{};
            api.SetBrake(4);  // the list is read at this first call
            api.SetPower(1);
            EXPECT_EQ(api.GetPluginVersion(), 0x20000);
            const frame::Handles out = api.Elapse(at(100), panel.data(), sound.data());
            EXPECT_EQ(out.brake, 4);
            EXPECT_EQ(out.power, 1);
            if (row.probeRuns) {
                auto probe = folder.probe("Probe");
                EXPECT_NE(probe->take().find("Elapse"), std::string::npos);
            }
            api.HornBlow(1);
            api.Dispose();
        }
        const std::string log = folder.log();
        EXPECT_NE(log.find(row.logged), std::string::npos) << log;
    }
}

// A plug-in that lacks some entry points runs, with those calls skipped for it.
TEST(Chain, APluginLackingSomeEntryPointsRunsWithoutThem) {
    ChainFolder folder;
    folder.write("Chain.ini", list({folder.add("ChainPartial", "Partial")}));
    {
        auto chain = folder.open();
        ASSERT_TRUE(chain);
        chain->api().Load();
        auto partial = folder.probe("Partial");
        Slots panel{};
        Slots sound{};
        chain->api().HornBlow(2);
        chain->api().SetSignal(1);
        chain->api().Elapse(at(100), panel.data(), sound.data());
        EXPECT_EQ(partial->take(), "Elapse");
        chain->api().Dispose();
    }
    EXPECT_NE(folder.log().find("lacks HornBlow, SetSignal: those calls are skipped for it"),
              std::string::npos)
        << folder.log();
}

// Forwarders that list each other, directly or through others, would call each other for ever:
// the one called back leaves the other out, says so, and both load, run and end.
TEST(Chain, LoopsAreFoundAndLeftOut) {
    struct Row {
        const char* name;
        const char* front;                                       // what the host loads
        std::vector<std::pair<std::string, std::string>> files;  // INI files: name, text
        std::string logged;                                      // in the front's log
    };
    const std::string s = kSuffix;
    const Row rows[] = {
        {"two chains listing each other",
         "ChainA",
         {{"ChainA.ini", "[Chain]\r\nPlugin1=ChainB" + s + "\r\nPlugin2=Probe" + s + "\r\n"},
          {"ChainB.ini", "[Chain]\r\nPlugin1=ChainA" + s + "\r\n"}},
         "ChainB" + s + " called ChainA" + s + " back while being called"},
        {"a recorder in front of a chain that lists the recorder",
         "Recorder",
         {{"Recorder.ini", "[Recorder]\r\nPlugin=Chain" + s + "\r\nRecording=run.scn\r\n"},
          {"Chain.ini", "[Chain]\r\nPlugin1=Recorder" + s + "\r\nPlugin2=Probe" + s + "\r\n"}},
         "Chain" + s + " called Recorder" + s + " back while being called"},
        {"two recorders naming each other",
         "RecorderA",
         {{"RecorderA.ini", "[Recorder]\r\nPlugin=RecorderB" + s + "\r\nRecording=a.scn\r\n"},
          {"RecorderB.ini", "[Recorder]\r\nPlugin=RecorderA" + s + "\r\nRecording=b.scn\r\n"}},
         "RecorderB" + s + " called RecorderA" + s + " back while being called"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ChainFolder folder;
        folder.add("Chain");
        folder.add("Chain", "ChainA");
        folder.add("Chain", "ChainB");
        folder.add("Recorder");
        folder.add("Recorder", "RecorderA");
        folder.add("Recorder", "RecorderB");
        folder.add("ChainProbe", "Probe");
        for (const auto& [name, text] : row.files) folder.write(name, text);
        {
            auto front = folder.open(row.front);
            ASSERT_TRUE(front);
            const host::EntryPoints& api = front->api();
            api.Load();
            api.SetPower(2);
            Slots panel{};
            Slots sound{};
            for (std::int32_t t = 0; t < 100; t += 10)
                EXPECT_EQ(api.Elapse(at(t), panel.data(), sound.data()).power, 2);
            api.Dispose();
        }
        const std::string log = folder.log(row.front);
        EXPECT_EQ(occurrences(log, row.logged), 1) << log;
    }
}

// A host that frees the chain without calling Dispose: the plug-ins are unloaded then too, without
// a Dispose of theirs, and what the chain noted in Elapse reaches its log.
TEST(Chain, UnloadedWithoutDisposeUnloadsThePluginsAndWritesTheLog) {
    ChainFolder folder;
    folder.write("Chain.ini", list({folder.add("ChainProbe", "One"), folder.add("ChainProbe", "Two")}));
    {
        auto chain = folder.open();
        ASSERT_TRUE(chain);
        chain->api().Load();
        {
            auto one = folder.probe("One");
            auto two = folder.probe("Two");
            one->set(0, 0, 9, 1);
            two->set(0, 0, 9, 2);
        }
        Slots panel{};
        Slots sound{};
        for (std::int32_t t = 500; t < 600; t += 10) chain->api().Elapse(at(t), panel.data(), sound.data());
        EXPECT_EQ(folder.events("One"), "Load\n");
    }
    EXPECT_EQ(folder.events("One"), "Load\ndetach\n");
    EXPECT_EQ(folder.events("Two"), "Load\ndetach\n");
    const std::string log = folder.log();
    EXPECT_NE(log.find("clash on panel slot 9 in the frame at 0:00:00.500"), std::string::npos) << log;
    EXPECT_NE(log.find("unloaded by the host without Dispose"), std::string::npos) << log;
}

}  // namespace
