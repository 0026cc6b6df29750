// See platform/posix/system_calls.h: the plain system calls.
#include "platform/posix/system_calls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace platform::sys {

// Each wrapper passes its arguments straight to the call it is named after and returns that call's
// result unchanged, so errors still come back as -1 with errno set.
int openFile(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t readFile(int fd, void* data, std::size_t size) { return ::read(fd, data, size); }
ssize_t writeFile(int fd, const void* data, std::size_t size) { return ::write(fd, data, size); }
int syncFile(int fd) { return ::fsync(fd); }
int truncateFile(int fd, off_t length) { return ::ftruncate(fd, length); }
int closeFile(int fd) { return ::close(fd); }
// std::rename is the C library's rename, which on POSIX replaces an existing target.
int renameFile(const char* from, const char* to) { return std::rename(from, to); }
// Acts on the open descriptor, so the file already opened gets the owner, whatever the path names
// by then.
int changeOwner(int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); }
int changeMode(int fd, mode_t mode) { return ::fchmod(fd, mode); }

}  // namespace platform::sys
