// Writing a plug-in's own log: adding text at the end of a file without ever waiting on what a
// stranger put at that name, and the local time that starts each line.
#pragma once

#include <string>

namespace platform {

// Adds text at the end of the regular file at path, creating it if needed. Anything else at that
// name (a folder, a named pipe, a device) is refused without waiting: false, and nothing written.
bool appendToFile(const std::string& path, const std::string& text);

// The local time now, formatted with strftime's format; "?" when the system cannot tell.
std::string localTime(const char* format);

}  // namespace platform
