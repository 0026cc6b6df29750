// A host that ends its process with forwarding plug-ins still loaded and in session, as a simulator
// closed in the middle of a run may: the chain (with a plug-in behind it) and the recorder must let
// the process end with status 0, neither crashing nor hanging (on Windows they are then told of the
// end of the process and unload nothing; on Linux they end their sessions as at an unload).
// Usage: chain_exit_host   (works in a folder of its own beside this program's build folder)
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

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

}  // namespace

int main() {
    const fs::path folder = fs::absolute("chain_exit_host");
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
    for (int i = 0; i < 100; ++i)
        api.Elapse(frame::VehicleState{0.0, 1.0f, i * 16, 0, 0, 0, 0, 0, 0}, panel, sound);
    std::printf("ok: left the process with the recorder and the chain in session\n");
    return 0;  // without Dispose and without unloading
}
