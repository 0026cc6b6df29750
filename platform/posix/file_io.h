// File reading of the POSIX profile services: a settings file read whole, within a bound. Every
// system call that can fail here goes through platform/posix/system_calls.h, the fault seam of the
// tests. Files are replaced through platform/file_write.h.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::fileio {

// The most of a file that is read: 16 MiB. Settings files are a few hundred bytes; the bound keeps
// a huge or endlessly growing file from taking the host's memory and time (a read of this much and
// the lookups in it take tens of milliseconds). Windows itself sets no size limit.
inline constexpr std::size_t kMaxFileSize = std::size_t{16} << 20;

enum class ReadResult {
    Whole,   // the file's bytes, all of them
    Cut,     // the file is larger than kMaxFileSize: its lines up to the last line ending within
             // the first kMaxFileSize bytes, as if the file ended there
    Failed,  // missing, not a regular file, or unreadable; the text is empty
};

// Reads a regular file. Anything else (a folder, a named pipe, a device) is never opened, so the
// call neither blocks nor wakes a device; a read error anywhere gives Failed, never part of a file.
// When info is given it receives the file's status.
ReadResult readWholeFile(const char* path, std::string& text, struct stat* info = nullptr);

}  // namespace platform::fileio
