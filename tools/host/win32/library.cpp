// The keyboard a plug-in reads, and the program's path and arguments, on Windows. See
// tools/host/plugin_library.h.
#include "platform/win32/internal.h"  // first: windows.h, which shellapi.h needs

#include <shellapi.h>

#include <string>
#include <vector>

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

std::string executablePath() { return platform::win32::moduleFileName(nullptr); }

std::vector<std::string> programArguments(int argc, char** argv) {
    // argv holds the arguments in the 8-bit code page, with '?' for every letter outside it; the
    // system's wide command line holds them whole. Split as the system splits it; should that ever
    // count otherwise than the runtime did, argv is taken, converted from the code page.
    std::vector<std::string> arguments;
    int count = 0;
    if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        if (count == argc) {
            for (int i = 0; i < count; ++i) arguments.push_back(platform::win32::narrow(wide[i]));
        }
        LocalFree(wide);
    }
    if (static_cast<int>(arguments.size()) == argc) return arguments;
    arguments.clear();
    for (int i = 0; i < argc; ++i) {
        arguments.push_back(platform::win32::narrow(platform::win32::widenAnsi(argv[i])));
    }
    return arguments;
}

}  // namespace host
