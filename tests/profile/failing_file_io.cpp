// See failing_file_io.h. Defines the functions of platform/posix/system_calls.h, so the linker
// takes these and not the library's.
#include "profile/failing_file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <set>

#include "platform/posix/system_calls.h"

namespace failing_file_io {
namespace {

Call armed = Call::None;
int remaining = 0;
int errorNumber = 0;
bool hasFired = false;
bool onNewContents = false;
std::set<int> writtenFiles;  // descriptors open for writing

// Whether this call is the one to fail; sets errno when it is. newContents: the call is a step of
// putting new contents on the disk.
bool failsNow(Call call, bool newContents) {
    if (armed != call || --remaining > 0) return false;
    armed = Call::None;
    hasFired = true;
    onNewContents = newContents;
    errno = errorNumber;
    return true;
}

bool isWritten(int fd) { return writtenFiles.count(fd) > 0; }

}  // namespace

void failAt(Call call, int countdown, int error) {
    armed = call;
    remaining = countdown;
    errorNumber = error;
    hasFired = false;
    onNewContents = false;
}

void disarm() { armed = Call::None; }

bool fired() { return hasFired; }

bool firedOnNewContents() { return hasFired && onNewContents; }

}  // namespace failing_file_io

namespace platform::sys {

using failing_file_io::Call;
using failing_file_io::failsNow;
using failing_file_io::isWritten;

int openFile(const char* path, int flags, mode_t mode) {
    const bool forWriting = (flags & (O_WRONLY | O_RDWR)) != 0;
    if (failsNow(Call::Open, forWriting)) return -1;
    const int fd = ::open(path, flags, mode);
    if (fd >= 0 && forWriting) failing_file_io::writtenFiles.insert(fd);
    return fd;
}

// Reads and writes move half of what is asked at a time (at least one byte), so that the callers'
// loops over short transfers are exercised and a failure can come after some bytes moved.
ssize_t readFile(int fd, void* data, std::size_t size) {
    if (failsNow(Call::Read, false)) return -1;
    return ::read(fd, data, size > 1 ? size / 2 : size);
}

ssize_t writeFile(int fd, const void* data, std::size_t size) {
    if (failsNow(Call::Write, true)) return -1;
    return ::write(fd, data, size > 1 ? size / 2 : size);
}

int syncFile(int fd) { return failsNow(Call::Sync, isWritten(fd)) ? -1 : ::fsync(fd); }

int truncateFile(int fd, off_t length) {
    return failsNow(Call::Truncate, isWritten(fd)) ? -1 : ::ftruncate(fd, length);
}

int closeFile(int fd) {
    const bool written = isWritten(fd);
    failing_file_io::writtenFiles.erase(fd);
    const int result = ::close(fd);  // the descriptor is released either way, as close(2) does
    return failsNow(Call::Close, written) ? -1 : result;
}

int renameFile(const char* from, const char* to) {
    return failsNow(Call::Rename, true) ? -1 : std::rename(from, to);
}

int changeOwner(int fd, uid_t owner, gid_t group) {
    return failsNow(Call::ChangeOwner, false) ? -1 : ::fchown(fd, owner, group);
}

int changeMode(int fd, mode_t mode) { return failsNow(Call::ChangeMode, false) ? -1 : ::fchmod(fd, mode); }

}  // namespace platform::sys
