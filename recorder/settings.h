// The recorder's rules for two of its settings (Recorder.ini, docs/recorder.md): how often the
// recording is written, and which existing file a recording may replace.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace recorder {

// WriteEvery, in seconds: what is in effect when the key is missing or refused, and the range.
inline constexpr int kWriteEveryDefault = 10;
inline constexpr int kWriteEveryLeast = 1;
inline constexpr int kWriteEveryMost = 3600;

// The seconds a WriteEvery value names: a whole number from 1 to 3600 in decimal digits, blanks
// around it allowed. Nothing for anything else ("0", "-5", "abc", "1.5", "99999999999", ""), so
// that a typing slip is refused and said, not read as some other period.
std::optional<int> writeEverySeconds(std::string_view value);

// Whether a file that starts with these bytes is a recording (of any version), which a new recording
// may replace; any other file is the user's, and is never replaced.
bool isRecordingStart(std::string_view head);

// Why a recording may not replace the file at path: it is a file that is not a recording, or that
// cannot be read to tell. Empty when nothing is there (or something a replace refuses by itself: a
// folder, a device, a pipe).
std::string whyNotReplaced(const std::string& path);

}  // namespace recorder
