// A recording's check: each replayed frame against the recorded one (the four handles, and every
// panel and sound slot the plug-in wrote, or changed, or left alone), and each recorded call result
// against the replayed one; and what the replay says of it in one line.
#pragma once

#include <string>
#include <vector>

#include "tools/bench/parse/scenario.h"
#include "tools/bench/run/record.h"

namespace bench {

// The difference of one call result, as "FILE:LINE: NAME: expected X, got Y"; empty when equal.
std::string callDifference(const std::string& file, const CallResult& result);

// Compares one replayed frame with the recorded one it carries (record.recorded): appends the
// frame's call differences, then, when its outputs differ, one message naming the first difference
// and how many more the frame has.
void checkReplayFrame(const Scenario& scenario, const FrameRecord& record,
                      std::vector<std::string>& differences);

// The summary line (after the file's name): whether the replay matches, how many differences it
// found and the first, and why the recording is incomplete, if it is.
std::string replaySummary(const Scenario& scenario, std::int64_t differences, const std::string& first);

// The replay's status: kFailed when it differs, else kIncomplete when the recording is, else kPassed.
int replayStatus(const Scenario& scenario, std::int64_t differences);

}  // namespace bench
