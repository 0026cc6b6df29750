// The keyboard a plug-in reads, and the program's path and kind, on Windows. See
// tools/host/plugin_library.h and tools/host/library_format.h.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstring>
#include <string>

#include "tools/host/library_format.h"
#include "tools/host/plugin_library.h"

namespace host {

void setKeyDown(int virtualKey, bool down) {
    if (virtualKey < 0 || virtualKey > 255) return;
    BYTE state[256];
    GetKeyboardState(state);
    state[virtualKey] = down ? 0x80 : 0x00;
    SetKeyboardState(state);
}

void setKeyState(int virtualKey, unsigned char state) {
    if (virtualKey < 0 || virtualKey > 255) return;
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[virtualKey] = state;
    SetKeyboardState(keys);
}

void releaseAllKeys() {
    BYTE state[256] = {};
    SetKeyboardState(state);
}

HostKind thisProgram() { return {true, sizeof(void*) == 8}; }

std::string executablePath() {
    // GetModuleFileNameA cuts a long path to the buffer and says so by filling it completely;
    // grow the buffer until the whole path fits.
    std::string path(MAX_PATH, '\0');
    while (path.size() <= 65536) {
        const DWORD size = static_cast<DWORD>(path.size());
        const DWORD length = GetModuleFileNameA(nullptr, path.data(), size);
        if (length == 0) return {};
        if (length < size) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
    return {};
}

}  // namespace host
