// The bench's output files, through the platform's file replace (platform/file_write.h): written
// beside the target and renamed over it when complete, so a write that fails (a full disk, a size
// limit, an interruption) leaves the target as it was, and says why it failed. A target that is a
// link has the file it leads to replaced; one that is a device or a pipe is written straight into.
// And the test that an output would not overwrite one of the inputs.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>

#include "platform/file_write.h"

namespace bench {

class AtomicFile {
public:
    // Makes the target's folder if missing and opens a temporary file beside the target (or opens
    // the target itself, when it is a device or a pipe). On failure (a folder in the way, a folder
    // that cannot be written), error() says why and stream() discards what is written.
    explicit AtomicFile(const std::filesystem::path& target);
    // Removes the temporary file unless commit() succeeded.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    std::ostream& stream() { return stream_; }
    // Completes the file, puts it on the disk and renames it over the target, keeping the old
    // file's owner and permissions; false with error() set when any step of the write failed.
    bool commit();
    const std::string& error() const { return error_; }

private:
    class Buffer : public std::streambuf {
    public:
        platform::FileReplace* file = nullptr;  // null when the output could not be opened

    protected:
        std::streamsize xsputn(const char* data, std::streamsize size) override;
        int_type overflow(int_type c) override;
    };
    std::optional<platform::FileReplace> file_;
    Buffer buffer_;
    std::ostream stream_{&buffer_};
    std::string error_;
};

// Whether two paths name the same file: by identity when both exist (links and different
// spellings included), else by their absolute form with links in the folders resolved.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace bench
