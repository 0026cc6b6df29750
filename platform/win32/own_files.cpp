// A plug-in's log on Windows, through the wide services. See platform/own_files.h.
#include "platform/own_files.h"

#include <ctime>

#include "platform/win32/internal.h"

namespace platform {

bool appendToFile(const std::string& path, const std::string& text) {
    HANDLE file = CreateFileW(win32::widen(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    // A device at the name ("NUL", a console) is refused before a byte is written.
    bool written = GetFileType(file) == FILE_TYPE_DISK;
    std::size_t done = 0;
    while (written && done < text.size()) {
        const std::size_t chunk = text.size() - done > 0x10000000 ? 0x10000000 : text.size() - done;
        DWORD wrote = 0;
        written =
            WriteFile(file, text.data() + done, static_cast<DWORD>(chunk), &wrote, nullptr) && wrote > 0;
        done += wrote;
    }
    return CloseHandle(file) != 0 && written;
}

std::string localTime(const char* format) {
    const std::time_t now = std::time(nullptr);
    char text[64];
    // The Windows runtime keeps localtime's result per thread, so the call is safe on any thread.
    const std::tm* local = std::localtime(&now);
    if (local == nullptr || std::strftime(text, sizeof text, format, local) == 0) return "?";
    return text;
}

}  // namespace platform
