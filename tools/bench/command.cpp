// See tools/bench/command.h. Divisions: the options and the help, progress, one scenario shown in
// full, many scenarios a line each, the command.
#include "tools/bench/command.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>

#include "platform/paths.h"
#include "tools/bench/check/checker.h"
#include "tools/bench/check/replay_check.h"
#include "tools/bench/error.h"
#include "tools/bench/outputs/atomic_file.h"
#include "tools/bench/parse/numbers.h"
#include "tools/bench/parse/sources.h"
#include "tools/bench/process.h"
#include "tools/bench/run/chain_run.h"
#include "tools/bench/run/private_run.h"

namespace fs = std::filesystem;

namespace bench {
namespace {

// ---- Options and help -----------------------------------------------------------------------

struct Option {
    const char* name;   // as given on the command line
    const char* alias;  // a short form, or null
    // A null shown leaves the row out of the help. "--to" has null here, so it appears only in the
    // "--from" row's text.
    const char* shown;  // how the help shows it ("--plugin PATH"); null: shown with the row before
    const char* help;   // its help, lines after the first indented
    bool takesValue;
    // Null for output rows and for --help and --version; applyOption tells these apart by output
    // first, then by name.
    void (*apply)(Options& options, const std::string& value);
    const OutputKind* output = nullptr;  // a file output's row of the registry
};

// Refuses with one message for both --from and --to, because the text is the same for either.
void setTime(const std::string& value, std::int32_t* ms) {
    if (!parseTimeText(value, ms))
        refuse("--from and --to take a time in seconds (12.5) or milliseconds (12500ms)");
}

// The table is built once, on the first call. Its order is --plugin, --chain, the output kinds in
// registry order, then the rest, and that order is both the help's order and findOption's search
// order.
const std::vector<Option>& optionTable() {
    static const std::vector<Option> table = [] {
        std::vector<Option> rows{
            {"--plugin", nullptr, "--plugin PATH",
             "run the library at PATH instead of the one each scenario names (which is\nlooked up beside "
             "this program); through the chain, instead of the plug-in of\nPATH's name",
             true, [](Options& o, const std::string& v) { o.plugin = v; }},
            {"--chain", nullptr, "--chain",
             "run a scenario of one plug-in through the chain as well (a chain of one),\nas a scenario of "
             "several always runs",
             false, [](Options& o, const std::string&) { o.chain = true; }},
        };
        for (const OutputKind& kind : outputKinds()) {
            // Output rows take a value, but have neither apply nor shown; optionsHelp shows them
            // as the option followed by " FILE".
            rows.push_back({kind.option, nullptr, nullptr, kind.help, true, nullptr, &kind});
        }
        const std::vector<Option> rest{
            {"--check", nullptr, "--check",
             "print only failed expectations and the summary, not the timeline", false,
             [](Options& o, const std::string&) { o.check = true; }},
            {"--only", nullptr, "--only LIST",
             "the timeline shows only these: calls, handles, panel, sound, panel:SLOT,\nsound:SLOT or a "
             "slot's label, "
             "separated by commas (one scenario)",
             true, [](Options& o, const std::string& v) { o.only = v; }},
            {"--from", nullptr, "--from TIME, --to TIME",
             "the timeline shows only frames in this range: seconds (12.5) or\nmilliseconds (12500ms)", true,
             [](Options& o, const std::string& v) {
                 // Both the written text and the parsed milliseconds are kept: the text for the
                 // refusal in parseOptions, the milliseconds for the range check.
                 o.from = v;
                 setTime(v, &o.fromMs);
             }},
            {"--to", nullptr, nullptr, "", true,
             [](Options& o, const std::string& v) {
                 o.to = v;
                 setTime(v, &o.toMs);
             }},
            {"--quiet", "-q", "-q, --quiet", "the timeline shows calls and handles only", false,
             [](Options& o, const std::string&) { o.level = TimelineOptions::Level::Quiet; }},
            {"--verbose", "-v", "-v, --verbose", "the timeline shows every change, a blinking lamp's too",
             false, [](Options& o, const std::string&) { o.level = TimelineOptions::Level::Verbose; }},
            {"--help", "-h", "--help", "print this help", false, nullptr},
            {"--version", nullptr, "--version", "print the bench's version", false, nullptr},
        };
        rows.insert(rows.end(), rest.begin(), rest.end());
        return rows;
    }();
    return table;
}

std::string optionsHelp() {
    // Help text starts at column 18. "--plugin PATH" (13 characters) gets 3 spaces of padding, so
    // 2 + 13 + 3 = 18. A name longer than 14 characters, such as "--from TIME, --to TIME", goes on
    // a line of its own, and its help begins on the next line after 18 spaces.
    std::string text;
    for (const Option& option : optionTable()) {
        const std::string shown = option.output != nullptr  ? std::string(option.output->option) + " FILE"
                                  : option.shown != nullptr ? option.shown
                                                            : "";
        if (shown.empty()) continue;
        std::string help = option.help;
        // Each line after the first of a help text is indented 18 spaces so that it lines up under
        // the first. The search restarts just after the newline, so the inserted spaces are
        // scanned but hold no newline.
        for (std::size_t at = help.find('\n'); at != std::string::npos; at = help.find('\n', at + 1))
            help.insert(at + 1, 18, ' ');
        text += "  " + shown;
        text += shown.size() <= 14 ? std::string(16 - shown.size(), ' ') : "\n" + std::string(18, ' ');
        text += help + "\n";
    }
    return text;
}

// The exit statuses listed here are the kPassed to kIncomplete constants, and "worst" follows the
// order that worse applies.
std::string help() {
    return "usage: bench [OPTIONS] SCENARIO...\n"
           "       bench ini FILE [--plugin NAME]\n"
           "\n"
           "Runs a train-protection plug-in through each SCENARIO as the simulator would, from a\n"
           "private copy in a temporary folder, and checks the scenario's expectations; a scenario\n"
           "that names several plug-ins runs them through the chain. SCENARIO is a scenario file, a\n"
           "folder (its .scn files), or - to read one from stdin; a recording the recorder made is a\n"
           "scenario too, and its replay is checked against it. One scenario shows a timeline of the\n"
           "frames in which something changed; several give one line each and a summary.\n"
           "\n"
           "Options (--opt VALUE or --opt=VALUE):\n" +
           optionsHelp() +
           "\n"
           "Outputs are written whole or not at all, and never over a scenario, the plug-in or another\n"
           "output.\n"
           "\n"
           "Exit status:\n"
           "  0  every expectation of every scenario holds\n"
           "  1  an expectation failed\n"
           "  2  bad command line or scenario (that scenario was not run)\n"
           "  3  the plug-in library could not be loaded or run\n"
           "  4  an output file, or standard output, could not be written; or the machine refused the\n"
           "     private copy of the library (a full disk or a file-size limit)\n"
           "  5  everything held, but a recording is incomplete: one replayed lost records or never\n"
           "     ended, or the one --record wrote lost records\n"
           "  With several scenarios, the worst of their statuses, in the order 4, 3, 2, 1, 5, 0. An\n"
           "  interrupted run (Ctrl-C) ends as the signal ends it, after removing its temporary folder.\n"
           "\n"
           "bench ini FILE says which keys of the INI file the plug-in or the chain (NAME, or the one the\n"
           "file is named after) reads, the value each gives, and what it would misread; FILE is not\n"
           "changed.\n"
           "\n"
           "The scenario format and every option: docs/scenarios.md in the source tree.\n";
}

// A linear search on the exact name or alias. parseOptions cuts "--opt=value" at the '=' before
// calling it.
const Option* findOption(const std::string& name) {
    for (const Option& option : optionTable()) {
        if (name == option.name || (option.alias != nullptr && name == option.alias)) return &option;
    }
    return nullptr;
}

// Applies one option; false when it printed the help or the version.
bool applyOption(const Option& option, const std::string& value, Options& options) {
    // An output option adds a row and can be given any number of times; checkOutputs later refuses
    // two that name the same file.
    if (option.output != nullptr) {
        options.outputs.emplace_back(option.output, value);
    } else if (option.apply != nullptr) {
        option.apply(options, value);
    } else {
        // Only --help and --version get here. Both print to stdout and stop the parse.
        if (std::string(option.name) == "--help")
            std::cout << help();
        else
            std::cout << "bench " << BENCH_VERSION << "\n";
        return false;
    }
    return true;
}

}  // namespace

Options parseOptions(const std::vector<std::string>& args) {
    Options options;
    bool optionsEnd = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // "-" (stdin), an empty argument and anything not starting with '-' are scenarios, and so
        // is every argument after "--".
        if (optionsEnd || arg == "-" || arg.empty() || arg[0] != '-') {
            options.scenarios.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnd = true;
            continue;
        }
        // The split is at the first '=': "--from=12.5" gives the name "--from" and the value
        // "12.5". For an alias such as "-q=1" the flag path below refuses it.
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const Option* option = findOption(name);
        if (option == nullptr) refuse("unknown option " + quoted(arg) + " (see bench --help)");
        std::string value;
        if (option->takesValue) {
            // Without '=' the next argument is taken, even one starting with '-': "--plugin
            // --chain" makes "--chain" the path. A value-taking option given last, or as
            // "--plugin=", is left with no value and refused.
            if (equals != std::string::npos)
                value = arg.substr(equals + 1);
            else if (i + 1 < args.size())
                value = args[++i];
            if (value.empty()) refuse(name + " needs a value");
        } else if (equals != std::string::npos) {
            refuse("option " + name + " takes no value");
        }
        // --help or --version ends the parse at once: later arguments go unchecked, and done makes
        // runBench return kPassed.
        if (!applyOption(*option, value, options)) {
            options.done = true;
            return options;
        }
    }
    // A range that holds no frame would show an empty timeline as if nothing happened.
    if (options.fromMs > options.toMs)
        refuse("--from " + shown(options.from) + " comes after --to " + shown(options.to) +
               ": no frame lies between");
    // Checked after the range, so "--from 9 --to 3" with no scenario reports the range first.
    if (options.scenarios.empty()) refuse("no scenario given (see bench --help)");
    return options;
}

namespace {

// ---- Progress -------------------------------------------------------------------------------

// Progress on stderr, only when it is a terminal and only once a run has taken a second: of the
// reading of a long recording, then of its frames.
class Progress {
public:
    // Whether stderr is a terminal is checked only once. The start time sets the one-second delay
    // before anything is shown.
    Progress() : enabled_(isTerminal(stderr)), start_(std::chrono::steady_clock::now()) {}
    // Clearing in the destructor means a BenchError thrown through a run leaves no half-written
    // progress line ahead of its message.
    ~Progress() { clear(); }
    void frame(const std::string& what, std::int64_t done, std::int64_t total) {
        // Every frame tick checks for an interruption, so Ctrl-C is noticed during a long run and
        // not only between scenarios.
        checkInterrupted();
        // Only every 512th frame is shown, frame 0 included, to keep terminal writes few.
        if (done % 512 == 0)
            say(shownName(what) + ": frame " + std::to_string(done) + " of " + std::to_string(total));
    }
    void reading(const std::string& what, std::uint64_t done, std::uint64_t total) {
        say(shownName(what) + ": reading, " +
            (total > 0 ? std::to_string(done * 100 / total) + "%" : std::to_string(done >> 20) + " MB"));
    }
    void clear() {
        if (!shown_) return;
        // 78 spaces match say's 78-column field, so the blank line fully covers the last message
        // before the cursor returns.
        std::fprintf(stderr, "\r%78s\r", "");
        std::fflush(stderr);
        shown_ = false;
    }
    RunHooks hooks(const std::string& what) {
        RunHooks hooks;
        // The lambda captures this, so the hooks must not be called after this Progress is gone;
        // what is copied in.
        hooks.tick = [this, what](std::int64_t done, std::int64_t total) { frame(what, done, total); };
        return hooks;
    }
    ReadProgress readHook(const std::string& what) {
        return [this, what](std::uint64_t done, std::uint64_t total) { reading(what, done, total); };
    }

private:
    void say(const std::string& text) {
        // Nothing is shown in the first second, so short runs print no progress. "%-78.78s" pads
        // and cuts the text to exactly 78 columns.
        if (!enabled_ || std::chrono::steady_clock::now() - start_ < std::chrono::seconds(1)) return;
        std::fprintf(stderr, "\r%-78.78s", text.c_str());
        std::fflush(stderr);
        shown_ = true;
    }
    bool enabled_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point start_;
};

// ---- Outputs --------------------------------------------------------------------------------

// Refuses an output that would overwrite an input or another output.
void checkOutputs(const Options& options, const std::vector<Source>& sources,
                  const std::vector<std::string>& libraries) {
    const auto& outputs = options.outputs;
    // Each output is compared with the scenarios that have a path (stdin has none), with the
    // libraries, and with earlier outputs only (j < i), so each pair is checked once.
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const std::string named = std::string(outputs[i].first->option) + " " + shownName(outputs[i].second);
        for (const Source& source : sources) {
            if (!source.path.empty() &&
                sameFile(platform::filePath(outputs[i].second), platform::filePath(source.path)))
                refuse(named + " is the scenario " + shownName(source.name) + ": refusing to overwrite it");
        }
        for (const std::string& library : libraries) {
            if (sameFile(platform::filePath(outputs[i].second), platform::filePath(library)))
                refuse(named + " is the plug-in library: refusing to overwrite it");
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (sameFile(platform::filePath(outputs[i].second), platform::filePath(outputs[j].second))) {
                refuse(std::string(outputs[i].first->option) + " and " + outputs[j].first->option +
                       " name the same file " + shownName(outputs[i].second));
            }
        }
    }
}

// An output file opened before the run, so that one that cannot be written is said before the run.
struct OpenOutput {
    const OutputKind* kind;
    std::string path;
    std::unique_ptr<AtomicFile> file;
    // Set after opening, in runShown; frontOf and the write loop expect it to be non-null for
    // scenario outputs.
    std::unique_ptr<FrameOutput> output;  // a scenario's output; null for a report
};

// Every write failure ends as kBadOutput, which the help gives as exit status 4.
[[noreturn]] void cannotWrite(const OpenOutput& o, const std::string& why) {
    throw BenchError(kBadOutput,
                     "cannot write the " + std::string(o.kind->noun) + " " + shownName(o.path) + ": " + why);
}

// Opens every file output of one kind (scenario outputs or reports).
std::vector<OpenOutput> openOutputs(const Options& options, bool reports) {
    std::vector<OpenOutput> open;
    for (const auto& [kind, path] : options.outputs) {
        // A kind with a report function is a report. Reports are opened in runScenarios before any
        // run, scenario outputs in runShown.
        if ((kind->report != nullptr) != reports) continue;
        OpenOutput o{kind, path, std::make_unique<AtomicFile>(platform::filePath(path)), nullptr};
        // A file that cannot be created is refused here, before the run, rather than after it.
        if (!o.file->error().empty()) cannotWrite(o, o.file->error());
        open.push_back(std::move(o));
    }
    return open;
}

void commit(const OpenOutput& o) {
    // Interruption is checked just before committing, so a run interrupted by then does not commit
    // this file.
    checkInterrupted();
    if (!o.file->commit()) cannotWrite(o, o.file->error());
    // A kind with no announce commits silently; the others print the committed file's absolute
    // path.
    if (o.kind->announce != nullptr)
        std::cout << o.kind->announce << ": "
                  << shownName(platform::utf8Path(fs::absolute(platform::filePath(o.path)))) << "\n";
}

// ---- The libraries of a run ------------------------------------------------------------------

// The libraries a scenario runs: the plug-in, or the chain and the plug-ins behind it.
std::vector<std::string> runLibraries(const Prepared& prepared) {
    // The chained libraries come first, then the one library the run loads, so checkLibraries
    // checks each plug-in before the chain.
    std::vector<std::string> libraries = prepared.chained;
    libraries.push_back(prepared.library);
    return libraries;
}

// Refuses a run whose libraries this program cannot use: each plug-in, then the chain.
void checkLibraries(const Prepared& prepared) {
    for (const std::string& library : runLibraries(prepared)) checkLibrary(library);
}

// The clashes the chain reported, for the summary: one line each, and their count.
void noteClashes(const Scenario& scenario, const RunEnd& end, Outcome& outcome) {
    for (const ClashReport& clash : end.clashes)
        outcome.clashes.push_back("clash on " + clashShown(scenario, clash));
}

std::string clashCount(const Outcome& outcome) {
    // Empty without clashes, else text to append such as ", 2 clash(es)".
    return outcome.clashes.empty() ? "" : ", " + std::to_string(outcome.clashes.size()) + " clash(es)";
}

// ---- One scenario, shown in full ------------------------------------------------------------

TimelineOptions timelineOptions(const Options& options, const Scenario& scenario) {
    TimelineOptions timeline;
    timeline.level = options.level;
    timeline.fromMs = options.fromMs;
    timeline.toMs = options.toMs;
    // --only is parsed per scenario, because slot labels come from the scenario; a bad list
    // refuses the run before any output is opened.
    if (!options.only.empty()) parseOnly(options.only, scenario, &timeline);
    return timeline;
}

// The outcome of a run, from its checks and what its outputs say of themselves: the summary line
// and the status.
void conclude(const Scenario& scenario, const Checker& checker, const RunEnd& end, std::int64_t frames,
              const std::vector<std::string>& notes, Outcome& outcome) {
    // The status starts from the checker's. A replay's summary comes from the checker; otherwise a
    // pass counts expectations and frames, and a failure counts failures against expectations, as
    // in "2 of 5 expectation(s) failed".
    outcome.messages = checker.failures();
    outcome.status = checker.status();
    noteClashes(scenario, end, outcome);
    const std::size_t total = scenario.expectations.size();
    if (scenario.isReplay()) {
        outcome.summary = checker.replaySummary();
    } else if (outcome.status == kPassed) {
        outcome.summary = std::to_string(total) + " expectation(s) met, " + std::to_string(frames) +
                          " frames" + clashCount(outcome);
    } else {
        outcome.summary = std::to_string(outcome.messages.size()) + " of " + std::to_string(total) +
                          " expectation(s) failed" + clashCount(outcome);
    }
    for (const std::string& note : notes) {
        outcome.summary += "; " + note;
        // Each note makes the status at least kIncomplete: kPassed turns into kIncomplete, while
        // kFailed or an error status stays, by worse's order.
        outcome.status = worse(outcome.status, kIncomplete);
    }
}

// The forwarder an output puts in front of the plug-in (--record's recorder), checked; null when none.
const InFront* frontOf(const std::vector<OpenOutput>& outputs) {
    const InFront* front = nullptr;
    for (const OpenOutput& o : outputs) {
        // Only an output whose kind puts a forwarder in front of the plug-in counts. Two such
        // outputs are refused, and the one forwarder is checked like any library.
        if (o.output->inFront() == nullptr) continue;
        if (front != nullptr) refuse(std::string(o.kind->option) + " is given once");
        front = o.output->inFront();
    }
    if (front != nullptr) checkLibrary(front->library);
    return front;
}

// The scenario with its timeline and outputs, each fed the frames as they come. Fills the outcome;
// a refusal is a BenchError.
void runShown(const Options& options, const Source& source, Outcome& outcome) {
    // Everything that can refuse runs before the library: preparing, checking outputs against this
    // source and its libraries, checking the libraries, --only, opening outputs and picking the
    // forwarder.
    Progress progress;
    const Prepared prepared =
        prepare(source, options.plugin, options.chain, std::cerr, progress.readHook(source.name));
    // The progress line is cleared here, so the reading progress does not run into the text
    // printed next.
    progress.clear();
    const Scenario& scenario = prepared.scenario;
    checkOutputs(options, {source}, runLibraries(prepared));
    checkLibraries(prepared);
    const TimelineOptions timelineChoice = timelineOptions(options, scenario);
    std::vector<OpenOutput> outputs = openOutputs(options, false);
    const RunInfo info{scenario, frameCount(scenario), prepared.meterSlots, prepared.library};
    // Each scenario output is built from the same RunInfo: the scenario, its frame count, the
    // meter slots and the library.
    for (OpenOutput& o : outputs) o.output = o.kind->forScenario(info);
    const InFront* front = frontOf(outputs);
    // Said first, so that a notice the plug-in shows while it loads reads in context.
    if (!options.check)
        std::cout << "bench: running " << shownName(prepared.library) << " from a private copy" << std::endl;
    Checker checker(scenario);
    std::unique_ptr<Timeline> timeline;
    // With --check there is no timeline, and no "running" line is printed.
    if (!options.check) timeline = std::make_unique<Timeline>(std::cout, scenario, timelineChoice);
    std::int64_t frames = 0;
    // Each frame goes to the checker, then the timeline, then every output, as it comes; this
    // function keeps no frames.
    const RunEnd end = runPrivately(
        scenario, prepared.library, prepared.chained,
        [&](const FrameRecord& record) {
            ++frames;
            checker.frame(record);
            if (timeline) timeline->frame(record);
            for (OpenOutput& o : outputs) o.output->frame(record);
        },
        progress.hooks(scenario.file), front);
    progress.clear();
    // The checker sees the run's end before the timeline and the outputs are written, because both
    // are given the checker.
    checker.end(end);
    if (timeline) {
        timeline->write(std::cout, end, checker);
        std::cout << "\n";
    }
    std::vector<std::string> notes;
    for (OpenOutput& o : outputs) {
        try {
            // An output's own write failure becomes a kBadOutput refusal naming the file. The file
            // is committed only after a write that did not throw.
            o.output->write(o.file->stream(), end, checker);
        } catch (const BenchError& error) {
            cannotWrite(o, error.what());
        }
        commit(o);
        // An output that calls itself incomplete adds a note, which conclude appends to the
        // summary.
        if (std::string note = o.output->incomplete(); !note.empty()) notes.push_back(std::move(note));
    }
    conclude(scenario, checker, end, frames, notes, outcome);
    // Failures go to stderr. The summary goes to stdout on a pass and to stderr otherwise.
    for (const std::string& failure : outcome.messages) std::cerr << failure << "\n";
    for (const std::string& clash : outcome.clashes)
        std::cout << shownName(scenario.file) << ": " << clash << "\n";
    (outcome.status == kPassed ? std::cout : std::cerr)
        << shownName(scenario.file) << ": " << outcome.summary << "\n";
}

// ---- Many scenarios, a line each ------------------------------------------------------------

void runListed(const Options& options, const Source& source, Outcome& outcome) {
    // A listed run has no timeline, no outputs and no forwarder in front, so conclude gets no
    // notes.
    Progress progress;
    const Prepared prepared =
        prepare(source, options.plugin, options.chain, std::cerr, progress.readHook(source.name));
    progress.clear();
    checkLibraries(prepared);
    Checker checker(prepared.scenario);
    std::int64_t frames = 0;
    const RunEnd end = runPrivately(
        prepared.scenario, prepared.library, prepared.chained,
        [&](const FrameRecord& record) {
            ++frames;
            checker.frame(record);
        },
        progress.hooks(prepared.scenario.file));
    checker.end(end);
    conclude(prepared.scenario, checker, end, frames, {}, outcome);
}

// Any status other than kBadInput or kBadOutput is described as the plug-in not being usable.
const char* notRun(int status) {
    return status == kBadInput    ? "not run: bad scenario"
           : status == kBadOutput ? "not run: a file could not be written"
                                  : "not run: the plug-in could not be used";
}

// Runs one scenario into its outcome; a refusal becomes the outcome's error, and the next
// scenario goes on. An interruption is not caught: it ends every run.
Outcome runOne(const Options& options, const Source& source, bool shown) {
    Outcome outcome;
    outcome.name = source.name;
    const auto start = std::chrono::steady_clock::now();
    // A BenchError ends only this scenario: its status and lines become the outcome, and the loop
    // in runScenarios goes on.
    try {
        if (shown)
            runShown(options, source, outcome);
        else
            runListed(options, source, outcome);
    } catch (const BenchError& error) {
        outcome.status = error.status();
        // A shown run prints its error lines at once, while a listed run keeps them for
        // printListed.
        outcome.messages = shown ? printed(error) : error.lines();
        outcome.summary = notRun(error.status());
        if (shown) {
            // stdout is flushed before the error goes to stderr, so the two keep their order when
            // both go to one terminal.
            std::cout.flush();
            for (const std::string& line : outcome.messages) std::cerr << line << "\n";
        }
    }
    // The time is measured for every scenario, including one that was refused.
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return outcome;
}

void printListed(const Outcome& outcome) {
    // Each label is 7 characters. Only "PARTIAL" has no trailing space, so one is added after it,
    // and every name starts in column 9.
    std::cout << (outcome.status == kPassed       ? "ok     "
                  : outcome.status == kFailed     ? "FAILED "
                  : outcome.status == kIncomplete ? "PARTIAL"
                                                  : "ERROR  ")
              << (outcome.status == kIncomplete ? " " : "") << shownName(outcome.name) << ": "
              << outcome.summary << "\n";
    // Messages are shown only for scenarios that did not pass, indented under the name; clashes
    // are shown whatever the status.
    if (outcome.status != kPassed) {
        for (const std::string& message : outcome.messages) std::cout << "       " << message << "\n";
    }
    for (const std::string& clash : outcome.clashes) std::cout << "       " << clash << "\n";
    std::cout.flush();
}

// ---- The command ----------------------------------------------------------------------------

// Whether the outputs of one scenario's frames are asked for, and which options they are.
std::string frameOutputOptions() {
    std::string names;
    for (const OutputKind& kind : outputKinds()) {
        // Joins the frame-output options for the refusal just below, as in "--a and --b take one
        // scenario".
        if (kind.forScenario != nullptr) names += (names.empty() ? "" : " and ") + std::string(kind.option);
    }
    return names;
}

int runScenarios(const Options& options) {
    const std::vector<Source> sources = expandSources(options.scenarios);
    // One scenario named as a file (or stdin) is shown in full; a folder or several, a line each.
    const bool shown =
        sources.size() == 1 && options.scenarios.size() == 1 &&
        (sources[0].path.empty() || !fs::is_directory(platform::filePath(options.scenarios[0])));
    const bool frameOutputs = std::any_of(options.outputs.begin(), options.outputs.end(),
                                          [](const auto& o) { return o.first->forScenario != nullptr; });
    // Frame outputs follow one scenario's frames, so they need a single shown run.
    if (frameOutputs && !shown) refuse(frameOutputOptions() + " take one scenario");
    // Before any file is opened. The scenarios are read one by one later: every library beside the
    // program may be one's plug-in.
    std::vector<std::string> libraries = librariesBesideProgram();
    if (!options.plugin.empty()) libraries.push_back(options.plugin);
    checkOutputs(options, sources, libraries);
    // Reports are opened before the first run, so an unwritable one is refused before any time is
    // spent.
    std::vector<OpenOutput> reports = openOutputs(options, true);
    std::vector<Outcome> outcomes;
    int status = kPassed;
    for (const Source& source : sources) {
        Outcome outcome = runOne(options, source, shown);
        if (!shown) printListed(outcome);
        status = worse(status, outcome.status);
        outcomes.push_back(std::move(outcome));
    }
    // Every report is written, whatever became of the scenarios.
    for (OpenOutput& report : reports) {
        // Every report is written, and a failed commit is printed and worsens the status without
        // stopping the others.
        report.kind->report(report.file->stream(), outcomes);
        try {
            commit(report);
        } catch (const BenchError& error) {
            for (const std::string& line : printed(error)) std::cerr << line << "\n";
            status = worse(status, error.status());
        }
    }
    if (!shown) {
        // "Not run" is whatever is left: with 10 sources, 6 passed, 2 failed and 1 incomplete, 1
        // was not run.
        const auto passed = std::count_if(outcomes.begin(), outcomes.end(),
                                          [](const Outcome& o) { return o.status == kPassed; });
        const auto failed = std::count_if(outcomes.begin(), outcomes.end(),
                                          [](const Outcome& o) { return o.status == kFailed; });
        const auto partial = std::count_if(outcomes.begin(), outcomes.end(),
                                           [](const Outcome& o) { return o.status == kIncomplete; });
        std::cout << "bench: " << sources.size() << " scenario(s): " << passed << " passed, " << failed
                  << " failed, ";
        if (partial > 0) std::cout << partial << " incomplete, ";
        std::cout << static_cast<long>(sources.size()) - passed - failed - partial << " not run\n";
    }
    return status;
}

}  // namespace

int runBench(const std::vector<std::string>& args) {
    // "ini" is a command only as the first argument; anywhere else it is a scenario name.
    if (!args.empty() && args[0] == "ini")
        return iniCommand(std::vector<std::string>(args.begin() + 1, args.end()), std::cout);
    const Options options = parseOptions(args);
    // After --help or --version the run ends with kPassed and no scenario is read.
    if (options.done) return kPassed;
    return runScenarios(options);
}

}  // namespace bench
