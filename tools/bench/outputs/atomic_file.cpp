// See tools/bench/outputs/atomic_file.h. The replace itself is the platform's one
// (platform/file_write.h); what the bench adds is the stream, the missing folders it makes, and a
// folder in the way said before a run.
#include "tools/bench/outputs/atomic_file.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "platform/paths.h"
#include "tools/bench/process.h"

namespace fs = std::filesystem;

namespace bench {

std::streamsize AtomicFile::Buffer::xsputn(const char* data, std::streamsize size) {
    if (file == nullptr || !file->write(data, static_cast<std::size_t>(size))) return 0;
    return size;
}

AtomicFile::Buffer::int_type AtomicFile::Buffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

AtomicFile::AtomicFile(const fs::path& target) {
    const fs::path absolute = fs::absolute(target);
    const std::string path = platform::utf8Path(absolute);
    // A device or a pipe (/dev/null, NUL, a named pipe, a process substitution) has no contents to
    // keep and cannot be replaced by a file: what is written goes straight into it.
    file_.emplace(path, platform::NonFileTarget::WriteInto);
    if (file_->failed()) {
        // The output's folder is made when it is missing (the platform makes none), and the
        // replace tried again; a folder in the target's place stays refused, before the run.
        std::error_code failed;
        const fs::path folder = absolute.parent_path();
        if (!fs::exists(folder, failed)) {
            fs::create_directories(folder, failed);
            if (failed) {
                error_ = "cannot make the folder " + platform::utf8Path(folder) + ": " + failed.message();
                file_.reset();
                return;
            }
            file_.reset();
            file_.emplace(path, platform::NonFileTarget::WriteInto);
        }
    }
    if (file_->failed()) {
        error_ = file_->error();
        file_.reset();
        return;
    }
    buffer_.file = &*file_;
}

AtomicFile::~AtomicFile() = default;  // the replace removes its temporary file unless committed

bool AtomicFile::commit() {
    if (!file_) return false;
    if (!file_->commit()) {
        error_ = file_->error();
        return false;
    }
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
    if (fileNamesIgnoreCase()) {
        auto lower = [](std::string& text) {
            std::transform(text.begin(), text.end(), text.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        };
        lower(first);
        lower(second);
    }
    return first == second;
}

}  // namespace bench
