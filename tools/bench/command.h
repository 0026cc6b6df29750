// The bench's command line: one table of options that the parser and the help both read (the file
// outputs' rows come from the outputs' registry), and the run of the scenarios it names.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "tools/bench/outputs/output.h"
#include "tools/bench/outputs/timeline.h"

namespace bench {

struct Options {
    std::vector<std::string> scenarios;  // as given: files, folders, "-"
    std::string plugin;
    bool chain = false;  // a scenario of one plug-in runs through the chain too
    std::vector<std::pair<const OutputKind*, std::string>> outputs;  // in the order given
    bool check = false;
    std::string only;
    std::int32_t fromMs = 0;
    std::int32_t toMs = std::numeric_limits<std::int32_t>::max();
    std::string from, to;  // as given, for messages
    TimelineOptions::Level level = TimelineOptions::Level::Normal;
    bool done = false;  // help or the version was printed: nothing to run
};

// Reads the command line (after the program's name); refuses a bad one with a BenchError.
Options parseOptions(const std::vector<std::string>& args);

// The whole command: "bench ini ..." or a run of scenarios. Returns the exit status; a refusal
// that ends the command is a BenchError.
int runBench(const std::vector<std::string>& args);

}  // namespace bench
