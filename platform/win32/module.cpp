// The library's path and the notice, on Windows. See platform/module.h.
#include "platform/module.h"

#include "platform/win32/internal.h"

namespace platform {

HINSTANCE win32::moduleHandle = nullptr;

std::string win32::moduleFileName(HMODULE module) {
    // The wide service gives the path in any script (the 8-bit one puts '?' for letters outside the
    // code page). It cuts a long path to the buffer and says so by filling it completely; grow the
    // buffer until the whole path fits.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = static_cast<DWORD>(path.size());
        const DWORD length = GetModuleFileNameW(module, path.data(), size);
        if (length == 0) return {};
        if (length < size) {
            path.resize(length);
            return narrow(path);
        }
        if (path.size() >= 65536) return {};
        path.resize(path.size() * 2);
    }
}

std::string modulePath() { return win32::moduleFileName(win32::moduleHandle); }

void showNotice(const std::string& text) {
    // The owner argument is the module handle, as the plug-ins have always passed it; where the
    // system refuses it as a window, the call returns at once and start-up goes on.
    MessageBoxW(reinterpret_cast<HWND>(win32::moduleHandle), win32::widen(text).c_str(), L"", 0);
}

}  // namespace platform
