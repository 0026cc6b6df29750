// A recording's check: each replayed frame against the recorded one (the four handles, every panel
// and sound slot written or left alone), and each recorded call result against the replayed one.
#pragma once

#include <string>
#include <vector>

#include "tools/bench/parse/scenario.h"
#include "tools/bench/run/record.h"

namespace bench {

// The differences of one call result, as "FILE:LINE: NAME: expected X, got Y"; empty when equal.
std::string callDifference(const std::string& file, const CallResult& result);

// Compares one replayed frame (record.index) with the recorded one: appends the frame's call
// differences, then, when its outputs differ, one message naming the first difference and how
// many more the frame has.
void checkReplayFrame(const Scenario& scenario, const FrameRecord& record,
                      std::vector<std::string>& differences);

// The summary line: how many frames differ and which difference came first.
std::string replaySummary(const Scenario& scenario, const std::vector<std::string>& failures);

}  // namespace bench
