// The local time that starts each line of a plug-in's own log (the log itself is written with
// platform::appendToFile, platform/file_write.h).
#pragma once

#include <string>

namespace platform {

// The local time now, formatted with strftime's format; "?" when the system cannot tell.
std::string localTime(const char* format);

}  // namespace platform
