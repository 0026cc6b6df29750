// UTF-8 paths in the forms the wide file and profile services take at any length. See
// platform/win32/internal.h.
#include "platform/win32/internal.h"

namespace platform::win32 {
namespace {

bool hasPrefix(std::wstring_view path, std::wstring_view prefix) {
    return path.substr(0, prefix.size()) == prefix;
}

// Already in a form the system takes at any length: "\\?\C:\...", "\\?\UNC\...", "\\.\device".
bool isVerbatim(std::wstring_view path) { return hasPrefix(path, L"\\\\?\\") || hasPrefix(path, L"\\\\.\\"); }

// Asks a path service of the system that fills a buffer: fill(buffer, size) returns the length it
// wrote, or the size it needs (terminating zero included) when the buffer is too small, or 0 when
// it fails. Nothing when it fails or keeps asking for more.
template <class Fill>
std::optional<std::wstring> askForPath(const Fill& fill) {
    std::wstring result(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 3; ++attempt) {
        const DWORD length = fill(result.data(), static_cast<DWORD>(result.size()));
        if (length == 0) return std::nullopt;
        if (length < result.size()) {
            result.resize(length);
            return result;
        }
        result.resize(length);
    }
    return std::nullopt;
}

// The full path, with "." and ".." resolved and every '/' made a backslash; the path as it is when
// the system cannot make it whole.
std::wstring fullPath(const std::wstring& path) {
    return askForPath([&](wchar_t* buffer, DWORD size) {
               return GetFullPathNameW(path.c_str(), size, buffer, nullptr);
           })
        .value_or(path);
}

// The inverse of verbatimPath, for a path that fits without the prefix.
std::wstring plain(const std::wstring& path) {
    if (hasPrefix(path, L"\\\\?\\UNC\\")) return L"\\\\" + path.substr(8);
    if (hasPrefix(path, L"\\\\?\\")) return path.substr(4);
    return path;
}

// The short (8.3) form of an existing folder, given and returned verbatim; empty where the system
// has none to give.
std::wstring shortFolder(const std::wstring& folder) {
    return askForPath(
               [&](wchar_t* buffer, DWORD size) { return GetShortPathNameW(folder.c_str(), buffer, size); })
        .value_or(std::wstring());
}

}  // namespace

// "C:\x" -> "\\?\C:\x", "\\server\share\x" -> "\\?\UNC\server\share\x".
std::wstring verbatimPath(const std::wstring& path) {
    if (isVerbatim(path)) return path;
    const std::wstring full = fullPath(path);
    if (isVerbatim(full)) return full;
    if (hasPrefix(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::wstring systemPath(std::string_view utf8) {
    const std::wstring path = widen(utf8);
    if (path.size() < MAX_PATH) return path;
    return verbatimPath(path);
}

std::optional<std::wstring> profilePath(std::string_view utf8) {
    const std::wstring path = widen(utf8);
    if (path.size() < MAX_PATH) return path;
    const std::wstring whole = verbatimPath(path);
    const std::size_t slash = whole.find_last_of(L'\\');
    const std::wstring folder = shortFolder(whole.substr(0, slash));
    if (folder.empty()) return std::nullopt;
    // Only the folder is shortened: the file itself may not exist yet.
    const std::wstring shortened = plain(folder) + whole.substr(slash);
    if (shortened.size() >= MAX_PATH || isVerbatim(shortened)) return std::nullopt;
    return shortened;
}

}  // namespace platform::win32
