// The bench's one error path: every refusal is a BenchError carrying its exit status, and every
// text that came from a file or a file name reaches the terminal, the CSV, the chart and the JUnit
// report through shown(), which masks control bytes and clips long text. A scenario's many errors
// are collected by Diagnostics, which stops at a bounded count.
#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

// Exit statuses. With many scenarios, the worst status of any of them (see worse()).
enum Status : int {
    kPassed = 0,
    kFailed = 1,      // an expectation failed, or a replay differs from its recording
    kBadInput = 2,    // bad command line or scenario: nothing was run
    kBadLibrary = 3,  // the plug-in library could not be loaded or run
    kBadOutput = 4,   // a file could not be written: an output (the old file is kept), the private
                      // copy of the library, or standard output
    kIncomplete = 5,  // all held, but a recording is incomplete: one replayed lost records or never
                      // ended, or the one --record wrote lost records
};

// The worse of two statuses, from the worst: 4, 3, 2, 1, 5, 0. An incomplete recording ranks just
// above a pass: any failure or error among many scenarios shows through it.
int worse(int a, int b);

// The longest piece of a file quoted in a message; longer text is clipped with "... (N bytes)".
inline constexpr std::size_t kMaxQuoted = 60;
// File names are clipped later: a path is long before it is hostile.
inline constexpr std::size_t kMaxShownName = 240;

// Text from a file, or a file name, as it may be shown anywhere: control bytes (and DEL) as '?',
// clipped to at most `limit` bytes (never inside a UTF-8 sequence) with "... (N bytes)" after.
std::string shown(std::string_view text, std::size_t limit = kMaxQuoted);
// shown() in single quotes, as messages quote a word. (The overloads for std::string are chosen over
// std::quoted, which argument-dependent lookup would otherwise find for a std::string.)
std::string quoted(std::string_view text);
inline std::string quoted(const std::string& text) { return quoted(std::string_view(text)); }
inline std::string quoted(std::string& text) { return quoted(std::string_view(text)); }
// A file name as messages show it.
inline std::string shownName(std::string_view name) { return shown(name, kMaxShownName); }

// "FILE:LINE: message" (line 0: "FILE: message"), the file name shown.
std::string located(std::string_view file, int line, const std::string& message);

class BenchError : public std::exception {
public:
    // A refusal with its status; file and line say where, when it concerns a line of a file.
    BenchError(int status, std::string message, std::string file = {}, int line = 0);
    // Several lines at once (a scenario's errors, then the bench's summary line).
    BenchError(int status, std::vector<std::string> lines);

    int status() const { return status_; }
    // The lines the printer shows: one "FILE:LINE: message", or each of a list.
    const std::vector<std::string>& lines() const { return lines_; }
    const char* what() const noexcept override { return lines_.front().c_str(); }

private:
    int status_;
    std::vector<std::string> lines_;
};

// Throws a BenchError of status kBadInput. The parsers call it for the line they read; the caller
// that knows the file and line adds them (see Diagnostics::take).
[[noreturn]] void refuse(const std::string& message);

// The one printer's lines for an error: a single message after "bench: " (unless it names its
// command, "bench ini: ...", or is a usage line), a list (a scenario's errors and the bench's
// summary of them) as it is.
std::vector<std::string> printed(const BenchError& error);

// The errors of one file, in order, up to kMaxErrors: a binary or mangled file gives a screenful,
// not a flood.
class Diagnostics {
public:
    static constexpr std::size_t kMaxErrors = 20;
    explicit Diagnostics(std::string file) : file_(std::move(file)) {}
    // Adds "FILE:LINE: message"; past the cap, notes that the rest was not read.
    void add(int line, const std::string& message);
    // Whether the cap was reached: the caller stops reading.
    bool stopped() const { return stopped_; }
    bool empty() const { return lines_.empty(); }
    // The lines blamed so far, so that a whole-file check does not blame one again.
    bool blamed(int line) const;
    std::vector<std::string>& lines() { return lines_; }
    const std::vector<std::string>& lines() const { return lines_; }

private:
    std::string file_;
    std::vector<std::string> lines_;
    std::vector<int> blamed_;
    bool stopped_ = false;
};

}  // namespace bench
