// The bench: drives a plug-in library through scenario files as the host does, prints a timeline
// of what changed, checks the scenarios' expectations and can write a CSV, an SVG chart and a
// JUnit report. The exit statuses are listed in the help (tools/bench/command.cpp) and in
// docs/scenarios.md.
//
// Every refusal is a BenchError carrying its exit status; a scenario's ends in its outcome, and
// one that ends the command is printed here, by the one printer.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "platform/export.h"
#include "tools/bench/command.h"
#include "tools/bench/error.h"
#include "tools/bench/process.h"
#include "tools/host/plugin_library.h"

// The bench asks every forwarding plug-in it runs (the recorder that --record puts in front of a
// plug-in, or a forwarder under another name run as a plug-in) to load and write nothing outside
// its own folder, the private folder of the run, whatever its INI file says: a scenario's INI lines
// must not steer it to a library or a file of the user's. Only its presence counts
// (platform/paths.h); it is never called.
ATS_EXPORT int HostConfinesPlugins() { return 1; }

int main(int argc, char** argv) {
    bench::catchInterruptions();
    bench::useUtf8Console();
    int interruption = 0;
    int status = bench::kPassed;
    try {
        // The arguments as UTF-8, whatever the system's code page (on Windows from the wide command
        // line), so that a path with any letters in it reaches the files it names.
        std::vector<std::string> arguments = host::programArguments(argc, argv);
        if (!arguments.empty()) arguments.erase(arguments.begin());
        status = bench::runBench(arguments);
    } catch (const bench::BenchError& error) {
        std::cout.flush();
        for (const std::string& line : bench::printed(error)) std::cerr << line << "\n";
        status = error.status();
    } catch (const bench::Interrupted& stop) {
        interruption = stop.signal;  // everything made was removed while unwinding
    } catch (const std::exception& error) {
        // Nothing the bench throws on purpose comes here: an unforeseen failure of the run.
        std::cerr << "bench: " << error.what() << "\n";
        status = bench::kBadLibrary;
    }
    if (interruption != 0) {
        std::cout.flush();
        std::cerr << "\nbench: interrupted; the temporary folder was removed\n";
        bench::endAsInterrupted(interruption);
    }
    // The timeline and the reports on standard output are outputs too: a full disk or a closed
    // pipe behind a redirection must not pass for a complete run.
    std::cout.flush();
    if (!std::cout.good() || std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::cerr << "bench: standard output could not be written in full (a full disk, a size limit or "
                     "a closed pipe)\n";
        status = bench::worse(status, bench::kBadOutput);
    }
    return status;
}
