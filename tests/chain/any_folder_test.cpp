// The forwarding plug-ins in folders named in other scripts (Greek and Japanese, outside the 8-bit
// code page of the Windows lanes), as vehicle folders often are: each finds its own INI file and
// writes its log there, and the paths its INI file names (saved as UTF-8 with a byte-order mark,
// as an editor saves such a name on Windows) reach their files. Loaded as a host loads them
// (dlopen natively, LoadLibrary under Wine).
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include "frame/host.h"
#include "platform/paths.h"
#include "tools/host/plugin_library.h"
#include "tools/host/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kSuffix = ATS_PLUGIN_SUFFIX;
constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";
const std::string kVehicle = "Οχήματα 車両";  // the forwarder's folder
const std::string kPlugins = "運転台";        // a folder beside it, for the plug-ins

// A vehicle folder in a temporary folder, with a plug-ins folder in it.
class AnyFolder : public testing::Test {
protected:
    AnyFolder() : vehicle_(temp_.path() / platform::filePath(kVehicle)) {
        fs::create_directories(vehicle_ / platform::filePath(kPlugins));
    }
    // Copies the built library NAME into the vehicle folder, or into a folder below it.
    void copy(const std::string& name, const std::string& below = "") {
        const fs::path folder = below.empty() ? vehicle_ : vehicle_ / platform::filePath(below);
        fs::copy_file(platform::filePath(std::string(ATS_BIN) + "/" + name + kSuffix),
                      folder / platform::filePath(name + kSuffix));
    }
    std::string path(const std::string& relative) const {
        return platform::utf8Path(vehicle_ / platform::filePath(relative));
    }
    std::string read(const std::string& relative) const {
        std::string text;
        host::readFile(path(relative), &text);
        return text;
    }
    std::unique_ptr<host::PluginLibrary> open(const std::string& name) const {
        std::string error;
        auto library = host::PluginLibrary::open(path(name + kSuffix), &error);
        EXPECT_TRUE(library) << error;
        return library;
    }

private:
    host::TempFolder temp_{"any-folder"};
    fs::path vehicle_;
};

TEST_F(AnyFolder, ChainRunsThePluginsItsListNames) {
    copy("Chain");
    copy("Quinsora", kPlugins);
    copy("Vesk", kPlugins);
    // Quinsora shows the speed in panel slot 7, from its own file beside it.
    ASSERT_TRUE(
        host::writeFile(path(kPlugins + "/Quinsora.ini"), "[DATA]\r\nUpDateTime=100\r\nPanelSpeed=7\r\n"));
    const std::string quinsora = kPlugins + "/Quinsora" + kSuffix;  // relative to the chain
    const std::string vesk = path(kPlugins + "/Vesk" + kSuffix);    // full
    ASSERT_TRUE(host::writeFile(path("Chain.ini"), std::string(kByteOrderMark) + "[Chain]\r\nPlugin1=" +
                                                       vesk + "\r\nPlugin2=" + quinsora + "\r\n"));
    {
        auto chain = open("Chain");
        ASSERT_TRUE(chain);
        const host::EntryPoints& api = chain->api();
        api.Load();
        api.SetVehicleSpec({8, 5, 0, 0, 0});
        api.Initialize(0);
        std::array<std::int32_t, 256> panel{};
        std::array<std::int32_t, 256> sound{};
        panel.fill(-1);
        for (std::int32_t time = 10000; time <= 10500; time += 100) {
            frame::VehicleState state{};
            state.time = time;
            state.speed = 50.0f;
            api.Elapse(state, panel.data(), sound.data());
        }
        EXPECT_EQ(panel[7], 50) << "Quinsora, found through the list, shows the speed";
        api.Dispose();
    }
    const std::string log = read("Chain.log");
    EXPECT_NE(log.find("running 2 plug-in(s)"), std::string::npos) << log;
    EXPECT_EQ(log.find("left out"), std::string::npos) << log;
}

TEST_F(AnyFolder, RecorderRecordsThePluginIntoTheFileItsIniNames) {
    copy("Recorder");
    copy("Vesk", kPlugins);
    const std::string recording = "記録 Καταγραφή.scn";
    ASSERT_TRUE(host::writeFile(path("Recorder.ini"), std::string(kByteOrderMark) +
                                                          "[Recorder]\r\nPlugin=" + kPlugins + "/Vesk" +
                                                          kSuffix + "\r\nRecording=" + recording + "\r\n"));
    {
        auto recorder = open("Recorder");
        ASSERT_TRUE(recorder);
        const host::EntryPoints& api = recorder->api();
        api.Load();
        api.SetVehicleSpec({8, 5, 0, 0, 0});
        api.Initialize(0);
        std::array<std::int32_t, 256> panel{};
        std::array<std::int32_t, 256> sound{};
        for (std::int32_t time = 1000; time <= 1300; time += 100) {
            frame::VehicleState state{};
            state.time = time;
            api.Elapse(state, panel.data(), sound.data());
        }
        api.Dispose();
    }
    const std::string text = read(recording);
    EXPECT_NE(text.find("plugin Vesk"), std::string::npos) << "the recording, at its Greek and Japanese name";
    EXPECT_NE(text.find("frame "), std::string::npos);
    EXPECT_NE(read("Recorder.log").find(recording), std::string::npos)
        << "the log beside the recorder names it";
}

}  // namespace
