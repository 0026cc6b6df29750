// The local time of a plug-in's log on Linux. See platform/local_time.h.
#include "platform/local_time.h"

#include <ctime>

namespace platform {

std::string localTime(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[64];
    if (::localtime_r(&now, &local) == nullptr || std::strftime(text, sizeof text, format, &local) == 0)
        return "?";
    return text;
}

}  // namespace platform
