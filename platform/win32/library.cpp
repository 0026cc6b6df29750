// Loading a library on Windows. See platform/library.h.
#include "platform/library.h"

#include <cstring>

#include "platform/win32/internal.h"

namespace platform {

ProgramKind thisProgram() { return {true, sizeof(void*) == 8}; }

void* loadLibrary(const std::string& path, std::string* error) {
    // A library that is damaged or lacks a DLL it needs must not stop the host on a dialog: the
    // failure comes back as an error code instead, for this thread and this call only.
    DWORD previousMode = 0;
    const bool quiet =
        SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previousMode) != 0;
    HMODULE library = LoadLibraryW(win32::systemPath(path).c_str());
    const DWORD code = GetLastError();
    if (quiet) SetThreadErrorMode(previousMode, nullptr);
    if (library == nullptr && error) {
        wchar_t text[512] = {};
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                       sizeof text / sizeof text[0], nullptr);
        const std::string reason = win32::narrow(text);
        *error = "cannot load " + path + " (error " + std::to_string(code) + ")" +
                 (reason.empty() ? "" : ": ") + reason;
        while (!error->empty() && (error->back() == '\n' || error->back() == '\r')) error->pop_back();
    }
    return library;
}

void* findSymbol(void* library, const char* name) {
    FARPROC symbol = GetProcAddress(static_cast<HMODULE>(library), name);
    void* address = nullptr;
    static_assert(sizeof(address) == sizeof(symbol));
    std::memcpy(&address, &symbol, sizeof(address));
    return address;
}

void unloadLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

}  // namespace platform
