// See tools/bench/parse/lines.h.
#include "tools/bench/parse/lines.h"

#include <cerrno>
#include <cstring>

namespace bench {
namespace {

// The stream is read in pieces of this size; the buffer holds a piece beside the longest line.
constexpr std::size_t kPiece = std::size_t{1} << 18;

}  // namespace

LineReader::LineReader(std::string_view text)
    : begin_(text.data()), end_(text.data() + text.size()), eof_(true) {}

LineReader::LineReader(std::FILE* in, std::uint64_t limit, std::FILE* tee)
    : in_(in), tee_(tee), left_(limit), buffer_(kMaxLine + kPiece) {
    begin_ = end_ = buffer_.data();
}

// Moves what is unread to the front of the buffer and reads one more piece after it. False when
// nothing more came (the end, or a failure: error() says which).
bool LineReader::fill() {
    if (eof_) return false;
    const std::size_t kept = static_cast<std::size_t>(end_ - begin_);
    if (kept > 0 && begin_ != buffer_.data()) std::memmove(buffer_.data(), begin_, kept);
    begin_ = buffer_.data();
    end_ = begin_ + kept;
    std::size_t room = buffer_.size() - kept;
    if (room > left_) room = static_cast<std::size_t>(left_);
    if (room == 0) {
        eof_ = true;
        return false;
    }
    errno = 0;
    const std::size_t got = std::fread(buffer_.data() + kept, 1, room, in_);
    if (got < room) {
        if (std::ferror(in_)) {
            error_ = errno != 0 ? std::strerror(errno) : "a read error";
            eof_ = true;
            return false;
        }
        eof_ = true;
    }
    if (got > 0 && tee_ != nullptr && std::fwrite(buffer_.data() + kept, 1, got, tee_) != got) {
        error_ = errno != 0 ? std::strerror(errno) : "a write error";
        eof_ = true;
        return false;
    }
    left_ -= got;
    end_ += got;
    return got > 0;
}

LineReader::Result LineReader::next(std::string_view& line) {
    if (!error_.empty()) return Result::Failed;
    for (;;) {
        const auto* newline =
            static_cast<const char*>(std::memchr(begin_, '\n', static_cast<std::size_t>(end_ - begin_)));
        const std::size_t length = static_cast<std::size_t>((newline != nullptr ? newline : end_) - begin_);
        if (length > kMaxLine) return Result::TooLong;
        if (newline != nullptr || (eof_ && begin_ < end_)) {
            line = std::string_view(begin_, length);
            torn_ = newline == nullptr;
            begin_ += length + (torn_ ? 0 : 1);
            consumed_ += length + (torn_ ? 0 : 1);
            ++number_;
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            return Result::Line;
        }
        if (!fill()) {
            if (!error_.empty()) return Result::Failed;
            if (begin_ == end_) return Result::End;
        }
    }
}

void splitWords(std::string_view line, std::vector<std::string_view>& words) {
    words.clear();
    std::size_t i = 0;
    const std::size_t size = line.size();
    while (i < size) {
        while (i < size && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i == size || line[i] == '#') return;  // a comment: at the start, or after a blank
        const std::size_t start = i;
        while (i < size && line[i] != ' ' && line[i] != '\t') ++i;
        words.push_back(line.substr(start, i - start));
    }
}

}  // namespace bench
