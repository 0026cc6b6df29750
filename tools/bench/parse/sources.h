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
    std::string library;  // the absolute path of the library to run
    std::vector<MeterSlot> meterSlots;
};

// Reads and parses the source; refuses a bad one with a BenchError listing its errors (kBadInput).
// The library is pluginPath when given, else the one the scenario names beside the bench. What the
// plug-in will make of the scenario's INI lines goes to warnings before the run.
Prepared prepare(const Source& source, const std::string& pluginPath, std::ostream& warnings);

}  // namespace bench
