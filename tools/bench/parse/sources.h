// Where scenarios come from: the files, folders and "-" of the command line, read with the care a
// stranger's file needs, and parsed into a scenario ready to run (its library found, its INI
// checked, its meter slots named).
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tools/bench/check/ini_check.h"
#include "tools/bench/parse/scenario.h"

namespace bench {

// A scenario to run: its name in messages, and where it comes from.
struct Source {
    std::string name;
    std::string path;  // empty for stdin
};

// Files as given, folders as their .scn files in name order, "-" once. Refuses (kBadInput) a
// folder that cannot be listed or holds no scenario, and a second "-".
std::vector<Source> expandSources(const std::vector<std::string>& given);

// A scenario parsed and ready to run.
struct Prepared {
    Scenario scenario;
    std::string library;               // the absolute path of the library to run: the plug-in, or the chain
    std::vector<std::string> chained;  // through the chain: the plug-ins' libraries in list order
    std::vector<MeterSlot> meterSlots;
};

// Reads and parses the source; refuses a bad one with a BenchError listing its errors (kBadInput).
// The libraries are those the scenario names beside the bench, pluginPath in place of its one
// plug-in (or of the one of its name, through the chain). A scenario of several plug-ins or with
// moved slots runs through the chain beside the bench, and so does any with `chain`. What the
// plug-ins (and the chain) will make of the scenario's INI lines and moves goes to warnings before
// the run.
Prepared prepare(const Source& source, const std::string& pluginPath, bool chain, std::ostream& warnings);

}  // namespace bench
