// See tools/bench/parse/numbers.h.
#include "tools/bench/parse/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "tools/bench/error.h"

namespace bench {
namespace {

// Shared text of every refusal here: what the caller reads, the kind expected, and the word as
// quoted() shows it.
std::string expected(std::string_view what, const char* kind, std::string_view word) {
    return "expected " + std::string(what) + " (" + kind + "), got " + quoted(word);
}

template <class T>
T exactReal(std::string_view word, std::string_view what) {
    // from_chars reads straight into T; it takes no leading '+', and ptr must reach the end, so
    // "1.5x" and "+1" are refused while "nan" and "inf" are read.
    T value{};
    const char* end = word.data() + word.size();
    const auto result = std::from_chars(word.data(), end, value);
    if (word.empty() || result.ec != std::errc() || result.ptr != end)
        refuse(expected(what, "a number", word));
    return value;
}

}  // namespace

std::int32_t parseInt(std::string_view word, std::string_view what) {
    // Read into 64 bits so the range test catches values outside int32: "0x80000000" reads as
    // 2147483648 and is refused.
    std::int64_t value = 0;
    const char* begin = word.data();
    const char* end = begin + word.size();
    std::from_chars_result result{};
    // "0x" alone fails the size test, and the decimal read then stops at the 'x', short of the
    // end.
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X'))
        result = std::from_chars(begin + 2, end, value, 16);
    else
        result = std::from_chars(begin, end, value);
    if (word.empty() || result.ec != std::errc() || result.ptr != end ||
        value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        refuse(expected(what, "a whole number", word));
    }
    return static_cast<std::int32_t>(value);
}

double parseNumber(std::string_view word, std::string_view what) {
    double value = 0.0;
    const char* begin = word.data();
    const char* end = begin + word.size();
    // The '+' is stepped over because from_chars refuses it; the finiteness test refuses the "inf"
    // and "nan" that from_chars would read.
    if (!word.empty() && word[0] == '+') ++begin;
    const auto result = std::from_chars(begin, end, value);
    if (word.empty() || result.ec != std::errc() || result.ptr != end || !std::isfinite(value))
        refuse(expected(what, "a number", word));
    return value;
}

float parseFloatExact(std::string_view word, std::string_view what) { return exactReal<float>(word, what); }
double parseDoubleExact(std::string_view word, std::string_view what) {
    return exactReal<double>(word, what);
}

std::int32_t parseTime(std::string_view word, std::string_view what) {
    std::string_view number = word;
    double scale = 1000.0;
    // "ms" is tested first, since it also ends in 's'; a bare "ms" or "s" is left to fail as a
    // number.
    if (number.size() > 2 && number.ends_with("ms")) {
        number.remove_suffix(2);
        scale = 1.0;
    } else if (number.size() > 1 && number.back() == 's') {
        number.remove_suffix(1);
    }
    double value = 0.0;
    try {
        value = parseNumber(number, what);
    } catch (const BenchError&) {
        refuse(expected(what, "seconds, or milliseconds with 'ms'", word));
    }
    const double ms = value * scale;
    // The 2.0e9 ms bound fits int32. "12.5s" gives 12.5 × 1000 = 12500 ms; "1.0005" gives about
    // 1000.5 ms and is refused at the next test.
    if (ms < 0.0 || ms > 2.0e9)
        refuse(std::string(what) + " must lie between 0 and 2000000 s, got " + quoted(word));
    // A decimal such as 0.1 s is no exact binary number: the product lies a hair beside 100 ms, and
    // a hair is all that may be off.
    const double whole = std::round(ms);
    if (std::fabs(ms - whole) > 1e-6)
        refuse(std::string(what) + " must be whole milliseconds, got " + quoted(word));
    return static_cast<std::int32_t>(whole);
}

std::int32_t parseClock(std::string_view word) {
    const std::size_t first = word.find(':');
    if (first == std::string_view::npos) return parseTime(word, "a clock time");
    const std::size_t second = word.find(':', first + 1);
    if (second == std::string_view::npos) refuse("expected a clock time H:MM:SS, got " + quoted(word));
    const std::int32_t hours = parseInt(word.substr(0, first), "hours");
    const std::int32_t minutes = parseInt(word.substr(first + 1, second - first - 1), "minutes");
    const std::int32_t seconds = parseTime(word.substr(second + 1), "seconds");
    // "1:02:03.5" gives (1 × 60 + 2) × 60000 + 3500 = 3723500 ms; 500 hours keeps the largest
    // result near 1.8e9, within int32.
    if (hours < 0 || hours > 500 || minutes < 0 || minutes > 59 || seconds >= 60000)
        refuse("expected a clock time H:MM:SS, got " + quoted(word));
    return (hours * 60 + minutes) * 60000 + seconds;
}

int decimalsWritten(std::string_view word) {
    // Decimals after the point, less the exponent: "1.5e-2" gives 1 + 2 = 3, and "1e3" gives -3,
    // clamped to 0. An exponent from_chars cannot read counts as 0.
    const std::size_t exponent = word.find_first_of("eE");
    const std::string_view mantissa = word.substr(0, exponent);
    const std::size_t point = mantissa.find('.');
    int decimals = point == std::string_view::npos ? 0 : static_cast<int>(mantissa.size() - point - 1);
    if (exponent != std::string_view::npos) {
        int power = 0;
        const char* begin = word.data() + exponent + 1;
        const char* end = word.data() + word.size();
        if (begin < end && *begin == '+') ++begin;
        std::from_chars(begin, end, power);
        decimals -= std::clamp(power, -20, 20);
    }
    return std::clamp(decimals, 0, 9);
}

bool parseTimeText(std::string_view text, std::int32_t* ms) {
    try {
        *ms = parseTime(text, "a time");
        return true;
    } catch (const BenchError&) {
        return false;
    }
}

}  // namespace bench
