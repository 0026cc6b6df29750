// See tools/bench/outputs/atomic_file.h.
#include "tools/bench/outputs/atomic_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <random>
#include <sstream>
#include <system_error>

#if defined(_WIN32)
#include <io.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/paths.h"

namespace fs = std::filesystem;

namespace bench {
namespace {

std::FILE* openForWriting(const fs::path& path) {
#if defined(_WIN32)
    return _wfopen(path.c_str(), L"wb");
#else
    return std::fopen(path.c_str(), "wb");
#endif
}

std::string reason(int error) { return std::strerror(error != 0 ? error : EIO); }

// Puts what was written to the file on the disk, so that the rename that follows cannot leave an
// empty or partial target after a crash. The errno on failure, else 0.
int flushToDisk(std::FILE* file) {
    errno = 0;
#if defined(_WIN32)
    return _commit(_fileno(file)) == 0 ? 0 : (errno != 0 ? errno : EIO);
#else
    return fsync(fileno(file)) == 0 ? 0 : (errno != 0 ? errno : EIO);
#endif
}

// Puts the folder's entry for a renamed file on the disk; where folders cannot be opened or
// synced (some file systems refuse), the rename stands as the system keeps it.
void flushFolder([[maybe_unused]] const fs::path& folder) {
#if !defined(_WIN32)
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    fsync(descriptor);
    close(descriptor);
#endif
}

// Whether the path leads to something that exists and is neither a file nor a folder: a device
// such as /dev/null, or a pipe.
bool isDeviceOrPipe(const fs::path& path) {
#if defined(_WIN32)
    // Windows makes a device's name (NUL, CON, COM1) absolute in its device space: \\.\NUL.
    if (path.native().starts_with(L"\\\\.\\")) return true;
#endif
    std::error_code failed;
    const fs::file_status status = fs::status(path, failed);
    return !failed && fs::exists(status) && !fs::is_regular_file(status) && !fs::is_directory(status);
}

// The file that a link leads to, through any number of links up to the 40 that the system itself
// follows; a path that is no link is its own. A dangling link leads to the file it names.
fs::path throughLinks(fs::path path) {
    std::error_code failed;
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(path, failed)); ++hops) {
        const fs::path next = fs::read_symlink(path, failed);
        if (failed) break;
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return path;
}

// Gives the new file the owner and permissions of the one it replaces, so that replacing a user's
// private file does not make it readable by all. Failures are ignored on purpose: only root can
// give a file away, and the contents matter more.
void keepOwnerAndMode([[maybe_unused]] std::FILE* file, [[maybe_unused]] const fs::path& old) {
#if !defined(_WIN32)
    struct stat info;
    if (stat(old.c_str(), &info) != 0) return;
    if (fchown(fileno(file), info.st_uid, info.st_gid) != 0) errno = 0;
    if (fchmod(fileno(file), info.st_mode & 07777) != 0) errno = 0;
#endif
}

}  // namespace

std::streamsize AtomicFile::Buffer::xsputn(const char* data, std::streamsize size) {
    if (file == nullptr || failure != 0) return 0;
    const std::size_t written = std::fwrite(data, 1, static_cast<std::size_t>(size), file);
    if (written != static_cast<std::size_t>(size)) failure = errno != 0 ? errno : EIO;
    return static_cast<std::streamsize>(written);
}

AtomicFile::Buffer::int_type AtomicFile::Buffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

AtomicFile::AtomicFile(const fs::path& target) : target_(fs::absolute(target)) {
    if (isDeviceOrPipe(target_)) {
        // A device or a pipe (/dev/null, a named pipe, a process substitution) has no contents to
        // keep and cannot be replaced by a file: replacing /dev/null would break the machine.
        // What is written goes straight into it.
        errno = 0;
        buffer_.file = openForWriting(target_);
        if (buffer_.file == nullptr)
            error_ = "cannot open " + platform::utf8Path(target_) + ": " + reason(errno);
        return;
    }
    // A link stays a link: the file it leads to is the one replaced, as a shell's > would write it.
    target_ = throughLinks(target_);
    std::error_code failed;
    // Said before anything is written, so that a run is not made for an output that cannot be.
    if (fs::is_directory(target_, failed)) {
        error_ = "a folder is in the way";
        return;
    }
    const bool replacing = fs::is_regular_file(target_, failed);
    fs::create_directories(target_.parent_path(), failed);
    if (failed) {
        error_ =
            "cannot make the folder " + platform::utf8Path(target_.parent_path()) + ": " + failed.message();
        return;
    }
    std::random_device entropy;
    std::ostringstream name;
    name << "." << platform::utf8Path(target_.filename()) << "." << std::hex << entropy() << ".tmp";
    temp_ = target_.parent_path() / name.str();
    errno = 0;
    buffer_.file = openForWriting(temp_);
    if (buffer_.file == nullptr) {
        error_ =
            "cannot create a file in " + platform::utf8Path(target_.parent_path()) + ": " + reason(errno);
        temp_.clear();
        return;
    }
    if (replacing) keepOwnerAndMode(buffer_.file, target_);
}

AtomicFile::~AtomicFile() {
    if (buffer_.file != nullptr) std::fclose(buffer_.file);
    if (!committed_ && !temp_.empty()) {
        std::error_code ignored;  // nothing more can be done about a temporary file left behind
        fs::remove(temp_, ignored);
    }
}

bool AtomicFile::commit() {
    if (!error_.empty()) return false;
    errno = 0;
    int failure = buffer_.failure;
    if (std::fflush(buffer_.file) != 0 && failure == 0) failure = errno;
    if (std::ferror(buffer_.file) && failure == 0) failure = EIO;
    if (failure == 0 && !temp_.empty()) failure = flushToDisk(buffer_.file);
    errno = 0;
    if (std::fclose(buffer_.file) != 0 && failure == 0) failure = errno;
    buffer_.file = nullptr;
    if (failure != 0) {
        error_ = reason(failure);
        return false;
    }
    if (temp_.empty()) {  // written straight into a device or a pipe: nothing to rename
        committed_ = true;
        return true;
    }
    std::error_code failed;
    if (fs::is_directory(target_, failed)) {
        error_ = "a folder is in the way";
        return false;
    }
    fs::rename(temp_, target_, failed);
    if (failed) {
        error_ = failed.message();
        return false;
    }
    committed_ = true;
    flushFolder(target_.parent_path());
    return true;
}

bool sameFile(const fs::path& a, const fs::path& b) {
    std::error_code failed;
    if (fs::exists(a, failed) && fs::exists(b, failed)) {
        const bool same = fs::equivalent(a, b, failed);
        if (!failed) return same;
    }
    std::string first = platform::utf8Path(fs::weakly_canonical(fs::absolute(a), failed).lexically_normal());
    std::string second = platform::utf8Path(fs::weakly_canonical(fs::absolute(b), failed).lexically_normal());
#if defined(_WIN32)
    // Windows file names are compared without regard to case.
    auto lower = [](std::string& text) {
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    };
    lower(first);
    lower(second);
#endif
    return first == second;
}

}  // namespace bench
