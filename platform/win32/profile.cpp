// The Windows profile services, through their wide forms. See platform/profile.h.
//
// The path is UTF-8 and reaches the services as UTF-16, so a folder named in any script works. The
// texts (section, key, value, fallback) are byte strings in the ANSI code page, as the files hold
// them: they are converted from that code page and back exactly as the 8-bit services convert
// them, so the files' bytes and the values read are those the 8-bit services give.
#include "platform/profile.h"

#include <optional>

#include "platform/win32/internal.h"

namespace platform {
namespace {

// A text argument in the ANSI code page; null stays null (it means "every section", "delete").
class AnsiText {
public:
    explicit AnsiText(const char* text) {
        if (text != nullptr) wide_ = win32::widenAnsi(text);
    }
    const wchar_t* get() const { return wide_ ? wide_->c_str() : nullptr; }

private:
    std::optional<std::wstring> wide_;
};

// The path in the form the services take; a null path is passed on as null (the services then use
// win.ini). A path they cannot reach (see win32::profilePath) is never passed on: reads give the
// fallback, writes fail.
class ProfilePath {
public:
    explicit ProfilePath(const char* path) : given_(path != nullptr) {
        if (given_) wide_ = win32::profilePath(path);
    }
    bool reachable() const { return !given_ || wide_.has_value(); }
    const wchar_t* get() const { return wide_ ? wide_->c_str() : nullptr; }

private:
    bool given_;
    std::optional<std::wstring> wide_;
};

}  // namespace

std::uint32_t profileString(const char* section, const char* key, const char* fallback, char* out,
                            std::uint32_t size, const char* path) {
    if (out == nullptr || size == 0) return 0;  // nothing fits, and the buffer is not touched
    const ProfilePath file(path);
    // As the 8-bit service does: the wide one fills a buffer of as many characters as out has
    // bytes, and what it gives is converted to the code page and cut to size - 1 bytes. Lists of
    // names pass their inner zeros through the conversion.
    std::wstring buffer;
    if (file.reachable()) {
        buffer.assign(size, L'\0');
        const DWORD length =
            GetPrivateProfileStringW(AnsiText(section).get(), AnsiText(key).get(), AnsiText(fallback).get(),
                                     buffer.data(), size, file.get());
        buffer.resize(length < size ? length : size - 1);
    } else if (fallback != nullptr) {
        buffer = win32::widenAnsi(fallback);
    }
    const std::size_t bytes = win32::narrowAnsiInto(buffer, out, size - 1);
    out[bytes] = '\0';
    return static_cast<std::uint32_t>(bytes);
}

std::string profileUtf8(const char* section, const char* key, const char* fallback, const char* path) {
    const ProfilePath file(path);
    if (!file.reachable()) return fallback != nullptr ? fallback : "";
    std::optional<std::wstring> wideFallback;
    if (fallback != nullptr) wideFallback = win32::widen(fallback);
    const wchar_t* fallbackText = wideFallback ? wideFallback->c_str() : nullptr;
    // A value that fills the buffer may have been cut: read it again into a larger one.
    std::wstring value(256, L'\0');
    for (;;) {
        const auto size = static_cast<DWORD>(value.size());
        const DWORD length = GetPrivateProfileStringW(AnsiText(section).get(), AnsiText(key).get(),
                                                      fallbackText, value.data(), size, file.get());
        if (length + 1 < size || size >= kMostProfileText) {
            value.resize(length < size ? length : size - 1);
            return win32::narrow(value);
        }
        value.resize(value.size() * 4);
    }
}

std::int32_t profileInt(const char* section, const char* key, std::int32_t fallback, const char* path) {
    const ProfilePath file(path);
    if (!file.reachable()) return fallback;
    // The service returns the 32 bits as unsigned; they are the signed value (two's complement).
    return static_cast<std::int32_t>(
        GetPrivateProfileIntW(AnsiText(section).get(), AnsiText(key).get(), fallback, file.get()));
}

bool writeProfileString(const char* section, const char* key, const char* value, const char* path) {
    const ProfilePath file(path);
    if (!file.reachable()) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    // A file the service creates is written in the ANSI code page (no byte-order mark), as the
    // 8-bit service writes it; an existing file keeps its encoding.
    return WritePrivateProfileStringW(AnsiText(section).get(), AnsiText(key).get(), AnsiText(value).get(),
                                      file.get()) != FALSE;
}

bool fileExists(const char* path) {
    if (path == nullptr) return false;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(win32::systemPath(path).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return true;
}

}  // namespace platform
