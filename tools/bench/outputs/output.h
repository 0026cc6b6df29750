// The bench's outputs behind one interface, and the one registry of the file outputs: each row
// names its option, what messages call it, its line of help and how it is made. A new file output
// is a file that defines it and a row in outputs/registry.cpp; the command line, the help, the
// checks against overwriting an input and the writing all read the registry.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "tools/bench/check/checker.h"
#include "tools/bench/check/ini_check.h"
#include "tools/bench/parse/scenario.h"
#include "tools/bench/run/private_run.h"
#include "tools/bench/run/record.h"

namespace bench {

// What an output knows of the run before it starts.
struct RunInfo {
    const Scenario& scenario;
    std::int64_t frames;                // how many the run has
    std::vector<MeterSlot> meterSlots;  // panel slots that show a reading of the vehicle's
    std::string library;                // the plug-in's library
};

// What became of one scenario, for the reports over many.
struct Outcome {
    std::string name;  // the scenario's file as given
    int status = 0;
    std::string summary;                // one line
    std::vector<std::string> messages;  // failed expectations, or the errors
    std::vector<std::string> clashes;   // through the chain: each clash it reported
    double seconds = 0.0;
};

// An output of one scenario's run: fed every frame as it comes, written once the run is over.
class FrameOutput {
public:
    virtual ~FrameOutput() = default;
    virtual void frame(const FrameRecord& record) = 0;
    // After the last frame: what the run left, and the checks' results. A BenchError it throws
    // says why the output could not be made; the caller names the output.
    virtual void write(std::ostream& out, const RunEnd& end, const Checker& checker) = 0;
    // What the output puts in front of the plug-in for the run (the recorder, for --record); null
    // for the others.
    virtual const InFront* inFront() const { return nullptr; }
    // After write(): why what it wrote is incomplete, for the run's summary; empty when it is whole.
    virtual std::string incomplete() const { return {}; }
};

// A row of the registry.
struct OutputKind {
    const char* option;    // "--csv"
    const char* noun;      // in messages: "cannot write the csv FILE"
    const char* announce;  // printed before the written file's path ("csv: /path"); null: nothing
    const char* help;      // its line in --help, after "--option FILE"
    // One of these: an output of one scenario's frames, or a report over every scenario run.
    std::unique_ptr<FrameOutput> (*forScenario)(const RunInfo& run);
    void (*report)(std::ostream& out, const std::vector<Outcome>& outcomes);
};

std::span<const OutputKind> outputKinds();

}  // namespace bench
