// Text conversions for the Windows side: UTF-8 paths and ANSI INI texts to UTF-16 and back. See
// platform/win32/internal.h.
#include "platform/win32/internal.h"

namespace platform::win32 {
namespace {

// No flags, as the system's own 8-bit services convert: invalid input gives the replacement (or the
// code page's default) character, and every byte of a single-byte code page maps to a character and
// back.
std::wstring toWide(UINT codePage, std::string_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), length);
    return wide;
}

int bytesOf(UINT codePage, const wchar_t* text, int units, char* out, int room) {
    if (units <= 0) return 0;
    return WideCharToMultiByte(codePage, 0, text, units, out, room, nullptr, nullptr);
}

}  // namespace

std::wstring widen(std::string_view utf8) { return toWide(CP_UTF8, utf8); }

std::string narrow(std::wstring_view utf16) {
    const int units = static_cast<int>(utf16.size());
    const int length = bytesOf(CP_UTF8, utf16.data(), units, nullptr, 0);
    if (length <= 0) return {};
    std::string text(static_cast<std::size_t>(length), '\0');
    bytesOf(CP_UTF8, utf16.data(), units, text.data(), length);
    return text;
}

std::wstring widenAnsi(std::string_view text) { return toWide(CP_ACP, text); }

std::size_t narrowAnsiInto(std::wstring_view text, char* out, std::size_t room) {
    // In a single-byte code page every character is one byte and the first pass fits. Otherwise a
    // character takes at most three bytes (UTF-8 as the ANSI code page), so dropping a third of the
    // excess in characters never drops one that would have fitted.
    constexpr std::size_t kMost = 0x7FFFFFFF;  // what the system's conversions count in
    int units = static_cast<int>(text.size() < kMost ? text.size() : kMost);
    const int limit = static_cast<int>(room < kMost ? room : kMost);
    for (;;) {
        const int needed = bytesOf(CP_ACP, text.data(), units, nullptr, 0);
        if (needed <= 0) return 0;  // nothing left, or nothing the code page can say
        if (needed <= limit)
            return static_cast<std::size_t>(bytesOf(CP_ACP, text.data(), units, out, needed));
        units -= (needed - limit + 2) / 3;
        // Never half a surrogate pair: the character is dropped whole.
        if (units > 0 && IS_LOW_SURROGATE(text[static_cast<std::size_t>(units)]) &&
            IS_HIGH_SURROGATE(text[static_cast<std::size_t>(units) - 1]))
            --units;
    }
}

}  // namespace platform::win32
