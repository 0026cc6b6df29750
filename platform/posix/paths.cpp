// Paths, file kinds and the host's confinement request, on Linux. See platform/paths.h.
#include "platform/paths.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform {

FileKind fileKind(const std::string& path) {
    struct stat status {};
    if (path.empty()) return FileKind::Missing;
    if (::stat(path.c_str(), &status) != 0) {
        // A link that leads nowhere is not nothing: writing through it would create its target.
        return ::lstat(path.c_str(), &status) == 0 ? FileKind::Other : FileKind::Missing;
    }
    if (S_ISREG(status.st_mode)) return FileKind::Regular;
    if (S_ISDIR(status.st_mode)) return FileKind::Folder;
    return FileKind::Other;
}

bool isFullPath(const std::string& path) { return !path.empty() && path.front() == '/'; }

std::string resolvedPath(const std::string& path) {
    if (path.empty()) return {};
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return {};
    std::string result = resolved;
    std::free(resolved);
    return result;
}

namespace {

// Where a path leads: resolved whole when it exists, else its resolved folder and its name.
std::string placeOf(const std::string& path) {
    std::string resolved = resolvedPath(path);
    if (!resolved.empty()) return resolved;
    const std::size_t slash = path.rfind('/');
    const std::string folder = resolvedPath(slash == std::string::npos ? "."
                                            : slash == 0               ? "/"
                                                                       : path.substr(0, slash));
    if (folder.empty()) return {};
    return folder + (folder.back() == '/' ? "" : "/") + path.substr(slash + 1);  // npos + 1 == 0
}

}  // namespace

bool samePlace(const std::string& a, const std::string& b) {
    const std::string place = placeOf(a);
    return !place.empty() && place == placeOf(b);
}

bool liesWithin(const std::string& path, const std::string& folder) {
    if (folder.empty() || path.size() <= folder.size()) return false;
    if (path.compare(0, folder.size(), folder) != 0) return false;
    // "/a/bc" does not lie within "/a/b"; the root "/" ends in its separator already.
    return folder.back() == '/' || path[folder.size()] == '/';
}

std::optional<std::string> readFileStart(const std::string& path, std::size_t size) {
    if (fileKind(path) != FileKind::Regular) return std::nullopt;
    // O_NONBLOCK: should the entry have become a named pipe since the look, the open does not wait.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct stat status {};
    std::optional<std::string> head;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        std::string bytes(size, '\0');
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = ::read(fd, bytes.data() + done, size - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                if (n < 0) done = std::string::npos;
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        if (done != std::string::npos) {
            bytes.resize(done);
            head = std::move(bytes);
        }
    }
    ::close(fd);
    return head;
}

bool hostConfinesPlugins() { return ::dlsym(RTLD_DEFAULT, "HostConfinesPlugins") != nullptr; }

std::filesystem::path filePath(std::string_view utf8) { return std::filesystem::path(utf8); }

std::string utf8Path(const std::filesystem::path& path) { return path.native(); }

std::FILE* openFile(const std::string& utf8, const char* mode) { return std::fopen(utf8.c_str(), mode); }

}  // namespace platform
