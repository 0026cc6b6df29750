// The host side of the plug-in boundary: loads a plug-in library by its path and calls its sixteen
// entry points as the simulator does. Used by the bench and by the tests that drive a built library.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "frame/entry_table.h"

namespace host {

using frame::EntryPoints;

class PluginLibrary {
public:
    // Loads the library (path in UTF-8) and resolves all sixteen entry points. On failure returns null and
    // says why in *error: the loader's message, or the names of the entry points the library lacks.
    static std::unique_ptr<PluginLibrary> open(const std::string& path, std::string* error);

    // Unloads the library, which runs its shutdown work.
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    const EntryPoints& api() const { return api_; }

private:
    explicit PluginLibrary(void* handle) : handle_(handle) {}
    void* handle_;
    EntryPoints api_{};
};

// Sets a key of the keyboard that a plug-in reads in its next frame (virtual-key code, down or up).
// On Linux this drives HostGetKeyboardState, which every program linking this library provides
// (the program must export its symbols: ENABLE_EXPORTS); on Windows it sets the calling thread's
// keyboard state with SetKeyboardState.
void setKeyDown(int virtualKey, bool down);
void releaseAllKeys();
// Sets the whole state byte of a key (bit 0x80: down; the low bit: toggled), as a recording holds it.
void setKeyState(int virtualKey, unsigned char state);

// The full path of the running program as UTF-8, empty if the system cannot tell.
std::string executablePath();

// The program's arguments as UTF-8, argv[0] included: main's argc and argv on Linux; on Windows the
// same arguments taken from the system's wide command line, since argv has lost every letter
// outside the 8-bit code page.
std::vector<std::string> programArguments(int argc, char** argv);

}  // namespace host
