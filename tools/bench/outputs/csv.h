// The CSV of every frame: inputs, the driver's handles beside the returned ones, the simulator's
// doors, and every panel and sound slot the plug-in wrote at some point, whose columns are known
// only at the end. The frames are kept on the disk meanwhile, not in memory (see CsvLog), so a
// run of any length writes its CSV in the same small memory.
#pragma once

#include <cstdio>
#include <memory>
#include <ostream>

#include "tools/bench/outputs/output.h"

namespace bench {

class CsvLog : public FrameOutput {
public:
    explicit CsvLog(const Scenario& scenario);
    ~CsvLog() override;
    CsvLog(const CsvLog&) = delete;
    CsvLog& operator=(const CsvLog&) = delete;
    void frame(const FrameRecord& record) override;
    // Throws a BenchError of status kBadOutput, saying why, when the frames could not be kept on the
    // disk or read back.
    void write(std::ostream& out, const RunEnd& end, const Checker& checker) override;
    void write(std::ostream& out);

private:
    void writeRows(std::ostream& out, const RunEnd& end);
    struct State;
    std::unique_ptr<State> state_;
};

// Kept for tests and small tools: the CSV from a recording kept whole.
void writeCsv(std::ostream& out, const Scenario& scenario, const Recording& recording);

}  // namespace bench
