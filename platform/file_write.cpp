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

unsigned FileReplace::nextNumber() {
    static std::atomic<unsigned> counter{0};
    return ++counter;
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

bool FileReplace::commit() {
    if (!finished_ && sendBuffer()) {
        finish();
        if (!failed()) committed_ = true;
        finished_ = true;
    }
    return committed_;
}

bool replaceFile(const std::string& path, std::string_view contents, NonFileTarget nonFile) {
    FileReplace file(path, nonFile);
    file.write(contents);
    return file.commit();
}

}  // namespace platform
