// The scenario's expectations checked frame by frame, as the frames come; for a recording, each
// frame and call result against the recorded one.
#pragma once

#include <string>
#include <vector>

#include "tools/bench/parse/scenario.h"
#include "tools/bench/run/record.h"
#include "tools/host/plugin_library.h"

namespace bench {

class Checker {
public:
    explicit Checker(const Scenario& scenario);
    void frame(const FrameRecord& record);
    // What the run left after its last frame: a recording's call results that no frame carried.
    void end(const RunEnd& end);
    // One message per failed expectation, in the scenario's order: "file:line: at T s: what:
    // expected X, got Y", or "file:line: no frame was checked"; for a recording, one per frame
    // or call that differs, the first kListedDifferences of them, then a line that counts the rest.
    std::vector<std::string> failures() const;
    // The scenario's status: kPassed, kFailed, or for a recording that matches but is incomplete,
    // kIncomplete.
    int status() const;
    // The summary line of a recording's replay (see replaySummary).
    std::string replaySummary() const;

    // A recording's differences listed at most; the others are counted.
    static constexpr std::size_t kListedDifferences = 100;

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
    std::vector<std::string> replayDifferences_;  // a recording's: one per frame that differs, listed
    std::int64_t differenceCount_ = 0;            // and all of them
    std::vector<std::string> scratch_;
    void addDifferences();
};

// One message per failed expectation, for a run of a written scenario kept whole.
std::vector<std::string> check(const Scenario& scenario, const Recording& recording);

// Runs the scenario (a recording included) on the plug-in's entry points and checks it as it runs;
// one message per failure (Checker::failures). For tests and benchmarks.
std::vector<std::string> runAndCheck(const Scenario& scenario, const host::EntryPoints& api);

}  // namespace bench
