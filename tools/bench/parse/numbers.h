// The numbers and times of the scenario form: whole numbers (decimal or 0x hex, within 32 bits),
// decimals, times in seconds or milliseconds, clock readings. Each reads one word in place and
// refuses it with a message naming what was expected (a BenchError of status kBadInput).
#pragma once

#include <cstdint>
#include <string_view>

namespace bench {

// A whole number within 32 bits: decimal, or hexadecimal after "0x".
std::int32_t parseInt(std::string_view word, std::string_view what);
// A finite decimal number; a leading '+' is allowed.
double parseNumber(std::string_view word, std::string_view what);
// A float or double read straight into its type, so that a value the recorder wrote reads back
// exactly (no rounding through another type); "nan" and "inf" are accepted.
float parseFloatExact(std::string_view word, std::string_view what);
double parseDoubleExact(std::string_view word, std::string_view what);
// A time: seconds ("12.5", "12.5s") or milliseconds ("12500ms"), from 0 to 2000000 s, in whole
// milliseconds; seconds are rounded to the millisecond they stand for (0.1 s is 100 ms, however
// 0.1 is stored).
std::int32_t parseTime(std::string_view word, std::string_view what);
// A clock reading: H:MM:SS (seconds may have a fraction) or plain seconds; hours up to 500.
std::int32_t parseClock(std::string_view word);
// The decimals a number was written with: 2 for "30.25", 0 for "30", 3 for "1.5e-2"; at most 9.
int decimalsWritten(std::string_view word);

// A time as the scenario writes it, for the command line; false when it is not one.
bool parseTimeText(std::string_view text, std::int32_t* ms);

}  // namespace bench
