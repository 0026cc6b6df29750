// See tools/bench/error.h.
#include "tools/bench/error.h"

#include <algorithm>

namespace bench {

std::string shown(std::string_view text, std::size_t limit) {
    std::size_t keep = std::min(text.size(), limit);
    // A UTF-8 sequence is kept whole or left out: a cut one would show as a broken character.
    while (keep < text.size() && keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) --keep;
    std::string result(text.substr(0, keep));
    for (char& c : result) {
        if ((c >= 0 && c < ' ') || c == 0x7F) c = '?';
    }
    if (keep < text.size()) result += "... (" + std::to_string(text.size()) + " bytes)";
    return result;
}

// Built by appending: GCC 12 warns falsely (-Wrestrict) of "'" + std::string.
std::string quoted(std::string_view text) {
    std::string result(1, '\'');
    result.append(shown(text));
    result.push_back('\'');
    return result;
}

std::string located(std::string_view file, int line, const std::string& message) {
    std::string result = shownName(file);
    if (line > 0) result.append(":").append(std::to_string(line));
    result.append(": ").append(message);
    return result;
}

BenchError::BenchError(int status, std::string message, std::string file, int line) : status_(status) {
    lines_.push_back(file.empty() ? std::move(message) : located(file, line, message));
}

BenchError::BenchError(int status, std::vector<std::string> lines)
    : status_(status), lines_(std::move(lines)) {
    if (lines_.empty()) lines_.emplace_back("error");
}

int worse(int a, int b) {
    const auto rank = [](int status) {
        return status == kIncomplete ? 1 : status == kPassed ? 0 : status + 1;
    };
    return rank(a) >= rank(b) ? a : b;
}

void refuse(const std::string& message) { throw BenchError(kBadInput, message); }

std::vector<std::string> printed(const BenchError& error) {
    if (error.lines().size() > 1) return error.lines();
    // A message that names its command ("bench ini: ...") or is a usage line stands as it is.
    const std::string& line = error.lines().front();
    if (line.starts_with("bench ") || line.starts_with("usage: ")) return {line};
    return {"bench: " + line};
}

void Diagnostics::add(int line, const std::string& message) {
    if (lines_.size() >= kMaxErrors) {
        stopped_ = true;
        return;
    }
    lines_.push_back(located(file_, line, message));
    blamed_.push_back(line);
}

bool Diagnostics::blamed(int line) const {
    return std::find(blamed_.begin(), blamed_.end(), line) != blamed_.end();
}

}  // namespace bench
