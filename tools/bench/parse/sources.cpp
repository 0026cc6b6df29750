// See tools/bench/parse/sources.h.
#include "tools/bench/parse/sources.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "chain/settings.h"
#include "platform/paths.h"
#include "tools/bench/error.h"
#include "tools/bench/process.h"
#include "tools/bench/run/chain_run.h"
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
        if (!fs::exists(source.path, failed))
            throw BenchError(kBadInput, "no scenario file " + quoted(source.path));
        in = openFile(source.path, "rb");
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

std::string absolutePath(const std::string& path) { return fs::absolute(path).lexically_normal().string(); }

// The plug-ins' libraries, in the scenario's order: each beside the bench, or pluginPath in place of
// the one plug-in, or through the chain in place of the one of its name.
std::vector<std::string> pluginLibraries(const Scenario& scenario, const std::string& pluginPath,
                                         bool chained) {
    std::vector<std::string> libraries;
    const std::string stem = platform::utf8Path(platform::filePath(pluginPath).stem());
    bool placed = pluginPath.empty();
    for (const ScenarioPlugin& plugin : scenario.plugins) {
        const bool mine = !placed && (scenario.plugins.size() == 1 || stem == plugin.name);
        placed = placed || mine;
        libraries.push_back(absolutePath(mine ? pluginPath : libraryBesideProgram(plugin.name)));
    }
    if (!placed) {
        throw BenchError(kBadInput,
                         "--plugin " + shownName(pluginPath) + ": " + shownName(scenario.file) + " runs " +
                             shown(pluginsShown(scenario), 2 * kMaxQuoted) +
                             (chained ? " through the chain" : "") +
                             ", and --plugin takes the place of the one of them with its name; none is "
                             "named " +
                             quoted(stem));
    }
    return libraries;
}

// The meters of every plug-in, at the slots the host shows them in: a plug-in's moved panel slots
// move its meters too. Of two meters on one slot, the later plug-in's shows.
std::vector<MeterSlot> meterSlotsShown(const Scenario& scenario) {
    std::vector<MeterSlot> shown;
    for (const ScenarioPlugin& plugin : scenario.plugins) {
        chain::Moves moves;
        static_cast<void>(chain::parseMoves(plugin.panelMoves.text, &moves));  // checked when parsed
        for (MeterSlot meter : meterSlots(plugin.name, plugin.ini)) {
            for (int i = 0; i < moves.count; ++i) {
                if (moves.from[static_cast<std::size_t>(i)] != meter.slot) continue;
                meter.slot = moves.to[static_cast<std::size_t>(i)];
                break;
            }
            std::erase_if(shown, [&](const MeterSlot& m) { return m.slot == meter.slot; });
            shown.push_back(std::move(meter));
        }
    }
    return shown;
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
        if (!fs::is_directory(item, failed)) {
            sources.push_back({item, item});
            continue;
        }
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(item, failed)) {
            if (entry.path().extension() == ".scn" && !entry.is_directory())
                files.push_back(entry.path().string());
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

Prepared prepare(const Source& source, const std::string& pluginPath, bool chain, std::ostream& warnings) {
    const std::string text = readSource(source);
    ParseResult parsed = parseScenario(text, source.name);
    if (!parsed.errors.empty()) {
        std::vector<std::string> lines = std::move(parsed.errors);
        const std::string count = std::to_string(lines.size()) + (parsed.stopped ? " or more" : "");
        lines.push_back("bench: " + count + " error(s) in " + shownName(source.name) +
                        (parsed.stopped ? " (stopped reading)" : "") + "; nothing was run");
        throw BenchError(kBadInput, std::move(lines));
    }
    Prepared prepared{std::move(parsed.scenario), {}, {}, {}};
    Scenario& scenario = prepared.scenario;
    for (const ScenarioPlugin& plugin : scenario.plugins) {
        for (const std::string& warning :
             scenarioIniWarnings(plugin.name, plugin.ini, plugin.iniLines, scenario.file))
            warnings << warning << "\n";
    }
    const bool chained = chain || scenario.chained();
    std::vector<std::string> libraries = pluginLibraries(scenario, pluginPath, chained);
    if (chained) {
        // The chain's own check of the list the bench writes: moves of two plug-ins onto one slot.
        std::vector<std::string> files;
        for (const std::string& library : libraries)
            files.push_back(platform::utf8Path(platform::filePath(library).filename()));
        const ChainIni ini = chainIni(scenario, files);
        for (const std::string& warning : scenarioIniWarnings(kChainName, ini.text, ini.lines, scenario.file))
            warnings << warning << "\n";
        prepared.library = absolutePath(libraryBesideProgram(kChainName));
        prepared.chained = std::move(libraries);
    } else {
        prepared.library = std::move(libraries.front());
    }
    // A slot that the INI gives a reading names the slot, unless the scenario labels it, and the
    // chart draws the reading behind it.
    prepared.meterSlots = meterSlotsShown(scenario);
    for (const MeterSlot& meter : prepared.meterSlots) {
        if (scenario.panelLabels[meter.slot].line == 0) scenario.panelLabels[meter.slot].name = meter.key;
    }
    return prepared;
}

}  // namespace bench
