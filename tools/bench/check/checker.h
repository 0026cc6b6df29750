// The scenario's expectations checked frame by frame, as the frames come; for a recording, each
// frame and call result against the recorded one.
#pragma once

#include <string>
#include <vector>

#include "tools/bench/parse/scenario.h"
#include "tools/bench/run/record.h"

namespace bench {

class Checker {
public:
    explicit Checker(const Scenario& scenario);
    void frame(const FrameRecord& record);
    // What the run left after its last frame: a recording's call results that no frame carried.
    void end(const RunEnd& end);
    // One message per failed expectation, in the scenario's order: "file:line: at T s: what:
    // expected X, got Y", or "file:line: no frame was checked"; for a recording, one per frame
    // or call that differs.
    std::vector<std::string> failures() const;

    // Per expectation, in the scenario's order: whether a frame was checked, and the time of the
    // first frame that failed (-1 when none did).
    struct Result {
        bool checked = false;
        std::int32_t failedAtMs = -1;
        std::string message;
    };
    const std::vector<Result>& results() const { return results_; }

private:
    const Scenario& scenario_;
    std::vector<Result> results_;
    std::vector<std::string> replayDifferences_;  // a recording's: one per frame that differs
};

// One message per failed expectation, for a recording kept whole.
std::vector<std::string> check(const Scenario& scenario, const Recording& recording);

}  // namespace bench
