// How an expectation's value compares with a frame's: within the tolerance counts as equal, and a
// failure shows both values with enough decimals to tell them apart.
#pragma once

#include <string>
#include <utility>

#include "tools/bench/parse/scenario.h"
#include "tools/bench/run/record.h"

namespace bench {

// Whether got counts as equal to want: exactly for a tolerance of 0, else within the tolerance
// (with a relative margin of 1e-9 for the rounding of the decimal text and the float inputs).
bool equalWithin(double got, double want, double tolerance);

// Whether got stands in the relation to want; a value equal within the tolerance is neither less
// nor greater: "< 30.1" fails for 30.1 as shown, "<= 30.1" holds for it.
bool holds(Compare compare, double got, double want, double tolerance);

// The value an expectation looks at in a frame.
double actual(const Expectation& expectation, const FrameRecord& record);

// A value as messages show it: a sound command by name, a decimal output with `decimals`
// decimals, others as whole numbers.
std::string formatValue(Output output, double value, int decimals = 3);

// The wanted and the actual value, with as many decimals as it takes to tell them apart (at least
// those the scenario wrote, and three). Values that count as equal are shown as equal.
std::pair<std::string, std::string> shownApart(Output output, double want, double got, int decimals,
                                               bool equal);

// The first failure of an expectation in one frame, or an empty string.
std::string failure(const std::string& file, const Expectation& expectation, const FrameRecord& record);

}  // namespace bench
