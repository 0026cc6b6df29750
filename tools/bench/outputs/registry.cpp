// The registry of file outputs (see tools/bench/outputs/output.h): one row each.
#include "tools/bench/outputs/output.h"

namespace bench {

// Defined in the output's own file.
std::unique_ptr<FrameOutput> makeCsv(const RunInfo& run);                  // outputs/csv.cpp
std::unique_ptr<FrameOutput> makeChart(const RunInfo& run);                // outputs/chart.cpp
std::unique_ptr<FrameOutput> makeRecording(const RunInfo& run);            // outputs/recording_file.cpp
void writeJunit(std::ostream& out, const std::vector<Outcome>& outcomes);  // outputs/junit.cpp

namespace {

const OutputKind kOutputKinds[] = {
    {"--csv", "csv", "csv", "write every frame to FILE (one scenario)", makeCsv, nullptr},
    {"--svg", "chart", "chart", "write a chart to FILE, which opens in a browser (one scenario)", makeChart,
     nullptr},
    {"--record", "recording", "recording",
     "run the scenario with the recorder in front of its plug-in, and write\nthe recording to FILE (one "
     "scenario)",
     makeRecording, nullptr},
    {"--junit", "JUnit report", nullptr, "write a JUnit XML report of every scenario to FILE", nullptr,
     writeJunit},
};

}  // namespace

std::span<const OutputKind> outputKinds() { return kOutputKinds; }

}  // namespace bench
