// Shared by the Windows side of the platform layer.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform::win32 {

// The library's module handle, recorded by DllMain before the first notification is handled.
extern HINSTANCE moduleHandle;

// The full file name of a loaded module (null: the process's program) as UTF-8, whole at any
// length; empty if the system cannot tell.
std::string moduleFileName(HMODULE module);

// Paths cross the platform layer as UTF-8 on every system; the Windows side hands them to the
// system's wide (UTF-16) services, so a path with letters outside the 8-bit code page works.
// Invalid UTF-8 or UTF-16 is converted with the replacement character, never dropped silently.
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// The texts of INI files (sections, keys, values) stay byte strings in the system's 8-bit (ANSI)
// code page, as the files hold them: they are converted from that code page for the wide services
// and back, exactly as the system's own 8-bit services convert them.
std::wstring widenAnsi(std::string_view text);
// Converts text into out as at most room bytes of the ANSI code page, cut before the first
// character that does not fit whole; returns the bytes written (no terminating zero is added).
std::size_t narrowAnsiInto(std::wstring_view text, char* out, std::size_t room);

// The "\\?\" form of a path, which the wide file services take at any length: made whole first
// (relative to the current folder, "." and ".." resolved, '/' made a backslash); a path already in that
// form or naming a device ("\\.\") as it is.
std::wstring verbatimPath(const std::wstring& path);

// A UTF-8 path for the wide file services (CreateFileW, FindFirstFileW, LoadLibraryW): as it is when
// it is shorter than MAX_PATH, so that everything a short path means stays as it was (a relative
// path, a device name such as "nul"); otherwise made whole and given the "\\?\" prefix that lifts
// the limit of MAX_PATH characters.
std::wstring systemPath(std::string_view utf8);

// A UTF-8 path for the profile services: as it is when it is shorter than MAX_PATH; otherwise the
// same file through the short (8.3) names of its folders, where the file system keeps them and that
// brings it under MAX_PATH. Nothing when neither fits: the profile services take the full path into a
// buffer of MAX_PATH characters on Wine, and given a longer one (even in the "\\?\" form) they
// read and write a file of whatever that buffer held, so such a path is never handed to them.
std::optional<std::wstring> profilePath(std::string_view utf8);

}  // namespace platform::win32
