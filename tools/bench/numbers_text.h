// Numbers as the bench's messages and outputs write them: fixed decimals, and times in seconds.
#pragma once

#include <cstdint>
#include <string>

namespace bench {

// The value with this many decimals: fixed(1.5, 3) is "1.500".
std::string fixed(double value, int decimals);

// A time in milliseconds as messages give it: "402.310 s".
std::string secondsShown(std::int64_t ms);

}  // namespace bench
