// See platform/posix/file_io.h.
#include "platform/posix/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/system_calls.h"

namespace platform::fileio {

ReadResult readWholeFile(const char* path, std::string& text, struct stat* info) {
    text.clear();
    struct stat st;
    if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return ReadResult::Failed;
    // O_NONBLOCK: should the entry have become a named pipe since the stat, the open does not wait.
    const int fd = sys::openFile(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0);
    if (fd < 0) return ReadResult::Failed;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        const auto size = static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 0);
        text.reserve((size < kMaxFileSize ? size : kMaxFileSize) + 1);
    }
    // One byte beyond the bound tells a file of exactly kMaxFileSize bytes from a larger one, and a
    // file that grows while it is read stops being read there.
    char chunk[65536];
    while (ok && text.size() <= kMaxFileSize) {
        const std::size_t room = kMaxFileSize + 1 - text.size();
        const ssize_t got = sys::readFile(fd, chunk, room < sizeof chunk ? room : sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) ok = false;
        if (got <= 0) break;
        text.append(chunk, static_cast<std::size_t>(got));
    }
    // A descriptor opened for reading: once its bytes are in, a failing close loses nothing.
    if (sys::closeFile(fd) != 0) errno = 0;
    if (!ok) {
        text.clear();
        return ReadResult::Failed;
    }
    if (info) *info = st;
    if (text.size() <= kMaxFileSize) return ReadResult::Whole;
    const std::size_t lastEnding = std::string_view(text).substr(0, kMaxFileSize).find_last_of("\r\n");
    text.resize(lastEnding == std::string::npos ? 0 : lastEnding + 1);
    return ReadResult::Cut;
}

}  // namespace platform::fileio
