// See tools/bench/parse/sources.h.
#include "tools/bench/parse/sources.h"
#include "platform/paths.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "tools/bench/error.h"
#include "tools/bench/process.h"
#include "tools/bench/run/private_run.h"

namespace fs = std::filesystem;

namespace bench {
namespace {

// The largest scenario read: far beyond any hand-written one, small enough to hold.
constexpr std::size_t kMaxScenarioBytes = 64u << 20;

std::string readSource(const Source& source) {
    std::FILE* in = stdin;
    if (!source.path.empty()) {
        std::error_code failed;
        if (!fs::exists(platform::filePath(source.path), failed))
            throw BenchError(kBadInput, "no scenario file " + quoted(source.path));
        in = platform::openFile(source.path, "rb");
        if (in == nullptr) {
            throw BenchError(kBadInput, "cannot read the scenario " + shownName(source.path) + ": " +
                                            std::strerror(errno));
        }
    } else {
        binaryStdin();
    }
    std::string text;
    char chunk[65536];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) {
        text.append(chunk, got);
        if (text.size() > kMaxScenarioBytes) break;
    }
    const bool failed = std::ferror(in) != 0;
    if (in != stdin) std::fclose(in);
    checkInterrupted();
    if (failed) throw BenchError(kBadInput, "cannot read the scenario " + shownName(source.name));
    if (text.size() > kMaxScenarioBytes) {
        throw BenchError(kBadInput, shownName(source.name) + ": larger than " +
                                        std::to_string(kMaxScenarioBytes >> 20) + " MB: not a scenario");
    }
    return text;
}

}  // namespace

std::vector<Source> expandSources(const std::vector<std::string>& given) {
    std::vector<Source> sources;
    bool stdinTaken = false;
    for (const std::string& item : given) {
        if (item == "-") {
            if (stdinTaken) throw BenchError(kBadInput, "'-' (stdin) can be given once");
            stdinTaken = true;
            sources.push_back({"<stdin>", ""});
            continue;
        }
        std::error_code failed;
        if (!fs::is_directory(platform::filePath(item), failed)) {
            sources.push_back({item, item});
            continue;
        }
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(platform::filePath(item), failed)) {
            if (entry.path().extension() == ".scn" && !entry.is_directory())
                files.push_back(platform::utf8Path(entry.path()));
        }
        if (failed)
            throw BenchError(kBadInput,
                             "cannot list the folder " + shownName(item) + ": " + failed.message());
        if (files.empty()) throw BenchError(kBadInput, "no .scn files in the folder " + shownName(item));
        std::sort(files.begin(), files.end());
        for (const std::string& file : files) sources.push_back({file, file});
    }
    return sources;
}

Prepared prepare(const Source& source, const std::string& pluginPath, std::ostream& warnings) {
    const std::string text = readSource(source);
    ParseResult parsed = parseScenario(text, source.name);
    if (!parsed.errors.empty()) {
        std::vector<std::string> lines = std::move(parsed.errors);
        const std::string count = std::to_string(lines.size()) + (parsed.stopped ? " or more" : "");
        lines.push_back("bench: " + count + " error(s) in " + shownName(source.name) +
                        (parsed.stopped ? " (stopped reading)" : "") + "; nothing was run");
        throw BenchError(kBadInput, std::move(lines));
    }
    Scenario& scenario = parsed.scenario;
    for (const std::string& warning :
         scenarioIniWarnings(scenario.plugin, scenario.ini, scenario.iniLines, scenario.file))
        warnings << warning << "\n";
    // A slot that the INI gives a reading names the slot, unless the scenario labels it, and the
    // chart draws the reading behind it.
    std::vector<MeterSlot> meters = meterSlots(scenario.plugin, scenario.ini);
    for (const MeterSlot& meter : meters) {
        if (scenario.panelLabels[meter.slot].line == 0) scenario.panelLabels[meter.slot].name = meter.key;
    }
    const std::string library = platform::utf8Path(
        fs::absolute(
            platform::filePath(pluginPath.empty() ? libraryBesideProgram(scenario.plugin) : pluginPath))
            .lexically_normal());
    return {std::move(scenario), library, std::move(meters)};
}

}  // namespace bench
