// Shared by the Windows side of the platform layer.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>
#include <string_view>

namespace platform::win32 {

// The library's module handle, recorded by DllMain before the first notification is handled.
extern HINSTANCE moduleHandle;

// The full file name of a loaded module (null: the process's program), whole at any length; empty
// if the system cannot tell.
std::string moduleFileName(HMODULE module);

// Paths cross the platform layer as UTF-8 on every system; the Windows side hands them to the
// system's wide (UTF-16) services, so a path with letters outside the 8-bit code page works.
// Invalid UTF-8 or UTF-16 is converted with the replacement character, never dropped silently.
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

}  // namespace platform::win32
