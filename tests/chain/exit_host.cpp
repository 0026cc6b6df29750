// A host that ends its process with forwarding plug-ins still loaded and in session, as a simulator
// closed in the middle of a run may: the chain (with a plug-in behind it) and the recorder must let
// the process end with status 0, neither crashing nor hanging (on Windows they are then told of the
// end of the process and unload nothing; on Linux they end their sessions as at an unload). The
// recorder writes the end of its session even so: run again with "check", this program says
// whether the recording the last run left holds every frame and the statement that ends it.
// Usage: chain_exit_host [check]   (works in a folder of its own beside this program's build folder)
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "frame/entry_table.h"
#include "platform/library.h"

namespace fs = std::filesystem;

namespace {

bool install(const fs::path& folder) {
    // A fresh folder each run: the last run's files go first (the runtime's copy over an existing
    // file does not succeed everywhere).
    std::error_code failed;
    fs::remove_all(folder, failed);
    fs::create_directories(folder, failed);
    const std::string s = ATS_PLUGIN_SUFFIX;
    for (const auto& [built, as] :
         {std::pair{"Chain", "Chain"}, {"Recorder", "Recorder"}, {"ChainProbe", "Probe"}}) {
        fs::copy_file(std::string(ATS_BIN) + "/" + built + s, folder / (as + s),
                      fs::copy_options::overwrite_existing, failed);
        if (failed) return false;
    }
    std::ofstream(folder / "Chain.ini", std::ios::binary) << "[Chain]\r\nPlugin1=Probe" << s << "\r\n";
    std::ofstream(folder / "Recorder.ini", std::ios::binary)
        << "[Recorder]\r\nPlugin=Chain" << s << "\r\nRecording=run.scn\r\n";
    return true;
}

constexpr int kFrames = 100;

// The last line of the recording the last run left.
int check(const fs::path& folder) {
    std::ifstream file(folder / "run.scn", std::ios::binary);
    std::string line;
    std::string last;
    int frames = 0;
    while (std::getline(file, line)) {
        if (line.rfind("frame ", 0) == 0) ++frames;
        last = line;
    }
    const std::string wanted = "ended frames=" + std::to_string(kFrames) + " lost=0";
    if (frames != kFrames || last != wanted) {
        std::printf("FAIL: the recording holds %d frame(s) and ends with '%s', not '%s'\n", frames,
                    last.c_str(), wanted.c_str());
        return 1;
    }
    std::printf("ok: the recording holds the whole session and its end\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path folder = fs::absolute("chain_exit_host");
    if (argc > 1 && std::string(argv[1]) == "check") return check(folder);
    if (!install(folder)) {
        std::fprintf(stderr, "cannot install the libraries into %s\n", folder.string().c_str());
        return 2;
    }
    std::string error;
    void* recorder =
        platform::loadLibrary((folder / ("Recorder" + std::string(ATS_PLUGIN_SUFFIX))).string(), &error);
    if (recorder == nullptr) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    frame::EntryPoints api{};
    const std::string missing = frame::bindEntryPoints(
        api, [recorder](const char* name) { return platform::findSymbol(recorder, name); });
    if (!missing.empty()) return 2;
    api.Load();
    std::int32_t panel[256] = {};
    std::int32_t sound[256] = {};
    for (int i = 0; i < kFrames; ++i)
        api.Elapse(frame::VehicleState{0.0, 1.0f, i * 16, 0, 0, 0, 0, 0, 0}, panel, sound);
    // As a simulator closed by its driver: its last frame a moment before the end of the process,
    // by which time the recorder's writer has taken the frames (a writer cut off in the middle of
    // taking them leaves the recording without its end: it replays as incomplete).
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::printf("ok: left the process with the recorder and the chain in session\n");
    return 0;  // without Dispose and without unloading
}
