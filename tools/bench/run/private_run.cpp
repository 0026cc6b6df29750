// See tools/bench/run/private_run.h.
#include "tools/bench/run/private_run.h"

#include <algorithm>
#include <filesystem>

#include "platform/paths.h"
#include "tools/bench/error.h"
#include "tools/bench/run/chain_run.h"
#include "tools/host/library_format.h"
#include "tools/host/private_plugin.h"

namespace fs = std::filesystem;

namespace bench {

std::string libraryBesideProgram(const std::string& name) {
    // The extension follows the system this program was built for. If the executable's path is
    // unknown, the bare file name is returned, relative to the current folder.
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
    // With no known folder of its own, the bench has no libraries beside it to list.
    if (self.empty()) return libraries;
    // Only the folder's direct entries are listed; the error_code form ends the listing rather
    // than throwing when the folder cannot be read.
    for (const auto& entry : fs::directory_iterator(self.parent_path(), unlisted)) {
        const fs::path extension = entry.path().extension();
        if (extension == ".so" || extension == ".dll") libraries.push_back(platform::utf8Path(entry.path()));
    }
    return libraries;
}

void checkLibrary(const std::string& path) {
    std::error_code failed;
    // The error code is not inspected: a path whose status cannot be read counts as no library at
    // all.
    if (!fs::is_regular_file(platform::filePath(path), failed))
        throw BenchError(kBadLibrary, "no plug-in library at " + shownName(path));
    std::string bytes;
    if (!host::readFile(path, &bytes)) throw BenchError(kBadLibrary, "cannot read " + shownName(path));
    // Only the head of the file is passed to the format check; an empty problem string means the
    // library fits this program's system and architecture.
    bytes.resize(std::min(bytes.size(), host::kLibraryHeadSize));
    const std::string problem = host::libraryFormatProblem(bytes, host::thisProgram());
    if (!problem.empty()) throw BenchError(kBadLibrary, shownName(path) + ": " + problem);
}

// Puts each plug-in the chain lists beside it, with its INI file; returns their file names, in the
// order of the list.
std::vector<std::string> besideChain(const Scenario& scenario, const std::vector<std::string>& chained,
                                     host::PrivatePlugin::Options& options) {
    // The i-th chained library is paired with the i-th scenario plug-in's INI. Libraries beyond
    // the scenario's list are copied without one. Only the file names are returned, because
    // Chain.ini names them beside the chain.
    std::vector<std::string> files;
    for (std::size_t i = 0; i < chained.size(); ++i) {
        const ScenarioPlugin* plugin = i < scenario.plugins.size() ? &scenario.plugins[i] : nullptr;
        options.beside.push_back({chained[i], plugin != nullptr && plugin->hasIni
                                                  ? std::optional<std::string>(plugin->ini)
                                                  : std::nullopt});
        files.push_back(platform::utf8Path(platform::filePath(chained[i]).filename()));
    }
    return files;
}

RunEnd runPrivately(const Scenario& scenario, const std::string& library,
                    const std::vector<std::string>& chained, const FrameSink& sink, RunHooks hooks,
                    const InFront* front) {
    host::PrivatePlugin::Options options;
    options.prefix = "bench";
    // Without the chain, the first plug-in's INI goes beside the copy. Through the chain,
    // Chain.ini takes that place.
    if (chained.empty() && !scenario.plugins.empty() && scenario.plugins.front().hasIni)
        options.ini = scenario.plugins.front().ini;
    // besideChain also fills options.beside, so it must run before open copies the files.
    if (!chained.empty()) options.ini = chainIni(scenario, besideChain(scenario, chained, options)).text;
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
    // A failure of the machine rather than the library is reported as an output problem,
    // kBadOutput, not as a bad library.
    if (!plugin && failure == host::PrivatePlugin::Failure::Machine) {
        throw BenchError(kBadOutput, shownName(library) + ": " + shown(error, 4 * kMaxShownName) +
                                         " (the machine's limit, such as a full disk or a file-size limit, "
                                         "not a fault of the library)");
    }
    // The loader's message may quote the library's path, which may hold any byte.
    if (!plugin) throw BenchError(kBadLibrary, shownName(library) + ": " + shown(error, 4 * kMaxShownName));
    // The hook captures plugin by reference, which stays valid only while this function holds it.
    hooks.notices = [&] { return plugin->notices(); };
    if (chained.empty()) {
        RunEnd end = run(scenario, plugin->api(), sink, hooks);
        for (std::string& notice : plugin->unload()) end.closingNotices.push_back(std::move(notice));
        // collect runs after unload but while plugin still owns its private folder, so what the
        // forwarder wrote is still there.
        if (front != nullptr && front->collect) front->collect(plugin->folder().path());
        return end;
    }
    // taken is the read position in the log, shared with the lambda, so each newLines call returns
    // only lines not yet given. The log is the INI's file name with .log in place of its
    // extension.
    std::size_t taken = 0;
    const std::string log =
        platform::utf8Path(platform::filePath(plugin->iniPath()).replace_extension(".log").filename());
    ChainLog chainLog([&] { return plugin->newLines(log, taken); });
    hooks.chainLog = [&](FrameRecord& record) { chainLog.read(record); };
    RunEnd end = run(
        scenario, plugin->api(),
        [&](const FrameRecord& record) {
            // Each frame is noted in the chain's runs before the caller's sink sees it.
            chainLog.frame(record);
            sink(record);
        },
        hooks);
    for (std::string& notice : plugin->unload()) end.closingNotices.push_back(std::move(notice));
    // Unload comes first, because the chain writes the rest of its log at the end; finish then
    // reads those lines.
    chainLog.finish(end);
    if (front != nullptr && front->collect) front->collect(plugin->folder().path());
    return end;
}

}  // namespace bench
