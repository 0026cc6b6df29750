// How a forwarder's log lines begin (relay::log): the local time, then two blanks, then the text.
// Programs that read a forwarder's log back (the bench reads the chain's) take the text from here.
#pragma once

#include <string_view>

namespace relay {

// The local time in front of each line, as platform::localTime formats it, and what follows it.
inline constexpr const char* kLogTimeFormat = "%Y-%m-%d %H:%M:%S";
inline constexpr std::string_view kLogTimeEnd = "  ";

// A log line's text without the time in front; a line without one as it is.
inline std::string_view logLineText(std::string_view line) {
    const std::size_t end = line.find(kLogTimeEnd);
    return end == std::string_view::npos ? line : line.substr(end + kLogTimeEnd.size());
}

}  // namespace relay
