// See tools/bench/check/checker.h.
#include "tools/bench/check/checker.h"

#include <limits>

#include "tools/bench/check/compare.h"
#include "tools/bench/check/replay_check.h"
#include "tools/bench/error.h"
#include "tools/bench/numbers_text.h"
#include "tools/bench/run/chain_run.h"
#include "tools/bench/run/runner.h"

namespace bench {
namespace {

// Clash and NoClash expectations depend on the chain's whole log, so frame() only marks them
// checked and end() judges them.
bool isClash(const Expectation& expectation) {
    return expectation.compare == Compare::Clash || expectation.compare == Compare::NoClash;
}

// The frames an expectation covers, as its failure names them.
std::string rangeText(const Expectation& expectation) {
    // An expectation whose toMs is the largest int32 runs to the last frame, and its text says "to
    // end" rather than a time.
    if (expectation.fromMs == expectation.toMs) return "at " + secondsShown(expectation.fromMs);
    return "from " + secondsShown(expectation.fromMs) + " to " +
           (expectation.toMs == std::numeric_limits<std::int32_t>::max() ? std::string("end")
                                                                         : secondsShown(expectation.toMs));
}

// A clash whose frame the bench did not find is never within any range.
bool within(const Expectation& expectation, const ClashReport& clash) {
    return clash.found && clash.timeMs >= expectation.fromMs && clash.timeMs <= expectation.toMs;
}

// A clash expectation against the clashes the chain reported: "" when it holds. The chain says
// each clash once for each slot and pair of plug-ins, so a second report is a failure too.
std::string clashFailure(const Scenario& scenario, const Expectation& expectation,
                         const std::vector<ClashReport>& clashes, std::int32_t* failedAtMs) {
    *failedAtMs = expectation.fromMs;
    // For NoClash, the first clash that is either unplaced or inside the range fails the
    // expectation; an unplaced one leaves failedAtMs at fromMs.
    if (expectation.compare == Compare::NoClash) {
        for (const ClashReport& clash : clashes) {
            // A clash whose frame the bench did not find may lie in the range: it counts.
            if (!clash.found || within(expectation, clash)) {
                if (clash.found) *failedAtMs = clash.timeMs;
                return "expected no clash, got one on " + clashShown(scenario, clash);
            }
        }
        return {};
    }
    const bool sound = expectation.output == Output::Sound;
    const std::string slot = std::string(sound ? "sound " : "panel ") + std::to_string(expectation.slot);
    const ClashReport* first = nullptr;
    // Only clashes on the same kind of output and slot count, and a second report of the same
    // earlier and later pair fails at once, whatever its time.
    for (std::size_t i = 0; i < clashes.size(); ++i) {
        const ClashReport& clash = clashes[i];
        if (clash.sound != sound || clash.slot != expectation.slot) continue;
        for (std::size_t j = 0; j < i; ++j) {
            const ClashReport& earlier = clashes[j];
            if (earlier.sound == sound && earlier.slot == clash.slot && earlier.earlier == clash.earlier &&
                earlier.later == clash.later)
                return "clash on " + slot +
                       ": reported again, where the chain says it once: " + clashShown(scenario, clash);
        }
        // Keeps the earliest placed clash and lets any placed clash displace an unplaced one; for
        // unplaced, 500 and 300 in that order, first ends on 300.
        if (first == nullptr || (clash.found && (!first->found || clash.timeMs < first->timeMs)))
            first = &clash;
    }
    if (first == nullptr) return "clash on " + slot + ": expected, but none was reported";
    // An unplaced first clash always fails here, with failedAtMs left at fromMs.
    if (!within(expectation, *first)) {
        if (first->found) *failedAtMs = first->timeMs;
        return "clash on " + slot + ": expected " +
               (expectation.fromMs == expectation.toMs ? "in this frame" : "here") +
               ", but first reported on " + clashShown(scenario, *first);
    }
    return {};
}

}  // namespace

// results_ holds one Result per expectation, matched to it by index.
Checker::Checker(const Scenario& scenario) : scenario_(scenario), results_(scenario.expectations.size()) {}

// Every difference is counted, but only the first kListedDifferences keep their text; scratch_ is
// emptied for the next frame.
void Checker::addDifferences() {
    for (std::string& difference : scratch_) {
        ++differenceCount_;
        if (replayDifferences_.size() < kListedDifferences)
            replayDifferences_.push_back(std::move(difference));
    }
    scratch_.clear();
}

void Checker::frame(const FrameRecord& record) {
    // A replay scenario is judged only by its differences, never by its expectations.
    if (scenario_.isReplay()) {
        checkReplayFrame(scenario_, record, scratch_);
        return addDifferences();
    }
    for (std::size_t i = 0; i < results_.size(); ++i) {
        const Expectation& expectation = scenario_.expectations[i];
        Result& result = results_[i];
        // A frame counts when its time lies in the inclusive range, so a range where fromMs equals
        // toMs needs a frame at exactly that time.
        if (record.timeMs < expectation.fromMs || record.timeMs > expectation.toMs) continue;
        result.checked = true;
        // A non-negative failedAtMs marks a failure already recorded, so only the first failing
        // frame's message is kept.
        if (result.failedAtMs >= 0 || isClash(expectation)) continue;  // a clash is checked at the end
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
    // The chain's clashes are known once its log is read whole.
    for (std::size_t i = 0; i < results_.size(); ++i) {
        const Expectation& expectation = scenario_.expectations[i];
        Result& result = results_[i];
        // A clash expectation that no frame reached is left to failures(), which reports it as
        // unchecked.
        if (!isClash(expectation) || !result.checked) continue;
        std::int32_t failedAtMs = 0;
        const std::string what = clashFailure(scenario_, expectation, end.clashes, &failedAtMs);
        if (what.empty()) continue;
        result.failedAtMs = failedAtMs;
        result.message = located(scenario_.file, expectation.line, rangeText(expectation) + ": " + what);
    }
    addDifferences();
}

std::vector<std::string> Checker::failures() const {
    if (scenario_.isReplay()) {
        std::vector<std::string> listed = replayDifferences_;
        // With 25 differences counted and 20 kept, one more line says "and 5 more difference(s),
        // not listed".
        const auto unlisted = differenceCount_ - static_cast<std::int64_t>(listed.size());
        if (unlisted > 0)
            listed.push_back(located(scenario_.file, 0,
                                     "and " + std::to_string(unlisted) + " more difference(s), not listed"));
        return listed;
    }
    std::vector<std::string> failures;
    for (std::size_t i = 0; i < results_.size(); ++i) {
        // An expectation that no frame reached fails even though it has no message of its own.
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
    // Outside replay, the status is computed by rebuilding the whole failure list.
    return failures().empty() ? kPassed : kFailed;
}

std::string Checker::replaySummary() const {
    return bench::replaySummary(scenario_, differenceCount_,
                                replayDifferences_.empty() ? std::string() : replayDifferences_.front());
}

std::vector<std::string> runAndCheck(const Scenario& scenario, const host::EntryPoints& api) {
    Checker checker(scenario);
    // run hands each frame to the checker as it comes and then returns the RunEnd, so every
    // expectation is marked checked before end() judges the clashes.
    checker.end(run(scenario, api, [&](const FrameRecord& record) { checker.frame(record); }));
    return checker.failures();
}

std::vector<std::string> check(const Scenario& scenario, const Recording& recording) {
    Checker checker(scenario);
    for (const FrameRecord& record : recording.frames) checker.frame(record);
    // Only the notices and late calls are copied from the recording into the RunEnd; its clashes
    // are not set from the recording.
    RunEnd end;
    end.closingNotices = recording.closingNotices;
    end.lateCalls = recording.lateCalls;
    checker.end(end);
    return checker.failures();
}

}  // namespace bench
