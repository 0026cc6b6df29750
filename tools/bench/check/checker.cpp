// See tools/bench/check/checker.h.
#include "tools/bench/check/checker.h"

#include "tools/bench/check/compare.h"
#include "tools/bench/check/replay_check.h"
#include "tools/bench/error.h"
#include "tools/bench/run/runner.h"

namespace bench {

Checker::Checker(const Scenario& scenario) : scenario_(scenario), results_(scenario.expectations.size()) {}

void Checker::addDifferences() {
    for (std::string& difference : scratch_) {
        ++differenceCount_;
        if (replayDifferences_.size() < kListedDifferences)
            replayDifferences_.push_back(std::move(difference));
    }
    scratch_.clear();
}

void Checker::frame(const FrameRecord& record) {
    if (scenario_.isReplay()) {
        checkReplayFrame(scenario_, record, scratch_);
        return addDifferences();
    }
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
        if (!difference.empty()) scratch_.push_back(std::move(difference));
    }
    addDifferences();
}

std::vector<std::string> Checker::failures() const {
    if (scenario_.isReplay()) {
        std::vector<std::string> listed = replayDifferences_;
        const auto unlisted = differenceCount_ - static_cast<std::int64_t>(listed.size());
        if (unlisted > 0)
            listed.push_back(located(scenario_.file, 0,
                                     "and " + std::to_string(unlisted) + " more difference(s), not listed"));
        return listed;
    }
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

int Checker::status() const {
    if (scenario_.isReplay()) return replayStatus(scenario_, differenceCount_);
    return failures().empty() ? kPassed : kFailed;
}

std::string Checker::replaySummary() const {
    return bench::replaySummary(scenario_, differenceCount_,
                                replayDifferences_.empty() ? std::string() : replayDifferences_.front());
}

std::vector<std::string> runAndCheck(const Scenario& scenario, const host::EntryPoints& api) {
    Checker checker(scenario);
    checker.end(run(scenario, api, [&](const FrameRecord& record) { checker.frame(record); }));
    return checker.failures();
}

std::vector<std::string> check(const Scenario& scenario, const Recording& recording) {
    Checker checker(scenario);
    for (const FrameRecord& record : recording.frames) checker.frame(record);
    checker.end({recording.closingNotices, recording.lateCalls});
    return checker.failures();
}

}  // namespace bench
