// See tools/bench/run/private_run.h.
#include "tools/bench/run/private_run.h"
#include "platform/paths.h"

#include <algorithm>
#include <filesystem>

#include "tools/bench/error.h"
#include "tools/host/library_format.h"
#include "tools/host/private_plugin.h"

namespace fs = std::filesystem;

namespace bench {

std::string libraryBesideProgram(const std::string& name) {
    const host::HostKind program = host::thisProgram();
    const fs::path self = platform::filePath(host::executablePath());
    const std::string file = name + (program.windows ? ".dll" : ".so");
    return platform::utf8Path(self.empty() ? platform::filePath(file)
                                           : self.parent_path() / platform::filePath(file));
}

std::vector<std::string> librariesBesideProgram() {
    std::vector<std::string> libraries;
    const fs::path self = platform::filePath(host::executablePath());
    std::error_code unlisted;  // a folder that cannot be listed holds no library to protect
    if (self.empty()) return libraries;
    for (const auto& entry : fs::directory_iterator(self.parent_path(), unlisted)) {
        const fs::path extension = entry.path().extension();
        if (extension == ".so" || extension == ".dll") libraries.push_back(platform::utf8Path(entry.path()));
    }
    return libraries;
}

void checkLibrary(const std::string& path) {
    std::error_code failed;
    if (!fs::is_regular_file(platform::filePath(path), failed))
        throw BenchError(kBadLibrary, "no plug-in library at " + shownName(path));
    std::string bytes;
    if (!host::readFile(path, &bytes)) throw BenchError(kBadLibrary, "cannot read " + shownName(path));
    bytes.resize(std::min(bytes.size(), host::kLibraryHeadSize));
    const std::string problem = host::libraryFormatProblem(bytes, host::thisProgram());
    if (!problem.empty()) throw BenchError(kBadLibrary, shownName(path) + ": " + problem);
}

RunEnd runPrivately(const Scenario& scenario, const std::string& library, const FrameSink& sink,
                    RunHooks hooks, const InFront* front) {
    host::PrivatePlugin::Options options;
    options.prefix = "bench";
    if (scenario.hasIni) options.ini = scenario.ini;
    options.captureNotices = true;
    if (front != nullptr) {
        options.front = front->library;
        options.frontIni = front->ini;
    }
    std::string error;
    host::PrivatePlugin::Failure failure{};
    std::unique_ptr<host::PrivatePlugin> plugin;
    try {
        plugin = host::PrivatePlugin::open(library, options, &error, &failure);
    } catch (const std::filesystem::filesystem_error& refused) {
        // No private folder could be made: the machine's temporary folder refuses.
        throw BenchError(kBadOutput, std::string("no private folder for the run: ") + refused.what());
    }
    if (!plugin && failure == host::PrivatePlugin::Failure::Machine) {
        throw BenchError(kBadOutput, shownName(library) + ": " + shown(error, 4 * kMaxShownName) +
                                         " (the machine's limit, such as a full disk or a file-size limit, "
                                         "not a fault of the library)");
    }
    // The loader's message may quote the library's path, which may hold any byte.
    if (!plugin) throw BenchError(kBadLibrary, shownName(library) + ": " + shown(error, 4 * kMaxShownName));
    hooks.notices = [&] { return plugin->notices(); };
    RunEnd end = run(scenario, plugin->api(), sink, hooks);
    for (std::string& notice : plugin->unload()) end.closingNotices.push_back(std::move(notice));
    if (front != nullptr && front->collect) front->collect(plugin->folder().path());
    return end;
}

}  // namespace bench
