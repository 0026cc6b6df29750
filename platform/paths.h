// Paths as the programs and libraries of this project hold them: UTF-8 text on every system. The
// first group turns such a path into what the standard library and the C runtime take, which on
// Windows would otherwise read a narrow string in the 8-bit code page and lose every letter outside
// it. The second is what a plug-in that loads other libraries asks of the file system and of its
// host before it loads a library or writes a file: what a path names, where it leads once every
// link is followed, whether it lies in a folder, the first bytes of a library, and whether the host
// keeps plug-ins in their own folders.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The std::filesystem path for a UTF-8 path, and the UTF-8 text of a std::filesystem path. Only the
// text is converted; the path means what it meant (relative stays relative).
std::filesystem::path filePath(std::string_view utf8);
std::string utf8Path(const std::filesystem::path& path);

// std::fopen for a UTF-8 path, at any length the system allows.
std::FILE* openFile(const std::string& utf8, const char* mode);

enum class FileKind {
    Missing,  // nothing there, or nothing this process may look at
    Regular,  // a file
    Folder,
    Other,  // a device, a named pipe, a socket, a link that leads nowhere: never opened, since
            // opening one may block (and writing through a broken link creates its target)
};

// What the path names, following links. Looks without opening anything that may block.
FileKind fileKind(const std::string& path);

// Whether the path is full (from a root or a drive) rather than relative to some folder.
bool isFullPath(const std::string& path);

// The path of an existing entry with every link followed and every "." and ".." taken out, in the
// system's own form; empty when the entry does not exist or cannot be resolved.
std::string resolvedPath(const std::string& path);

// Whether two paths name the same place: once every link is followed and every "." and ".." taken
// out, the same folder and the same name (Windows compares without regard to letter case, as its
// file systems do). A path to nothing yet counts by its folder and its name, so that a file about
// to be created is told apart from one that is. False when a folder on the way cannot be resolved.
bool samePlace(const std::string& a, const std::string& b);

// Whether the resolved path lies in the resolved folder or below it (the folder itself does not
// count). Windows compares without regard to letter case, as its file systems do.
bool liesWithin(const std::string& path, const std::string& folder);

// Up to size bytes from the start of a regular file, opened without waiting; nothing for a missing
// file, for anything but a regular file, and when the file cannot be read.
std::optional<std::string> readFileStart(const std::string& path, std::size_t size);

// Whether the hosting program asks the plug-ins that load other libraries to keep everything they
// load and write inside their own folder. It does so by providing the function
//   extern "C" int HostConfinesPlugins(void);
// (Windows: exported by the program's own module; Linux: in the program's global symbol scope, as
// HostGetKeyboardState is). Its presence is the request; it is never called.
bool hostConfinesPlugins();

}  // namespace platform
