// A scenario run against a private copy of the plug-in library (see tools/host/private_plugin.h):
// the one place where a scenario's files (its INI file) are written beside the copy, and where the
// library is looked up and checked before it is loaded.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tools/bench/run/runner.h"

namespace bench {

// The library a scenario names ("plugin Tavrel"), beside the bench: Tavrel.so or Tavrel.dll.
std::string libraryBesideProgram(const std::string& name);
// Every library beside the bench: each may be a scenario's plug-in, and no output may replace one.
std::vector<std::string> librariesBesideProgram();

// Refuses (BenchError, kBadLibrary) a library this program cannot use: missing, unreadable, of
// another system or architecture.
void checkLibrary(const std::string& path);

// A forwarding plug-in put in front of the scenario's plug-in for the run (the recorder, for
// --record): its library, and the bytes of its INI file, written beside it in the private folder.
// After the run, once the libraries are unloaded and before the private folder goes, `collect` is
// called with that folder, to take what the forwarder wrote there.
struct InFront {
    std::string library;
    std::string ini;
    std::function<void(const std::filesystem::path& folder)> collect;
};

// Runs the scenario, frame by frame into the sink, with its INI text beside the private copy and
// the plug-in's notices taken. Returns what the run left, with what the plug-in wrote at unload
// among the closing notices. A library that cannot be loaded is a BenchError of status
// kBadLibrary; a copy the machine cannot write (a full disk, a file-size limit) one of kBadOutput.
// Through the chain, library is the chain and chained the plug-ins' libraries in the scenario's
// order: each is copied beside it with its INI file, Chain.ini is written from the scenario, and
// what the chain logs is read into the frames (tools/bench/run/chain_run.h).
RunEnd runPrivately(const Scenario& scenario, const std::string& library,
                    const std::vector<std::string>& chained, const FrameSink& sink, RunHooks hooks,
                    const InFront* front = nullptr);

}  // namespace bench
