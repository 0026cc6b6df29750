// A plug-in's log on Linux. See platform/own_files.h.
#include "platform/own_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace platform {

bool appendToFile(const std::string& path, const std::string& text) {
    // O_NONBLOCK: a named pipe planted at the name fails at once instead of waiting for a reader;
    // one that has a reader, and any device, is refused by the check below before a byte is written.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
    if (fd < 0) return false;
    struct stat status {};
    bool written = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    std::size_t done = 0;
    while (written && done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            written = false;
        else
            done += static_cast<std::size_t>(n);
    }
    return ::close(fd) == 0 && written;
}

std::string localTime(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[64];
    if (::localtime_r(&now, &local) == nullptr || std::strftime(text, sizeof text, format, &local) == 0)
        return "?";
    return text;
}

}  // namespace platform
