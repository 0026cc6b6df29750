// See tools/bench/parse/sources.h.
#include "tools/bench/parse/sources.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "chain/settings.h"
#include "platform/paths.h"
#include "tools/bench/error.h"
#include "tools/bench/process.h"
#include "tools/bench/run/chain_run.h"
#include "tools/bench/run/private_run.h"
#include "tools/host/temp_folder.h"

namespace fs = std::filesystem;

namespace bench {
namespace {

// Standard input, or a pipe, is kept in a file as it is read, for a recording's second reading; up
// to this much, far beyond any recording of the most frames a run may have.
constexpr std::uint64_t kMaxSpooled = std::uint64_t{16} << 30;

// Where a source's bytes come from: a file read in place, or a stream kept in a file as it is read.
struct Input {
    // The folder first, so that it goes after the file in it is closed (Windows removes no folder
    // that holds an open file).
    std::shared_ptr<host::TempFolder> spool;  // the folder of the kept file
    std::shared_ptr<std::FILE> file;          // the file read, or the file the stream is kept in
    std::FILE* stream = nullptr;              // the stream, when it is kept
    std::shared_ptr<std::FILE> streamOwner;   // closes it, unless it is standard input
    std::uint64_t size = 0;                   // the file's size, for progress; 0 when unknown
};

std::shared_ptr<std::FILE> opened(std::FILE* file) {
    return std::shared_ptr<std::FILE>(file, [](std::FILE* f) { std::fclose(f); });
}

// Opens the source: a regular file as it is; standard input, a pipe or a device through a file in
// a temporary folder of its own, which keeps what is read.
Input openSource(const Source& source) {
    Input input;
    std::error_code failed;
    if (!source.path.empty()) {
        const fs::path path = platform::filePath(source.path);
        if (!fs::exists(path, failed)) throw BenchError(kBadInput, "no scenario file " + quoted(source.path));
        if (source.listed && !fs::is_regular_file(path, failed)) {
            throw BenchError(kBadInput,
                             shownName(source.path) +
                                 ": not a regular file (a pipe, a device, or a link to one): not read");
        }
        std::FILE* file = platform::openFile(source.path, "rb");
        if (file == nullptr) {
            throw BenchError(kBadInput, "cannot read the scenario " + shownName(source.path) + ": " +
                                            std::strerror(errno));
        }
        if (fs::is_regular_file(path, failed)) {
            input.file = opened(file);
            input.size = fs::file_size(path, failed);
            return input;
        }
        input.stream = file;
        input.streamOwner = opened(file);
    } else {
        binaryStdin();
        input.stream = stdin;
    }
    try {
        input.spool = std::make_shared<host::TempFolder>("bench-input");
    } catch (const std::exception& error) {
        throw BenchError(kBadOutput,
                         std::string("no temporary folder to keep the input in: ") + error.what());
    }
    std::FILE* kept = platform::openFile(input.spool->file("input.scn"), "w+b");
    if (kept == nullptr) {
        throw BenchError(kBadOutput,
                         std::string("cannot keep the input in a temporary file: ") + std::strerror(errno));
    }
    input.file = opened(kept);
    return input;
}

std::string absolutePath(const std::string& path) {
    return platform::utf8Path(fs::absolute(platform::filePath(path)).lexically_normal());
}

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
        for (const std::string& file : files) sources.push_back({file, file, true});
    }
    return sources;
}

ParseResult readSource(const Source& source, const ReadProgress& progress) {
    Input input = openSource(source);
    const bool kept = input.stream != nullptr;
    std::unique_ptr<LineReader> reader =
        kept ? std::make_unique<LineReader>(input.stream, kMaxSpooled, input.file.get())
             : std::make_unique<LineReader>(input.file.get());
    ParseResult parsed;
    try {
        parsed = readScenario(*reader, source.name, [&](std::uint64_t bytes) {
            checkInterrupted();
            if (progress) progress(bytes, input.size);
        });
    } catch (const BenchError& error) {
        throw BenchError(error.status(),
                         "cannot read the scenario " + shownName(source.name) + ": " + error.lines().front());
    }
    checkInterrupted();
    if (kept && reader->consumed() >= kMaxSpooled) {
        throw BenchError(kBadInput, shownName(source.name) + ": more than " +
                                        std::to_string(kMaxSpooled >> 30) +
                                        " GiB: save a recording this long to a file, and name the file");
    }
    // A recording is read again as it runs: from the file it was read from, or the one it was kept in.
    if (kept && std::fflush(input.file.get()) != 0)
        throw BenchError(kBadOutput,
                         std::string("cannot keep the input in a temporary file: ") + std::strerror(errno));
    if (parsed.scenario.isReplay()) {
        parsed.scenario.recording.input.file = std::move(input.file);
        parsed.scenario.recording.input.spool = std::move(input.spool);
    }
    return parsed;
}

Prepared prepare(const Source& source, const std::string& pluginPath, bool chain, std::ostream& warnings,
                 const ReadProgress& progress) {
    ParseResult parsed = readSource(source, progress);
    if (!parsed.errors.empty()) {
        std::vector<std::string> lines = std::move(parsed.errors);
        const std::string count = std::to_string(lines.size()) + (parsed.stopped ? " or more" : "");
        lines.push_back("bench: " + count + " error(s) in " + shownName(source.name) +
                        (parsed.stopped ? " (stopped reading)" : "") + "; nothing was run");
        throw BenchError(kBadInput, std::move(lines));
    }
    if (!pluginPath.empty()) {
        if (const char* forwarder =
                forwarderNamed(platform::utf8Path(platform::filePath(pluginPath).filename())))
            throw BenchError(kBadInput,
                             "--plugin " + shownName(pluginPath) + ": " + forwarderRefused(forwarder));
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
