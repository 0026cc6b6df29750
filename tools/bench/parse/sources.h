// Where scenarios come from: the files, folders and "-" of the command line, read with the care a
// stranger's file needs, and parsed into a scenario ready to run (its library found, its INI
// checked, its meter slots named).
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tools/bench/check/ini_check.h"
#include "tools/bench/parse/scenario.h"

namespace bench {

// A scenario to run: its name in messages, and where it comes from.
struct Source {
    std::string name;
    std::string path;     // empty for stdin
    bool listed = false;  // found in a folder: read only when it is a regular file
};

// Files as given, folders as their .scn files in name order, "-" once. Refuses (kBadInput) a
// folder that cannot be listed or holds no scenario, and a second "-". A named file is read
// whatever it is (a pipe, a device), as the user asks; a file found in a folder only when it is a
// regular file (or a link to one), as nobody asked for a pipe there that could keep it waiting.
std::vector<Source> expandSources(const std::vector<std::string>& given);

// A scenario parsed and ready to run.
struct Prepared {
    Scenario scenario;
    std::string library;               // the absolute path of the library to run: the plug-in, or the chain
    std::vector<std::string> chained;  // through the chain: the plug-ins' libraries in list order
    std::vector<MeterSlot> meterSlots;
};

// Called while a source is read, with the bytes read and the whole size (0 when unknown); may throw
// to stop the reading.
using ReadProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// Reads and parses the source, line by line: a written scenario whole, a recording checked and
// counted (its run reads it again: from its file, or, for standard input or a pipe, from a
// temporary file the reading keeps it in). A source that cannot be read is a BenchError.
ParseResult readSource(const Source& source, const ReadProgress& progress = {});

// Reads the source (readSource); refuses a bad one with a BenchError listing its errors
// (kBadInput). The libraries are those the scenario names beside the bench, pluginPath in place of
// its one plug-in (or of the one of its name, through the chain); a forwarding plug-in is refused
// either way. A scenario of several plug-ins or with moved slots runs through the chain beside the
// bench, and so does any with `chain`. What the plug-ins (and the chain) will make of the
// scenario's INI lines and moves goes to warnings before the run.
Prepared prepare(const Source& source, const std::string& pluginPath, bool chain, std::ostream& warnings,
                 const ReadProgress& progress = {});

}  // namespace bench
