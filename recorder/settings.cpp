// See recorder/settings.h.
#include "recorder/settings.h"

#include <cstring>

#include "platform/paths.h"
#include "recorder/scenario_text.h"

namespace recorder {

// Trims blanks and tabs at both ends, then reads the digits one by one. For " 30 " the trim leaves
// "30", which gives 3, then 30, within range. The bound is checked after each digit, so the int
// never overflows: "99999999999" is refused at its fourth digit, 9999.
std::optional<int> writeEverySeconds(std::string_view value) {
    const std::size_t first = value.find_first_not_of(" \t");
    if (first == std::string_view::npos) return std::nullopt;
    value = value.substr(first, value.find_last_not_of(" \t") + 1 - first);
    int seconds = 0;
    for (const char c : value) {
        if (c < '0' || c > '9') return std::nullopt;
        seconds = seconds * 10 + (c - '0');
        if (seconds > kWriteEveryMost) return std::nullopt;  // before it can grow any further
    }
    if (seconds < kWriteEveryLeast) return std::nullopt;
    return seconds;
}

// substr stops at the end of head, so a head shorter than the mark compares unequal and is not
// taken for a recording.
bool isRecordingStart(std::string_view head) {
    return head.substr(0, std::strlen(kRecordingMark)) == kRecordingMark;
}

// Only a regular file is looked into; the rest give empty. Just the mark's length is read, which
// is all isRecordingStart compares.
std::string whyNotReplaced(const std::string& path) {
    if (platform::fileKind(path) != platform::FileKind::Regular) return {};
    const std::optional<std::string> head = platform::readFileStart(path, std::strlen(kRecordingMark));
    if (!head) return path + " cannot be read to tell whether it is a recording";
    if (!isRecordingStart(*head))
        return path + " is not a recording (a recording starts with \"" + kRecordingMark + "...\")";
    return {};
}

}  // namespace recorder
