// The keyboard a plug-in reads, and the program's path and kind, on Linux. See
// tools/host/plugin_library.h and tools/host/library_format.h.
#include <cstring>
#include <filesystem>
#include <system_error>

#include "tools/host/library_format.h"
#include "tools/host/plugin_library.h"

namespace {
unsigned char keyboard[256];
}

// The plug-ins look this up in the process when they load and call it once per frame.
extern "C" __attribute__((visibility("default"))) int HostGetKeyboardState(unsigned char state[256]) {
    std::memcpy(state, keyboard, sizeof keyboard);
    return 1;
}

namespace host {

void setKeyDown(int virtualKey, bool down) {
    if (virtualKey < 0 || virtualKey > 255) return;
    keyboard[virtualKey] = down ? 0x80 : 0x00;
}

void setKeyState(int virtualKey, unsigned char state) {
    if (virtualKey < 0 || virtualKey > 255) return;
    keyboard[virtualKey] = state;
}

void releaseAllKeys() { std::memset(keyboard, 0, sizeof keyboard); }

HostKind thisProgram() { return {false, sizeof(void*) == 8}; }

std::string executablePath() {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

}  // namespace host
