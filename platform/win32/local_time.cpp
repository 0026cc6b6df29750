// The local time of a plug-in's log on Windows. See platform/local_time.h.
#include "platform/local_time.h"

#include <ctime>

namespace platform {

std::string localTime(const char* format) {
    const std::time_t now = std::time(nullptr);
    char text[64];
    // The Windows runtime keeps localtime's result per thread, so the call is safe on any thread.
    const std::tm* local = std::localtime(&now);
    if (local == nullptr || std::strftime(text, sizeof text, format, local) == 0) return "?";
    return text;
}

}  // namespace platform
