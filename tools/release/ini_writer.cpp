// Makes the INI files of the Windows release the way the plug-ins themselves make them:
//   ini_writer ini FOLDER\NAME.dll   writes NAME.ini beside the plug-in: a plug-in that creates its
//                                    INI file when it is missing is loaded and unloaded, and makes
//                                    it; for any other, its settings are written with their
//                                    built-in values, as its store would write them
// Run it in a fresh folder: a loaded plug-in also reads ATS.ini from the working directory. The path
// may name folders in any script.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ats_plugin_declarations.h"
#include "frame/settings_store.h"
#include "tools/host/plugin_library.h"

namespace {

// The plug-in's name: the file name without its folder and extension.
std::string nameOf(const std::string& path) {
    const std::size_t start = path.find_last_of("/\\") + 1;  // npos + 1 == 0
    const std::size_t dot = path.rfind('.');
    return path.substr(start, dot == std::string::npos || dot < start ? std::string::npos : dot - start);
}

int loadAndUnload(const std::string& path) {
    std::string error;
    if (!host::PluginLibrary::open(path, &error)) {
        std::fprintf(stderr, "ini_writer: %s\n", error.c_str());
        return 3;
    }
    return 0;
}

template <class Settings>
int saveDefaults(const std::string& ini) {
    frame::SettingsStore<Settings> settings{""};
    settings.save(ini);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments = host::programArguments(argc, argv);
    if (arguments.size() != 3 || arguments[1] != "ini") {
        std::fputs("usage: ini_writer ini PLUGIN.dll\n", stderr);
        return 2;
    }
    const std::string& path = arguments[2];
    const std::string name = nameOf(path);
    const std::string ini = frame::iniPathFor(path);
#define ATS_WRITE_INI(plugin, folder) \
    if (name == #plugin)              \
        return folder::kStartup.createMissingFile ? loadAndUnload(path) : saveDefaults<folder::Settings>(ini);
    ATS_FOR_EACH_PLUGIN(ATS_WRITE_INI)
#undef ATS_WRITE_INI
    std::fprintf(stderr, "ini_writer: %s is none of this build's plug-ins\n", name.c_str());
    return 2;
}
