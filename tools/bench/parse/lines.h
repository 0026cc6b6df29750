// Reading a scenario or a recording line by line in a fixed amount of memory: from text held in
// memory, or from a stream (a file, standard input) through one buffer, so that a recording of any
// length is read twice (checked, then run) without being held. And the words of a line, without
// its comment, as views into it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

class LineReader {
public:
    // The longest line read: far beyond any line of a scenario or a recording (an INI line of a
    // recording included), small enough to hold. A longer one ends the reading (see next()).
    static constexpr std::size_t kMaxLine = std::size_t{1} << 20;

    enum class Result {
        Line,     // a line: with its line ending, or the last one without (see torn())
        End,      // no more lines
        TooLong,  // a line longer than kMaxLine: nothing more is read
        Failed,   // the stream could not be read, or the copy (tee) not written: see error()
    };

    // Lines of text held in memory (which must outlive the reader).
    explicit LineReader(std::string_view text);
    // Lines of a stream from where it stands, at most `limit` bytes; with a tee, every byte read is
    // also written there (standard input kept for a second reading).
    explicit LineReader(std::FILE* in, std::uint64_t limit = std::numeric_limits<std::uint64_t>::max(),
                        std::FILE* tee = nullptr);

    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The next line, without its line ending ("\n", or "\r\n"); valid until the next call.
    Result next(std::string_view& line);
    // The number of the line last given (1 for the first).
    int number() const { return number_; }
    // Whether the line last given had no line ending: the last line of the text.
    bool torn() const { return torn_; }
    // The bytes from the start up to the end of the line last given, its line ending included.
    std::uint64_t consumed() const { return consumed_; }
    const std::string& error() const { return error_; }

private:
    bool fill();

    std::FILE* in_ = nullptr;
    std::FILE* tee_ = nullptr;
    std::uint64_t left_ = 0;  // bytes the stream may still give
    std::vector<char> buffer_;
    const char* begin_ = nullptr;  // the unread part of the text or the buffer
    const char* end_ = nullptr;
    bool eof_ = false;
    int number_ = 0;
    bool torn_ = false;
    std::uint64_t consumed_ = 0;
    std::string error_;
};

// The words of a line (separated by blanks and tabs) up to its comment ('#' at the start of the
// line or after a blank), as views into the line; `words` is reused, so a line read this way
// allocates nothing once the vector has grown.
void splitWords(std::string_view line, std::vector<std::string_view>& words);

}  // namespace bench
