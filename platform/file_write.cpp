// The parts of FileReplace that both systems share: the temporary file's name, the buffer and the
// order of the steps. See platform/file_write.h; each system's steps are in posix/ and win32/.
#include "platform/file_write.h"

#include <atomic>
#include <utility>

namespace platform {

namespace {

// What write() gathers before it goes to the system: small pieces (a line of a CSV) cost a copy,
// large ones (a whole settings file or recording) go straight through.
constexpr std::size_t kBufferSize = std::size_t{64} << 10;

}  // namespace

std::string FileReplace::temporaryPrefix(std::string_view fileName) {
    // Cut so that the whole name stays within the 255 bytes (or UTF-16 units) a file name may
    // have, and never inside a UTF-8 sequence.
    std::size_t length = fileName.size() < 200 ? fileName.size() : 200;
    while (length > 0 && length < fileName.size() &&
           (static_cast<unsigned char>(fileName[length]) & 0xC0) == 0x80)
        --length;
    std::string prefix = ".";
    prefix.append(fileName.substr(0, length)).append(".tmp");
    return prefix;
}

std::uint64_t FileReplace::writerOf(std::string_view afterPrefix) {
    // "<pid>.<n>", both in decimal digits; anything else is no temporary file of ours.
    const std::size_t dot = afterPrefix.find('.');
    if (dot == 0 || dot == std::string_view::npos || dot > 9 || dot + 1 == afterPrefix.size()) return 0;
    std::uint64_t pid = 0;
    for (std::size_t i = 0; i < afterPrefix.size(); ++i) {
        if (i == dot) continue;
        const char c = afterPrefix[i];
        if (c < '0' || c > '9') return 0;
        if (i < dot) pid = pid * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return pid;
}

std::uint64_t FileReplace::writerOfLeftover(std::string_view entry, std::string_view name,
                                            std::string_view ending) {
    if (!name.empty()) {
        const std::string prefix = temporaryPrefix(name);
        if (entry.size() <= prefix.size() || entry.substr(0, prefix.size()) != prefix) return 0;
        return writerOf(entry.substr(prefix.size()));
    }
    // ".<name>.tmp<pid>.<n>" with a name that ends in ending; the writer's part holds no ".tmp".
    const std::size_t tmp = entry.rfind(".tmp");
    if (entry.size() < 2 || entry[0] != '.' || tmp == std::string_view::npos || tmp < 1 + ending.size())
        return 0;
    if (entry.substr(1, tmp - 1).substr(tmp - 1 - ending.size()) != ending) return 0;
    return writerOf(entry.substr(tmp + 4));
}

std::uint64_t FileReplace::nextNumber() {
    // A counter keeps two names of one process apart; the system's bits make the name unguessable.
    // Mixed (splitmix64), so that neither shows through.
    static std::atomic<std::uint64_t> counter{0};
    std::uint64_t z = entropy() + (++counter) * 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

void FileReplace::removeLeftovers(const std::string& folder, std::string_view ending) {
    if (ending.empty()) return;  // every file of every target: not what anyone means
    std::string prefix = folder;
    if (!prefix.empty() && prefix.back() != '/' && prefix.back() != '\\') prefix += '/';
    removeStale(prefix, {}, ending);
}

FileReplace::FileReplace(const std::string& target, NonFileTarget nonFile) : target_(target) {
    if (target_.empty()) {
        fail("no file is named");
        return;
    }
    open(nonFile);
}

FileReplace::~FileReplace() {
    if (!finished_) discard();
}

void FileReplace::fail(std::string reason) {
    if (error_.empty()) error_ = reason.empty() ? std::string("failed") : std::move(reason);
    discard();
    finished_ = true;
    buffer_.clear();
    buffer_.shrink_to_fit();
}

bool FileReplace::sendBuffer() {
    const bool sent = buffer_.empty() || send(buffer_.data(), buffer_.size());
    buffer_.clear();
    return sent;
}

bool FileReplace::write(const void* data, std::size_t size) {
    if (failed() || finished_) return false;
    const char* bytes = static_cast<const char*>(data);
    if (buffer_.size() + size <= kBufferSize) {
        if (buffer_.capacity() < kBufferSize) buffer_.reserve(kBufferSize);
        buffer_.append(bytes, size);
        return true;
    }
    if (!sendBuffer()) return false;
    if (size >= kBufferSize) return send(bytes, size);
    buffer_.append(bytes, size);
    return true;
}

bool FileReplace::commit() { return commitInto(nullptr); }

bool FileReplace::commit(GrowingFile& keep) { return commitInto(&keep); }

bool FileReplace::commitInto(GrowingFile* keep) {
    if (!finished_ && sendBuffer()) {
        finish(keep);
        if (!failed()) committed_ = true;
        finished_ = true;
    }
    return committed_;
}

GrowingFile::~GrowingFile() { close(); }

bool GrowingFile::add(std::string_view text) {
    if (!isOpen()) {
        if (error_.empty()) error_ = "the file is not open";
        return false;
    }
    if (sendAndSync(text)) {
        size_ += text.size();
        error_.clear();
        return true;
    }
    error_ = lastReason();
    // Whatever part of the text reached the file goes again, so the next addition follows the last
    // whole one; a file that cannot be cut back would hold a torn piece in its middle.
    if (!cutBack()) {
        error_ += "; the file cannot be cut back to its last whole addition and is closed";
        close();
    }
    return false;
}

void FileReplace::handOver(GrowingFile& keep) {
    keep.close();
    keep.handle_ = handle_;
    keep.size_ = written_;
    keep.error_.clear();
    handle_ = -1;
}

bool replaceFile(const std::string& path, std::string_view contents, NonFileTarget nonFile) {
    FileReplace file(path, nonFile);
    file.write(contents);
    return file.commit();
}

}  // namespace platform
