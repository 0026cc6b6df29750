// FileReplace and appendToFile on POSIX systems. See platform/file_write.h. Every system call whose
// failure changes the outcome goes through platform/posix/system_calls.h, the tests' fault seam.
#include "platform/file_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/posix/system_calls.h"

namespace platform {

namespace {

int fdOf(std::intptr_t handle) { return static_cast<int>(handle); }

std::string reason(int error) { return std::strerror(error != 0 ? error : EIO); }

// The folder of a path, for the temporary file ("" or ending in '/') and for syncing ("." or not).
std::string folderPrefix(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a write goes to: links followed to their target, as the system would follow them.
std::string throughLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::vector<char> link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4095) + 1);
        const ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= link.size()) return path;
        const std::string next(link.data(), static_cast<std::size_t>(length));
        path = next.front() == '/' ? next : folderPrefix(path) + next;
    }
    return path;
}

bool writeAll(int fd, const char* data, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
        const ssize_t wrote = sys::writeFile(fd, data + done, size - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote == 0) errno = EIO;
        if (wrote <= 0) return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

}  // namespace

std::uint64_t FileReplace::processId() { return static_cast<std::uint64_t>(::getpid()); }

std::uint64_t FileReplace::entropy() {
    std::uint64_t bits = 0;
    if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof bits)) return bits;
    // No random bits yet (early in the boot): the clock's nanoseconds and where the stack lies.
    errno = 0;
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(now.tv_sec) << 32) ^
           reinterpret_cast<std::uintptr_t>(&now);
}

void FileReplace::open(NonFileTarget nonFile) {
    target_ = throughLinks(target_);
    struct stat old;
    const bool exists = ::stat(target_.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) return fail("cannot look at " + target_ + ": " + reason(errno));
    if (exists && S_ISDIR(old.st_mode)) return fail("a folder is in the way");
    if (exists && !S_ISREG(old.st_mode)) {
        // A device or a pipe has no contents to keep and cannot be replaced by a file: replacing
        // /dev/null would break the machine.
        if (nonFile == NonFileTarget::Refuse) return fail(target_ + " is a device or a pipe, not a file");
        handle_ = sys::openFile(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY, 0);
        if (handle_ < 0) return fail("cannot open " + target_ + ": " + reason(errno));
        return;
    }
    // Created with no permission the old file lacks: should the bits not take below, the new file
    // is still no more open than the old one.
    const mode_t mode = exists ? (old.st_mode & 0777) : 0666;
    const std::string prefix =
        folderPrefix(target_) + temporaryPrefix(target_.substr(folderPrefix(target_).size()));
    for (int attempt = 0; attempt < 100 && handle_ < 0; ++attempt) {
        temp_ = prefix + std::to_string(processId()) + "." + std::to_string(nextNumber());
        handle_ = sys::openFile(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (handle_ < 0 && errno != EEXIST) break;
    }
    if (handle_ < 0) {
        temp_.clear();
        return fail("cannot create a file in " + folderOf(target_) + ": " + reason(errno));
    }
    if (exists) {
        // The old file's owner (only root may give a file away; others keep their own) and its
        // permission bits. Failures are passed over on purpose: the contents matter more, and the
        // file was created with no more permission than the old one had.
        if (sys::changeOwner(fdOf(handle_), old.st_uid, old.st_gid) != 0) errno = 0;
        if (sys::changeMode(fdOf(handle_), old.st_mode & 07777) != 0) errno = 0;
    }
}

bool FileReplace::send(const char* data, std::size_t size) {
    if (handle_ < 0) return false;
    if (writeAll(fdOf(handle_), data, size)) {
        written_ += size;
        return true;
    }
    fail(reason(errno));
    return false;
}

void FileReplace::finish(GrowingFile* keep) {
    const int fd = fdOf(handle_);
    if (temp_.empty()) {
        // Written straight into a device or a pipe: there is nothing to sync or rename.
        handle_ = -1;
        if (sys::closeFile(fd) != 0) fail(reason(errno));
        return;
    }
    if (sys::syncFile(fd) != 0) return fail(reason(errno));
    if (keep == nullptr) {
        handle_ = -1;
        if (sys::closeFile(fd) != 0) return fail(reason(errno));
    }
    if (sys::renameFile(temp_.c_str(), target_.c_str()) != 0)
        return fail(errno == EISDIR ? std::string("a folder is in the way") : reason(errno));
    temp_.clear();
    // The rename lasts once the folder's entry is on the disk; a folder that cannot be synced (some
    // file systems refuse) is left as the system keeps it, since the new file is in place.
    const int dir = sys::openFile(folderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (dir >= 0) {
        if (sys::syncFile(dir) != 0) errno = 0;
        if (sys::closeFile(dir) != 0) errno = 0;
    }
    if (keep != nullptr) handOver(*keep);
    const std::string name = target_.substr(folderPrefix(target_).size());
    removeStale(folderPrefix(target_), name, {});
}

void FileReplace::discard() {
    if (handle_ >= 0) {
        // The file is given up: whatever its close says changes nothing.
        if (sys::closeFile(fdOf(handle_)) != 0) errno = 0;
        handle_ = -1;
    }
    if (!temp_.empty()) {
        if (::unlink(temp_.c_str()) != 0) errno = 0;
        temp_.clear();
    }
}

void FileReplace::removeStale(const std::string& folder, std::string_view name, std::string_view ending) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;  // the replace is done; what a killed writer left stays for the next one
    const std::uint64_t self = processId();
    while (const dirent* entry = ::readdir(dir)) {
        const std::uint64_t writer = writerOfLeftover(entry->d_name, name, ending);
        if (writer == 0 || writer == self || writer > 0x7FFFFFFF) continue;
        // Alive, or someone else's to tell: left alone. A pid in use again by another process keeps
        // its file until a later replace finds it gone.
        if (::kill(static_cast<pid_t>(writer), 0) == 0 || errno != ESRCH) continue;
        if (::unlinkat(::dirfd(dir), entry->d_name, 0) != 0) errno = 0;  // gone already: fine
    }
    ::closedir(dir);
}

bool GrowingFile::sendAndSync(std::string_view text) {
    return writeAll(fdOf(handle_), text.data(), text.size()) && sys::syncFile(fdOf(handle_)) == 0;
}

bool GrowingFile::cutBack() {
    const auto length = static_cast<off_t>(size_);
    return sys::truncateFile(fdOf(handle_), length) == 0 &&
           ::lseek(fdOf(handle_), length, SEEK_SET) == length;
}

std::string GrowingFile::lastReason() const { return reason(errno); }

void GrowingFile::close() {
    if (handle_ == -1) return;
    // Every addition is on the disk already: whatever the close says changes nothing.
    if (sys::closeFile(fdOf(handle_)) != 0) errno = 0;
    handle_ = -1;
}

bool appendToFile(const std::string& path, std::string_view text) {
    // O_NONBLOCK: a named pipe that nobody reads fails the open instead of holding the caller; one
    // that has a reader, and any device, is refused by the check below before a byte is written.
    const int fd =
        sys::openFile(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0) return false;
    struct stat status {};
    bool written = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    if (written) {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        written = writeAll(fd, text.data(), text.size());
    }
    return sys::closeFile(fd) == 0 && written;
}

}  // namespace platform
