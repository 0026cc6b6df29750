// See tools/bench/check/checker.h.
#include "tools/bench/check/checker.h"

#include "tools/bench/check/compare.h"
#include "tools/bench/check/replay_check.h"
#include "tools/bench/error.h"

namespace bench {

Checker::Checker(const Scenario& scenario) : scenario_(scenario), results_(scenario.expectations.size()) {}

void Checker::frame(const FrameRecord& record) {
    if (scenario_.isReplay()) return checkReplayFrame(scenario_, record, replayDifferences_);
    for (std::size_t i = 0; i < results_.size(); ++i) {
        const Expectation& expectation = scenario_.expectations[i];
        Result& result = results_[i];
        if (record.timeMs < expectation.fromMs || record.timeMs > expectation.toMs) continue;
        result.checked = true;
        if (result.failedAtMs >= 0) continue;  // the first frame that fails tells the story
        std::string message = failure(scenario_.file, expectation, record);
        if (!message.empty()) {
            result.failedAtMs = record.timeMs;
            result.message = std::move(message);
        }
    }
}

void Checker::end(const RunEnd& end) {
    // A call result after the last frame has no frame to carry it: said, never dropped.
    for (const CallResult& result : end.lateCalls) {
        std::string difference = callDifference(scenario_.file, result);
        if (!difference.empty()) replayDifferences_.push_back(std::move(difference));
    }
}

std::vector<std::string> Checker::failures() const {
    if (scenario_.isReplay()) return replayDifferences_;
    std::vector<std::string> failures;
    for (std::size_t i = 0; i < results_.size(); ++i) {
        if (!results_[i].checked)
            failures.push_back(
                located(scenario_.file, scenario_.expectations[i].line, "no frame was checked"));
        else if (results_[i].failedAtMs >= 0)
            failures.push_back(results_[i].message);
    }
    return failures;
}

std::vector<std::string> check(const Scenario& scenario, const Recording& recording) {
    Checker checker(scenario);
    for (const FrameRecord& record : recording.frames) checker.frame(record);
    checker.end({recording.closingNotices, recording.lateCalls});
    return checker.failures();
}

}  // namespace bench
